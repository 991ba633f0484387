// How each simulated phone model behaves where the models differ.
#pragma once

#include <string>

namespace phonesim {

struct ModelTraits {
  std::string key;           // S55 | S35 | 6688 | MODEM
  bool siemens = true;       // answers the "^S" commands
  bool bfb = true;           // accepts at^sbfb=1
  bool high_speed = true;    // answers the speed frame and moves to 115200
  std::string manufacturer;  // empty: the image's
  std::string model;         // empty: the image's
};

// False for an unknown model key.
bool LookupModel(const std::string& key, ModelTraits* out);

}  // namespace phonesim
