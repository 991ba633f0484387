/*
 * Writes the serial traffic as a text log of timed lines, each a hex dump with the same bytes as
 * text beside it. Nothing is written until Open succeeds, and each entry is flushed at once, so
 * the log can be read while a session is still running.
 */
#include "sim/transcript.h"

namespace phonesim {

Transcript::~Transcript() {
  if (file_) std::fclose(file_);
}

bool Transcript::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_) std::fprintf(file_, "# time(s) dir bytes(hex) |text|   '<' host to phone, '>' phone to host\n");
  return file_ != nullptr;
}

double Transcript::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Transcript::Bytes(char direction, std::span<const uint8_t> data) {
  if (!file_ || data.empty()) return;
  // One line per 32 bytes keeps the chunk structure of framed traffic readable.
  for (size_t pos = 0; pos < data.size(); pos += 32) {
    size_t n = std::min<size_t>(32, data.size() - pos);
    std::fprintf(file_, "%10.6f %c", Seconds(), direction);
    for (size_t i = 0; i < n; ++i) std::fprintf(file_, " %02X", data[pos + i]);
    // Three columns for each missing byte plus two keep the text column aligned: a full row pads
    // 2, a row of 5 bytes pads 3 * 27 + 2 = 83.
    std::fprintf(file_, "%*s|", static_cast<int>(3 * (32 - n) + 2), "");
    for (size_t i = 0; i < n; ++i) {
      uint8_t c = data[pos + i];
      std::fputc(c >= 0x20 && c < 0x7F ? c : '.', file_);
    }
    std::fprintf(file_, "|\n");
  }
  std::fflush(file_);
}

void Transcript::Note(const std::string& text) {
  if (!file_) return;
  std::fprintf(file_, "%10.6f # %s\n", Seconds(), text.c_str());
  std::fflush(file_);
}

}  // namespace phonesim
