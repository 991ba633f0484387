// The contacts page's dialogs: the address-book contact, the phonebook entry, and the
// storage a phonebook import goes to.
#pragma once

#include <optional>

#include "app/remote_dialog.h"
#include "formats/contact_record.h"

namespace phonaria {

// Control ids the dialogs share with their browser drawing (and the browser tests).
enum ContactControl : int {
  kCtlName = 1019,
  kCtlHome = 1020,  // the phonebook entry's number too
  kCtlWork = 1021,
  kCtlMobile = 1022,
  kCtlFax = 1023,
  kCtlStreet = 1024,
  kCtlPostcode = 1025,
  kCtlCity = 1026,
  kCtlOrganisation = 1027,
  kCtlUrl = 1028,
  kCtlEmail = 1029,
  kCtlCountry = 1030,
  kCtlVip = 1031,
  kCtlPhoneMemory = 1033,
  kCtlSimCard = 1034,
};

// Shows the address-book dialog on `record` (nullopt: a new one) and returns the record as
// the user left it; nullopt when cancelled. A new record is a valid address-book contact with
// presence 0.
std::optional<ContactRecord> EditContact(std::optional<ContactRecord> record);

// The same for a phonebook entry; an existing entry keeps its storage, a new one gets the one
// chosen ("手机" or "SIM卡"). Name and number are trimmed of blanks.
std::optional<ContactRecord> EditPhonebookEntry(std::optional<ContactRecord> record);

// The location of a phonebook import ("手机" or "SIM卡"); nullopt when cancelled.
std::optional<std::string> ChooseImportLocation();

}  // namespace phonaria
