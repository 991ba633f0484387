// Whole-file reads and writes for the codecs that work on files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace phonaria {

// Reads a regular file whole. False when it cannot be opened or read, or is larger than max_bytes.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::size_t max_bytes = std::size_t{1} << 30);

// Creates or truncates the file and writes the bytes. False when it cannot be
// created or any byte cannot be written (a full disk, for example).
bool WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace phonaria
