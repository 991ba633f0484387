// One contact: an address-book card (kind 1) or a phonebook entry (kind 0),
// with its vCard-like text form. Text fields are UTF-8; the text form is the
// file's bytes, whose plain non-ASCII values are GB18030.
#pragma once

#include <string>
#include <string_view>

namespace phonaria {

// Presence bits of contacts and calendar entries.
inline constexpr int InLocal = 1;  // a local file holds it
inline constexpr int OnPhone = 2;  // the phone holds it

inline constexpr int kContactPhonebook = 0;
inline constexpr int kContactAddressBook = 1;

struct ContactRecord {
  bool valid = true;  // parsed text had both "BEGIN:VCARD" and "END:VCARD"
  std::string name;
  std::string homePhone;  // a phonebook entry's only number
  std::string workPhone;
  std::string mobilePhone;
  std::string fax;
  int vip = 0;
  std::string street;
  std::string postcode;
  std::string city;
  std::string country;
  std::string organisation;
  std::string email;
  std::string url;
  int presence = 0;
  std::string localFileName;  // e.g. "3.vcf"; set exactly when InLocal is set
  std::string phoneId;        // e.g. "4.vcf" or "%i.pb"; set exactly when OnPhone is set
  std::string location;       // phonebook: "手机" or "SIM卡"; a leading 'S' means the SIM card
  int kind = kContactAddressBook;

  // Reads a text form (up to its first NUL byte). The kind is the argument's,
  // never the text's. A text without "BEGIN:VCARD" and "END:VCARD" gives an
  // invalid record with every text field empty. Presence, file name and phone
  // id stay empty.
  static ContactRecord Parse(std::string_view bytes, int kind);

  // The text form: CR LF lines, FN/N/ORG/ADR quoted as UTF-8 when not plain
  // ASCII, other values plain (GB18030), no folding.
  std::string ToText() const;

  bool IsOnSim() const { return !location.empty() && location[0] == 'S'; }
};

}  // namespace phonaria
