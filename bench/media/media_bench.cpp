// The media pages' costs. MIDI to WAV: render time of tunes of several lengths against the
// tunes' own length (what the player waits before it can start). Pictures: a 101 x 64
// picture of 256 colours sent to a picture slot (binary object, hex in AT commands) and to
// the picture folder (OBEX) over phonesim throttled to 115200 baud, against the time the
// line itself needs for the picture's bytes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/sound/midi_to_wav.h"
#include "phone/link_host.h"
#include "phone/phone_link.h"
#include "sim/embedded.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLineBaud = 115200;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A format-0 tune of chords: `seconds` of quarter notes at 120 beats a minute, four voices.
std::string Tune(int seconds) {
  std::string track = std::string("\x00\xC0\x00", 3);
  for (int i = 0; i < seconds * 2; ++i) {
    const char base = static_cast<char>(0x30 + i % 24);
    for (int v = 0; v < 4; ++v) track += std::string{'\x00', '\x90', static_cast<char>(base + 4 * v), '\x60'};
    track += std::string{'\x60', '\x80', base, '\x40'};
    for (int v = 1; v < 4; ++v) track += std::string{'\x00', '\x80', static_cast<char>(base + 4 * v), '\x40'};
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string midi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + "MTrk";
  for (int shift : {24, 16, 8, 0}) midi += static_cast<char>((track.size() >> shift) & 0xFF);
  return midi + track;
}

// A 101 x 64 BMP of 256 colours, rows bottom-up, as the phones keep them.
std::vector<std::uint8_t> Picture() {
  const int width = 101, height = 64, stride = 104;
  const std::uint32_t data = 14 + 40 + 1024, size = data + stride * height;
  std::vector<std::uint8_t> bmp;
  auto le = [&bmp](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  bmp.push_back('B');
  bmp.push_back('M');
  le(size, 4), le(0, 4), le(data, 4);
  le(40, 4), le(width, 4), le(height, 4), le(1, 2), le(8, 2), le(0, 4), le(stride * height, 4), le(11811, 4),
      le(11811, 4), le(0, 4), le(0, 4);
  for (int i = 0; i < 256; ++i) le(static_cast<std::uint32_t>(i * 0x010101), 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < stride; ++x) bmp.push_back(static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF));
  return bmp;
}

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path work = fs::temp_directory_path() / ("phonaria-media-bench-" + std::to_string(getpid()));
  fs::create_directories(work);

  std::printf("MIDI to WAV (%s, 22050 Hz stereo)\n", std::string(phonaria::kDefaultSoundFont).c_str());
  for (int seconds : {10, 30, 60, 120}) {
    const std::string midi = (work / "tune.mid").string();
    std::ofstream(midi, std::ios::binary) << Tune(seconds);
    const auto start = Clock::now();
    const phonaria::MidiRenderResult result = phonaria::RenderMidiToWav(midi, (work / "tune.wav").string(),
                                                                        std::string(phonaria::kDefaultSoundFont));
    const double wall = Seconds(Clock::now() - start);
    if (result.error) {
      std::printf("  %3d s tune: FAILED\n", seconds);
      continue;
    }
    std::printf("  %3d s tune: %.1f s of sound in %6.0f ms  (%.0f x real time)\n", seconds, result.seconds,
                wall * 1000, result.seconds / wall);
  }

  phonesim::Options options;
  options.image_dir = (work / "image").string();
  fs::copy(fs::path(PHONARIA_SOURCE_DIR) / "sim/images/demo-s55", options.image_dir, fs::copy_options::recursive);
  options.throttle = true;
  std::string error;
  auto phone = phonesim::Phone::Start(options, &error);
  if (!phone) {
    std::printf("phonesim: %s\n", error.c_str());
    return 1;
  }
  phonaria::ConnectionSettings settings;
  settings.com_devices[0] = phone->device_path();
  phonaria::StderrLinkHost host(settings);
  phonaria::SetLinkHost(&host);
  phonaria::PhoneLink* link = phonaria::ConnectPhone(true);
  if (!link) {
    std::printf("link: cannot connect\n");
    return 1;
  }
  const std::vector<std::uint8_t> picture = Picture();
  const double line = static_cast<double>(picture.size()) * 10 / kLineBaud;
  std::printf("picture of %zu bytes at %d baud: the line alone needs %.3f s\n", picture.size(), kLineBaud, line);
  for (int round = 0; round < 2; ++round) {
    auto start = Clock::now();
    bool ok = link->WriteBitmapObject(0, picture, nullptr);
    double wall = Seconds(Clock::now() - start);
    std::printf("  to the standby picture (object): %s %.3f s  (%.2f x the line's time)\n", ok ? "" : "FAILED", wall,
                wall / line);
    start = Clock::now();
    ok = link->ChangeFolder("\\Bitmap", true) && link->PutFile("bench.bmp", picture, nullptr);
    wall = Seconds(Clock::now() - start);
    std::printf("  to \\Bitmap (OBEX):               %s %.3f s  (%.2f x the line's time)\n", ok ? "" : "FAILED", wall,
                wall / line);
  }
  phonaria::DisconnectPhone();
  phonaria::SetLinkHost(nullptr);
  phone.reset();
  fs::remove_all(work);
  return 0;
}
