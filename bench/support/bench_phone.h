// A simulated phone for the benchmarks that read it through the program's link.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "phone/phone_link.h"
#include "sim/embedded.h"

namespace phonaria::bench {

// Starts phonesim on `image` (at the line's own speed with `throttle`, every byte both ways
// written to `transcript` when one is named) and opens `link` on it; nullptr when either
// fails (phonesim's reason on stderr).
inline std::unique_ptr<phonesim::Phone> StartPhoneOn(PhoneLink& link, const std::filesystem::path& image, bool throttle,
                                                     const std::filesystem::path& transcript = {}) {
  phonesim::Options options;
  options.image_dir = image.string();
  options.throttle = throttle;
  options.transcript_path = transcript.string();
  std::string error;
  auto phone = phonesim::Phone::Start(options, &error);
  if (!phone) {
    std::fprintf(stderr, "phonesim: %s\n", error.c_str());
    return nullptr;
  }
  if (!link.OpenDevice(phone->device_path(), false, 115200, 0)) return nullptr;
  return phone;
}

}  // namespace phonaria::bench
