// Converts a palette PNG into a BMP of the same size, depth and palette (libpng underneath).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace phonaria {

// The BMP file for PNG bytes: a palette PNG of depth 1, 4 or 8, either bare or
// preceded by exactly 128 other bytes. Nothing for any other PNG or a damaged one.
std::optional<std::vector<std::uint8_t>> PngBytesToBmp(std::span<const std::uint8_t> png);

// Reads the PNG at `input` and, only when it converts, writes the BMP to `output`
// (which may be the same path). False when the input cannot be read or converted
// (the output is then untouched) or when the BMP cannot be written completely.
bool ConvertPngToBmp(const std::filesystem::path& input, const std::filesystem::path& output);

}  // namespace phonaria
