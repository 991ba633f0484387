// How the program matches phone numbers to contacts: by their last eight characters, so that
// "+8613912345678" and "013912345678" name the same contact while local forms differ.
#pragma once

#include <string>
#include <string_view>

namespace phonaria {

// The key a contact's number is filed under: its last eight characters (a shorter number
// whole).
std::string NumberKey(std::string_view number);

// The key a message's number is looked up by: a number that does not start with "0" gets one
// in front first, then NumberKey.
std::string LookupNumberKey(std::string_view number);

}  // namespace phonaria
