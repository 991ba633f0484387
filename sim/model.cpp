/*
 * Fills a ModelTraits from a fixed choice of keys, compared exactly and with case; an unknown key
 * returns false and leaves the output untouched.
 */
#include "sim/model.h"

namespace phonesim {

bool LookupModel(const std::string& key, ModelTraits* out) {
  if (key == "S55") *out = ModelTraits{"S55", true, true, true, "", ""};
  else if (key == "S35") *out = ModelTraits{"S35", true, false, false, "", "S35i"};
  else if (key == "6688") *out = ModelTraits{"6688", true, true, false, "", "6688i"};
  else if (key == "MODEM") *out = ModelTraits{"MODEM", false, false, false, "GENERIC", "GSM MODEM 900/1800"};
  else return false;
  return true;
}

}  // namespace phonesim
