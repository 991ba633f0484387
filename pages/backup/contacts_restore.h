// The restore areas of the archive's contacts: "address-book" writes each card of
// contacts/address-book/ back to its number, "phonebooks" each entry of the SIM's and the
// phone's phonebook CSV back to its position. Both write as the contacts page does.
#pragma once

#include "pages/backup/restore_session.h"

namespace phonaria {

class AddressBookRestore : public RestoreArea {
 public:
  std::string_view name() const override { return "address-book"; }
  // Each card with the contact it names, and the contact the phone holds under that number.
  RestorePlan Plan(RestoreSession& session) override;
  RestoreAreaResult Run(RestoreSession& session, const RestorePlan& plan) override;
};

class PhonebooksRestore : public RestoreArea {
 public:
  std::string_view name() const override { return "phonebooks"; }
  // Each entry with its storage and position, and the entry the phone holds there. An entry
  // beyond the storage's positions is planned and then refused, never left out unsaid.
  RestorePlan Plan(RestoreSession& session) override;
  RestoreAreaResult Run(RestoreSession& session, const RestorePlan& plan) override;
};

}  // namespace phonaria
