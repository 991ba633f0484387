// What a file's bytes are, by their signature (never by a name): the pictures the phone
// takes or the program converts, MIDI tunes, and the WAV files rendered from them.
#pragma once

#include <string_view>

namespace phonaria {

enum class MediaKind { kUnknown, kBmp, kGif, kPng, kMidi, kWav };

MediaKind MediaKindOf(std::string_view bytes);

// The content type a browser is told for the kind; "application/octet-stream" for kUnknown.
std::string_view MediaContentType(MediaKind kind);

inline bool IsPicture(MediaKind kind) { return kind == MediaKind::kBmp || kind == MediaKind::kGif || kind == MediaKind::kPng; }

}  // namespace phonaria
