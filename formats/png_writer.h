// Writes a picture as PNG (libpng underneath): palette pictures keep their palette and
// transparent colour, true colour becomes RGB.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/indexed_image.h"

namespace phonaria {

// The PNG file of `image`; empty when the picture is empty or libpng fails.
std::vector<std::uint8_t> EncodePng(const IndexedImage& image);

// The PNG of a picture's bytes as the phone keeps them (BMP, GIF: its first frame; a PNG is
// given back as it is). Nothing when the bytes are no picture this program reads.
std::optional<std::vector<std::uint8_t>> PictureAsPng(std::span<const std::uint8_t> bytes);

}  // namespace phonaria
