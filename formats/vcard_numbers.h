// The names and numbers of a vCard 3.0 file as the contacts export writes it (WriteVCards):
// enough to name the sender of a message. The phone's own vCard 2.1 cards are read by
// ContactRecord.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

struct VCardNumbers {
  std::string name;                  // FN, unescaped; else the family part of N
  std::vector<std::string> numbers;  // every TEL value, in the card's order
};

// The cards of `text` (folded lines unfolded, text values unescaped), in order; a card
// without a name or without numbers is kept as read. Lines outside BEGIN:VCARD / END:VCARD
// are ignored.
std::vector<VCardNumbers> ReadVCardNumbers(std::string_view text);

}  // namespace phonaria
