// SHA-256 of the archive's files, through GLib's checksum.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace phonaria {

// Lower-case hex.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
// The hash and size of a local file, read in pieces; nullopt when it cannot be read.
struct FileDigest {
  std::string sha256;
  long long size = 0;
};
std::optional<FileDigest> DigestOfFile(const std::string& path);

}  // namespace phonaria
