// Reads an uncompressed Windows BMP (the phone's pictures) into an IndexedImage.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/indexed_image.h"

namespace phonaria {

// The picture of a BMP file of 1, 4 or 8 bits per pixel with its palette, or 24 or 32 bits
// (read as true colour, the fourth byte dropped); rows bottom-up or top-down. Nothing for a
// compressed or damaged file, or one whose pixels the file does not hold whole.
std::optional<IndexedImage> DecodeBmp(std::span<const std::uint8_t> bmp);

}  // namespace phonaria
