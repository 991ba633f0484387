/*
 * Compares leading bytes with known signatures and maps the resulting kind to a content type. Some
 * kinds also need a minimum length, so a bare signature can still come back as unknown.
 */
#include "formats/media_kind.h"

namespace phonaria {

MediaKind MediaKindOf(std::string_view bytes) {
  if (bytes.starts_with("BM") && bytes.size() >= 26) return MediaKind::kBmp;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return MediaKind::kGif;
  if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1A\n", 8))) return MediaKind::kPng;
  if (bytes.starts_with("MThd") && bytes.size() >= 14) return MediaKind::kMidi;
  // RIFF is a shared container, so the form type at offset 8 decides; the length test keeps substr
  // within range.
  if (bytes.starts_with("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WAVE") return MediaKind::kWav;
  return MediaKind::kUnknown;
}

std::string_view MediaContentType(MediaKind kind) {
  switch (kind) {
    case MediaKind::kBmp: return "image/bmp";
    case MediaKind::kGif: return "image/gif";
    case MediaKind::kPng: return "image/png";
    case MediaKind::kMidi: return "audio/midi";
    case MediaKind::kWav: return "audio/wav";
    case MediaKind::kUnknown: break;
  }
  return "application/octet-stream";
}

}  // namespace phonaria
