// MIDI tunes rendered to WAV files, for the browser that cannot play MIDI itself: a
// software synthesizer with a General MIDI sound font from the system's packages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

// The sound font installed with the program's packages; the [RingTone] SoundFont setting
// names another.
inline constexpr std::string_view kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct MidiRenderLimits {
  int sample_rate = 22050;
  double max_seconds = 180;  // a longer tune is cut here
};

enum class MidiRenderError { kNotMidi, kNoSoundFont, kFailed };

struct MidiRenderResult {
  std::optional<MidiRenderError> error;  // none: rendered
  double seconds = 0;                    // length of the sound written
};

// Renders the MIDI file `midi_path` into the WAV file `wav_path` (16-bit stereo), through a
// temporary file beside it that replaces `wav_path` only when the rendering succeeded.
MidiRenderResult RenderMidiToWav(const std::string& midi_path, const std::string& wav_path,
                                 const std::string& sound_font, const MidiRenderLimits& limits = {});

}  // namespace phonaria
