// The simulated phone's AT interpreter fed arbitrary host bytes, plain and framed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/at_engine.h"

// Builds a fresh phone image, S55 model and fault set for each input, so no run depends on an
// earlier one. One engine takes both halves with differing flags: 5 bytes go in as 2, then 3.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  phonesim::PhoneImage image;
  image.phonebooks["SM"].capacity = 10;
  image.phonebooks["ME"].capacity = 10;
  image.sms["SM"].capacity = 5;
  image.sms["ME"].capacity = 5;
  phonesim::ModelTraits model;
  phonesim::LookupModel("S55", &model);
  phonesim::FaultSet faults;
  phonesim::AtEngine engine(&image, model, &faults);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t half = size / 2;
  engine.Input(text.substr(0, half), false);
  engine.Input(text.substr(half), true);
  return 0;
}
