// A phone of a test's own: a fresh folder under /tmp with a copy of a phonesim image (so the
// phone may change it), and the phone started with the link opened directly on its pty.
// Header-only: the tests that use it link phonesim and the phone link already.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "phone/phone_link.h"
#include "sim/embedded.h"

namespace phonaria::test {

// The source tree's sim/images/<name>; empty (and a failure) when PHONARIA_SOURCE_DIR is unset.
inline std::filesystem::path SimImageSource(const std::string& name) {
  const char* source = std::getenv("PHONARIA_SOURCE_DIR");
  if (!source) {
    ADD_FAILURE() << "PHONARIA_SOURCE_DIR is not set";
    return {};
  }
  return std::filesystem::path(source) / "sim/images" / name;
}

// A new folder "/tmp/<prefix>-XXXXXX" holding a copy of image `image` as "image"; empty (and
// a failure) when it cannot be made.
inline std::filesystem::path FolderWithImageCopy(const std::string& prefix, const std::string& image) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make " << pattern;
    return {};
  }
  const std::filesystem::path source = SimImageSource(image);
  if (source.empty()) return {};
  std::error_code error;
  std::filesystem::copy(source, std::filesystem::path(pattern) / "image", std::filesystem::copy_options::recursive,
                        error);
  if (error) {
    ADD_FAILURE() << "cannot copy " << source << ": " << error.message();
    return {};
  }
  return pattern;
}

// Starts phonesim with `options` and opens `link` on its pty (no host, 115200 baud); nullptr
// (and a failure) when either fails.
inline std::unique_ptr<phonesim::Phone> StartPhoneOn(PhoneLink& link, const phonesim::Options& options) {
  std::string error;
  std::unique_ptr<phonesim::Phone> phone = phonesim::Phone::Start(options, &error);
  if (!phone) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  if (!link.OpenDevice(phone->device_path(), false, 115200, 0)) {
    ADD_FAILURE() << "cannot open " << phone->device_path();
    return nullptr;
  }
  return phone;
}

// A fixture whose every test has a phone of its own: `dir_` with a copy of an image (made by
// UseImageCopy, in SetUp), the phone started on the copy by StartPhoneOnCopy, and at the end
// the link closed, the phone stopped and the folder removed.
class PhoneOnImageCopyTest : public ::testing::Test {
 protected:
  // False (and a failure) when the folder or the copy cannot be made.
  bool UseImageCopy(const std::string& prefix, const std::string& image) {
    dir_ = FolderWithImageCopy(prefix, image);
    return !dir_.empty();
  }
  // Starts the phone on the copy with `options` (their image folder set here) and opens the
  // link on it; false (and a failure) when either fails.
  bool StartPhoneOnCopy(phonesim::Options options = {}) {
    options.image_dir = (dir_ / "image").string();
    phone_ = StartPhoneOn(link_, options);
    return phone_ != nullptr;
  }
  void StopPhone() {
    link_.Close(true);
    phone_.reset();
  }
  void TearDown() override {
    StopPhone();
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }

  std::filesystem::path dir_;
  std::unique_ptr<phonesim::Phone> phone_;
  PhoneLink link_;
};

}  // namespace phonaria::test
