/*
 * Keeps a number's last eight characters: "1234567" is looked up as "01234567", while eight or
 * more lose the added zero.
 */
#include "formats/number_key.h"

namespace phonaria {

std::string NumberKey(std::string_view number) {
  return std::string(number.size() > 8 ? number.substr(number.size() - 8) : number);
}

std::string LookupNumberKey(std::string_view number) {
  return NumberKey(number.starts_with('0') ? std::string(number) : "0" + std::string(number));
}

}  // namespace phonaria
