// GIF→BMP and PNG→BMP conversions per second, against ImageMagick's convert on the same
// files (one process per picture, as a page converting one download would run it, and
// one process for a batch of pictures).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/gif_reader.h"
#include "formats/image_file_io.h"
#include "formats/png_to_bmp.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Conversion of bytes already in memory to BMP bytes: the codec without file access.
bool ConvertInMemory(const fs::path& in, const std::vector<std::uint8_t>& bytes) {
  // The file name's extension picks the codec, and everything other than .gif goes to the PNG
  // path.
  if (in.extension() == ".gif") {
    phonaria::GifAnimation gif;
    // The load count is tested first, because frames()[0] needs at least one frame. Only the first
    // frame is encoded, which matches the [0] in the convert commands.
    return gif.LoadFromBytes(bytes) > 0 && !gif.frames()[0].EncodeBmp().empty();
  }
  return phonaria::PngBytesToBmp(bytes).has_value();
}

// The command goes through the shell, which the quotes, redirections and command -v rely on. Its
// startup is part of the time measured for convert.
bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool ConvertOurs(const fs::path& in, const fs::path& out) {
  if (in.extension() == ".gif") {
    phonaria::GifAnimation gif;
    return gif.Load(in) > 0 && gif.frames()[0].SaveAsBmp(out);
  }
  return phonaria::ConvertPngToBmp(in, out);
}

}  // namespace

int main() {
  // The process id keeps two runs at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("phonaria-image-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const bool have_magick = Run("command -v convert >/dev/null 2>&1");
  if (!have_magick) {
    std::puts("ImageMagick's convert is missing: no pictures to measure");
    return 0;
  }
  // The make field holds the convert arguments that come before the output path.
  struct Picture {
    const char* file;
    const char* make;
  };
  // Fixed seeds make the random plasma repeatable, so runs measure like pictures.
  const Picture pictures[] = {
      {"screen.gif", "-size 101x80 -seed 1 plasma:fractal -colors 256"},
      {"photo.gif", "-size 640x480 -seed 2 plasma:fractal -colors 256 -interlace GIF"},
      {"screen.png", "-size 101x80 -seed 1 plasma:fractal -colors 256 PNG8:"},
      {"photo.png", "-size 640x480 -seed 2 plasma:fractal -colors 256 PNG8:"},
  };
  for (const Picture& p : pictures) {
    const fs::path in = folder / p.file;
    // A format prefix such as PNG8: must touch the file name, giving PNG8:'/tmp/x.png', while
    // plain options need a space before it.
    const std::string make = std::string("convert ") + p.make + (std::string(p.make).ends_with(":") ? "" : " ") +
                             "'" + in.string() + "' 2>/dev/null";
    if (!Run(make)) {
      std::printf("%s: ImageMagick could not make it\n", p.file);
      continue;
    }
    const fs::path ours_out = folder / "ours.bmp";
    // One untimed conversion proves the picture works, so the timed loops below can ignore the
    // results.
    if (!ConvertOurs(in, ours_out)) {
      std::printf("%s: not converted by us\n", p.file);
      continue;
    }
    // Ours: at least a second of repeated file-to-file conversions.
    int ours_count = 0;
    auto start = Clock::now();
    std::clock_t cpu = std::clock();
    while (Seconds(Clock::now() - start) < 1.0) {
      ConvertOurs(in, ours_out);
      ++ours_count;
    }
    // Divides by the time really taken, not by one second, since the last conversion runs past the
    // limit: three of 0.4 s end at 1.2 s and give 2.5/s.
    const double ours_rate = ours_count / Seconds(Clock::now() - start);
    const double ours_cpu_rate = ours_count / (static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
    std::vector<std::uint8_t> bytes;
    // The file is read before the processor clock restarts, so the in-memory rate holds no file
    // access.
    phonaria::ReadFileBytes(in, bytes);
    int memory_count = 0;
    cpu = std::clock();
    while (static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC < 0.5) {
      ConvertInMemory(in, bytes);
      ++memory_count;
    }
    const double memory_rate = memory_count / (static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);

    // ImageMagick, one process per picture.
    const int single_count = 5;
    // Wall time is used here because std::clock does not count the work of child processes.
    start = Clock::now();
    for (int i = 0; i < single_count; ++i) {
      Run("convert '" + in.string() + "[0]' '" + (folder / "magick.bmp").string() + "' 2>/dev/null");
    }
    const double single_rate = single_count / Seconds(Clock::now() - start);

    // ImageMagick, 40 pictures in one process.
    const int batch = 40;
    std::string command = "convert";
    for (int i = 0; i < batch; ++i) command += " '" + in.string() + "[0]'";
    // With +adjoin each picture gets its own file, and %02d numbers them batch_00.bmp to
    // batch_39.bmp.
    command += " +adjoin '" + (folder / "batch_%02d.bmp").string() + "' 2>/dev/null";
    start = Clock::now();
    Run(command);
    // Counts pictures, not commands: 40 in 2 s is 20/s.
    const double batch_rate = batch / Seconds(Clock::now() - start);

    // Both ratios divide by wall-clock rates, so they start from our wall-clock rate too, not from
    // the processor-time one.
    std::printf("%-11s ours file to file %7.0f/s (per processor second %7.0f/s, in memory %7.0f/s) | "
                "convert per process %5.1f/s (ours %5.0fx) | convert batch of %d %6.1f/s (ours %5.1fx)\n",
                p.file, ours_rate, ours_cpu_rate, memory_rate, single_rate, ours_rate / single_rate, batch, batch_rate,
                ours_rate / batch_rate);
  }
  fs::remove_all(folder);
  return 0;
}
