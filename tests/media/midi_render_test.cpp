// MIDI rendered to WAV with the installed sound font: a tune becomes sound of its length,
// anything else leaves the target file as it was.
#include "app/sound/midi_to_wav.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// A format-0 tune at 96 ticks a quarter and 120 beats a minute: `notes` quarter notes.
std::string Tune(int notes) {
  std::string track = std::string("\x00\xC0\x00", 3);  // piano
  for (int i = 0; i < notes; ++i) {
    track += std::string("\x00\x90\x3C\x60", 4);  // note on
    track += std::string("\x60\x80\x3C\x40", 4);  // 96 ticks later, note off
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string midi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + "MTrk";
  for (int shift : {24, 16, 8, 0}) midi += static_cast<char>((track.size() >> shift) & 0xFF);
  return midi + track;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class MidiRender : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("midi-render-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(MidiRender, ATuneBecomesSoundOfItsLength) {
  std::ofstream(Path("t.mid"), std::ios::binary) << Tune(4);  // two seconds, and half a second of fading
  const MidiRenderResult result = RenderMidiToWav(Path("t.mid"), Path("t.wav"), std::string(kDefaultSoundFont));
  ASSERT_FALSE(result.error);
  EXPECT_GT(result.seconds, 2.45);
  EXPECT_LT(result.seconds, 2.6);
  const std::string wav = Read(Path("t.wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
  // 16-bit stereo at 22050 frames a second.
  EXPECT_NEAR(static_cast<double>(wav.size() - 44) / (22050 * 4), result.seconds, 0.05);
}

TEST_F(MidiRender, ALongTuneIsCut) {
  std::ofstream(Path("long.mid"), std::ios::binary) << Tune(40);  // twenty seconds
  MidiRenderLimits limits;
  limits.max_seconds = 3;
  const MidiRenderResult result = RenderMidiToWav(Path("long.mid"), Path("long.wav"), std::string(kDefaultSoundFont), limits);
  ASSERT_FALSE(result.error);
  EXPECT_LT(result.seconds, 3.1);
}

TEST_F(MidiRender, FailuresLeaveTheTargetAlone) {
  std::ofstream(Path("old.wav")) << "earlier";
  std::ofstream(Path("page.mid")) << "<html>not found</html>";
  std::ofstream(Path("t.mid"), std::ios::binary) << Tune(1);
  EXPECT_EQ(RenderMidiToWav(Path("page.mid"), Path("old.wav"), std::string(kDefaultSoundFont)).error,
            MidiRenderError::kNotMidi);
  EXPECT_EQ(RenderMidiToWav(Path("missing.mid"), Path("old.wav"), std::string(kDefaultSoundFont)).error,
            MidiRenderError::kNotMidi);
  EXPECT_EQ(RenderMidiToWav(Path("t.mid"), Path("old.wav"), Path("none.sf2")).error, MidiRenderError::kNoSoundFont);
  EXPECT_EQ(RenderMidiToWav(Path("t.mid"), Path("old.wav"), Path("page.mid")).error, MidiRenderError::kNoSoundFont);
  EXPECT_EQ(Read(Path("old.wav")), "earlier");
  // No temporary file is left behind.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 3);
}

}  // namespace
}  // namespace phonaria
