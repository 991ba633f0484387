// The backup area "contacts": the address book's cards as the phone holds them
// (contacts/address-book/<n>.vcf), the SIM's and the phone's phonebooks as the program's
// phonebook CSV (contacts/sim-phonebook.csv, contacts/phone-phonebook.csv, with the position
// of each row in contacts/phonebook-positions.txt), and every contact of both kinds as one
// vCard 3.0 file (contacts/contacts.vcf).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/backup/backup_session.h"

namespace phonaria {

// The archive's paths of the area.
inline constexpr std::string_view kContactsArea = "contacts";
inline constexpr std::string_view kAddressBookFolder = "contacts/address-book/";
inline constexpr std::string_view kSimPhonebookPath = "contacts/sim-phonebook.csv";
inline constexpr std::string_view kPhonePhonebookPath = "contacts/phone-phonebook.csv";
inline constexpr std::string_view kPhonebookPositionsPath = "contacts/phonebook-positions.txt";
inline constexpr std::string_view kAllContactsPath = "contacts/contacts.vcf";

class ContactsArea : public BackupArea {
 public:
  std::string_view name() const override { return kContactsArea; }
  // Cards the contact folder lists with the size and time the archive holds are kept, not
  // read again; on phones without OBEX every card number is read. The phonebooks are read
  // whole each run. A file whose bytes did not change is not written again. A phone
  // without an address book (a plain GSM modem) completes with its phonebooks.
  AreaResult Run(BackupSession& session) override;
};

// "<storage> <position>" lines: the phonebook position of each row of the two CSV files, the
// SIM's rows first, in the order the files hold them.
std::string PhonebookPositionsText(const std::vector<int>& sim, const std::vector<int>& phone);
// The positions of `storage` ("SM", "ME") in such a text; lines of other storages and lines
// that are no position are passed over.
std::vector<int> PhonebookPositionsIn(std::string_view text, std::string_view storage);

}  // namespace phonaria
