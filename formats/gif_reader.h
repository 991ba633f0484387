// Reads the frames of a GIF file into indexed images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "formats/indexed_image.h"

namespace phonaria {

class GifAnimation {
 public:
  // Reads the file's frames in order. Returns the number of frames read: 0 when the file
  // is missing or not a GIF or its first frame fails; a frame that fails to decode ends
  // the reading and the frames before it stay.
  int Load(const std::filesystem::path& path);
  // The same on the bytes of a file.
  int LoadFromBytes(std::span<const std::uint8_t> bytes);

  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }
  const std::vector<IndexedImage>& frames() const { return frames_; }

 private:
  int screen_width_ = 0;
  int screen_height_ = 0;
  std::vector<IndexedImage> frames_;
};

}  // namespace phonaria
