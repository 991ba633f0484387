#include "app/sound/midi_to_wav.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "app/util/files.h"
#include "formats/media_kind.h"

namespace phonaria {

namespace {

constexpr int kPeriod = 512;  // frames rendered per block

// The synthesizer reports to the console by default; a tune it cannot play is reported
// through the result instead.
void QuietLog(int, const char*, void*) {}

template <typename T, void (*Delete)(T*)>
struct Deleter {
  void operator()(T* p) const {
    if (p) Delete(p);
  }
};
void DeleteSettings(fluid_settings_t* s) { delete_fluid_settings(s); }
void DeleteSynth(fluid_synth_t* s) { delete_fluid_synth(s); }
void DeletePlayer(fluid_player_t* p) { delete_fluid_player(p); }
void DeleteRenderer(fluid_file_renderer_t* r) { delete_fluid_file_renderer(r); }
using Settings = std::unique_ptr<fluid_settings_t, Deleter<fluid_settings_t, DeleteSettings>>;
using Synth = std::unique_ptr<fluid_synth_t, Deleter<fluid_synth_t, DeleteSynth>>;
using Player = std::unique_ptr<fluid_player_t, Deleter<fluid_player_t, DeletePlayer>>;
using Renderer = std::unique_ptr<fluid_file_renderer_t, Deleter<fluid_file_renderer_t, DeleteRenderer>>;

}  // namespace

MidiRenderResult RenderMidiToWav(const std::string& midi_path, const std::string& wav_path,
                                 const std::string& sound_font, const MidiRenderLimits& limits) {
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fluid_set_log_function(level, QuietLog, nullptr);
  });
  // The tune is checked by its bytes before the synthesizer parses it.
  std::optional<std::string> head = ReadFileCapped(midi_path, std::size_t{4} << 20);
  if (!head || MediaKindOf(*head) != MediaKind::kMidi) return {MidiRenderError::kNotMidi};
  // A sound font is a RIFF file of the "sfbk" form; anything else is not handed to the
  // synthesizer's loader.
  std::string font_head(12, '\0');
  std::ifstream font(sound_font, std::ios::binary);
  if (!font.read(font_head.data(), 12) || !font_head.starts_with("RIFF") || font_head.substr(8, 4) != "sfbk")
    return {MidiRenderError::kNoSoundFont};

  std::string temp = std::filesystem::path(wav_path).parent_path().string() + "/.phonaria-wav-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return {MidiRenderError::kFailed};
  ::close(fd);
  MidiRenderResult result{MidiRenderError::kFailed};
  long frames = 0;
  {
    Settings settings(new_fluid_settings());
    if (!settings) return result;
    fluid_settings_setstr(settings.get(), "audio.file.name", temp.c_str());
    fluid_settings_setstr(settings.get(), "audio.file.type", "wav");
    fluid_settings_setstr(settings.get(), "audio.file.format", "s16");
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    fluid_settings_setint(settings.get(), "audio.period-size", kPeriod);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", limits.sample_rate);
    Synth synth(new_fluid_synth(settings.get()));
    if (synth && fluid_synth_sfload(synth.get(), sound_font.c_str(), 1) == FLUID_FAILED) {
      ::unlink(temp.c_str());
      return {MidiRenderError::kNoSoundFont};
    }
    Player player(synth ? new_fluid_player(synth.get()) : nullptr);
    if (player && fluid_player_add_mem(player.get(), head->data(), head->size()) == FLUID_OK &&
        fluid_player_play(player.get()) == FLUID_OK) {
      Renderer renderer(new_fluid_file_renderer(synth.get()));
      const long max_frames = static_cast<long>(limits.max_seconds * limits.sample_rate);
      bool ok = static_cast<bool>(renderer);
      // The player reports its end some seconds after the last event; the tune ends at its
      // last tick, and a short tail lets the last notes fade.
      const long tail = limits.sample_rate / 2;
      long after_end = -1;
      while (ok && fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING && frames < max_frames &&
             after_end < tail) {
        ok = fluid_file_renderer_process_block(renderer.get()) == FLUID_OK;
        frames += kPeriod;
        if (after_end >= 0) after_end += kPeriod;
        else if (fluid_player_get_current_tick(player.get()) >= fluid_player_get_total_ticks(player.get())) after_end = 0;
      }
      fluid_player_stop(player.get());
      fluid_player_join(player.get());
      // The player reports "done" also for a file it could not parse: nothing was rendered.
      if (ok && frames > kPeriod) result = {std::nullopt, static_cast<double>(frames) / limits.sample_rate};
    }
  }
  // The renderer has closed its file once it is deleted.
  if (!result.error && std::rename(temp.c_str(), wav_path.c_str()) != 0) result = {MidiRenderError::kFailed};
  if (result.error) ::unlink(temp.c_str());
  return result;
}

}  // namespace phonaria
