// The contacts export: vCard 3.0 in UTF-8, the form other address books
// import (the phone's own cards are vCard 2.1 and stay with ContactRecord).
#pragma once

#include <span>
#include <string>

#include "formats/contact_record.h"

namespace phonaria {

// One .vcf text holding a card per record, in the given order: CR LF lines
// folded at 75 octets, text values escaped. Both kinds are written: an
// address-book card with its numbers typed HOME, WORK, CELL and FAX, its
// e-mail, address, organisation and web address; a phonebook entry with its
// one number and its storage ("SIM卡", "手机") as a category. A VIP record
// gets the category VIP. The one name is the card's full name and the family
// part of its structured name. Empty fields are left out. Records that did
// not parse (valid false) hold nothing and are left out.
std::string WriteVCards(std::span<const ContactRecord> records);

}  // namespace phonaria
