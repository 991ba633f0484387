// The derived "pictures" and "ringtones" areas: every picture of files/ and objects/ as a PNG
// that libpng reads back at the picture's size, a picture that does not convert named without
// failing the backup, every tune copied as held, unchanged sources not converted again; and
// what each area of an update run costs on the throttled line.
#include <gtest/gtest.h>

#include <png.h>

#include <chrono>
#include <cstdio>

#include "formats/indexed_image.h"
#include "formats/media_kind.h"
#include "pages/backup/archive_verify.h"
#include "tests/backup/backup_area_fixture.h"
#include "tests/formats-media/media_test_support.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;
using test::FileText;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The picture libpng reads from PNG bytes, as RGBA rows; width and height 0 when it cannot
// read them whole.
struct Decoded {
  Size size;
  std::vector<std::uint8_t> rgba;
};
Decoded DecodePng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return {{static_cast<int>(image.width), static_cast<int>(image.height)}, std::move(pixels)};
}
Size PngSize(const std::string& bytes) { return DecodePng(bytes).size; }

// The size a BMP's header gives (height without its sign), or a GIF's screen.
Size PictureSize(const std::string& bytes) {
  auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])); };
  auto le16 = [&](std::size_t at) { return static_cast<int>(byte(at) | byte(at + 1) << 8); };
  auto le32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24);
  };
  if (bytes.starts_with("GIF")) return {le16(6), le16(8)};
  return {le32(18), std::abs(le32(22))};
}

// A true-colour picture of 8 × 5 (rows top-down, blue, green, red).
IndexedImage TrueColour() {
  IndexedImage image;
  EXPECT_TRUE(image.Create(8, 5, 24));
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7);
  return image;
}
std::vector<std::uint8_t> SmallTrueColourBmp() { return TrueColour().EncodeBmp(); }

// A GIF of 3 × 2 in two colours.
test::Bytes SmallGif() {
  test::GifFrameSpec frame;
  frame.width = 3;
  frame.height = 2;
  frame.lzw = test::EncodeLzw({0, 1, 0, 1, 0, 1}, 2);
  return test::BuildGif(3, 2, 1, {0, 0, 0, 255, 255, 255}, {frame});
}

// Every source the archive holds in files/ and objects/, by the path of its copy in `area`.
std::map<std::string, std::string> SourcesOfKind(const std::string& archive, bool pictures) {
  std::map<std::string, std::string> sources;
  for (const char* area : {"files", "objects"}) {
    for (const auto& [path, bytes] : test::ArchivedFiles(archive, area)) {
      const MediaKind kind = MediaKindOf(bytes);
      if (pictures ? !IsPicture(kind) : kind != MediaKind::kMidi) continue;
      std::string relative = std::string(area) == "files" ? path.substr(6) : path;
      if (pictures) relative = relative.substr(0, relative.rfind('.')) + ".png";
      sources[(pictures ? "pictures/" : "ringtones/") + relative] = bytes;
    }
  }
  return sources;
}

class DerivedAreas : public test::BackupAreaTest {};

TEST_F(DerivedAreas, EveryPictureAsPngAndEveryTuneAsHeld) {
  Start("demo-s55", {}, [](const fs::path& image) {
    // Says it is a BMP, holds no picture.
    std::ofstream(image / "files/Bitmap/broken.bmp", std::ios::binary) << "BM" << std::string(40, '\x7f');
    test::WriteAll(image / "files/Bitmap/true.bmp", SmallTrueColourBmp());
    test::WriteAll(image / "files/Bitmap/small.gif", SmallGif());
  });
  const BackupResult first = Backup();
  ASSERT_EQ(first.outcome, BackupOutcome::kComplete);
  const std::string& archive = first.archive_folder;
  EXPECT_EQ(first.not_converted, std::vector<std::string>{"files/Bitmap/broken.bmp"});

  std::map<std::string, std::string> pictures = SourcesOfKind(archive, true);
  pictures.erase("pictures/Bitmap/broken.png");
  ASSERT_EQ(pictures.size(), 7u);  // four in Bitmap, three slots
  const std::map<std::string, std::string> pngs = test::ArchivedFiles(archive, "pictures");
  ASSERT_EQ(pngs.size(), pictures.size());
  for (const auto& [path, source] : pictures) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(pngs.count(path));
    EXPECT_EQ(PngSize(pngs.at(path)), PictureSize(source));
  }
  // Every pixel of the true-colour picture, in its place and colour.
  const IndexedImage colours = TrueColour();
  const Decoded decoded = DecodePng(pngs.at("pictures/Bitmap/true.png"));
  ASSERT_EQ(decoded.rgba.size(), 8u * 5u * 4u);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t* bgr = colours.pixels.data() + static_cast<std::size_t>(y) * colours.Stride() + 3 * x;
      const std::uint8_t* rgba = decoded.rgba.data() + (static_cast<std::size_t>(y) * 8 + x) * 4;
      EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{bgr[2], bgr[1], bgr[0], 255}))
          << x << "," << y;
    }
  }
  const std::map<std::string, std::string> tunes = SourcesOfKind(archive, false);
  EXPECT_EQ(tunes.size(), 3u);  // two in "Ringing tone", the ringtone slot
  EXPECT_EQ(test::ArchivedFiles(archive, "ringtones"), tunes);
  EXPECT_TRUE(VerifyArchive(archive).Intact());

  // A picture changed on the phone is converted again; the others are left as they are.
  const fs::file_time_type untouched = fs::last_write_time(archive + "pictures/objects/bitmap-0.png");
  ASSERT_TRUE(link_.ChangeFolder("\\Bitmap", false));
  ASSERT_TRUE(link_.PutFile("Sunset.bmp", SmallTrueColourBmp(), nullptr));
  const BackupResult second = Backup();
  ASSERT_EQ(second.outcome, BackupOutcome::kComplete);
  EXPECT_EQ(PngSize(FileText(archive + "pictures/Bitmap/Sunset.png")), (Size{8, 5}));
  EXPECT_EQ(fs::last_write_time(archive + "pictures/objects/bitmap-0.png"), untouched);
  EXPECT_EQ(second.not_converted, std::vector<std::string>{"files/Bitmap/broken.bmp"});
  EXPECT_TRUE(VerifyArchive(archive).Intact());
}

// Seconds from the run's start to the end of each area.
struct AreaClock : BackupProgress {
  using Clock = std::chrono::steady_clock;
  void AreaStarted(const BackupStatus&) override {}
  void Update(const BackupStatus&) override {}
  void AreaFinished(const BackupStatus& status) override {
    finished.emplace_back(status.area, std::chrono::duration<double>(Clock::now() - start).count());
  }
  bool CancelRequested() override { return false; }
  Clock::time_point start = Clock::now();
  std::vector<std::pair<std::string, double>> finished;
};

std::string Times(const AreaClock& clock) {
  std::string text;
  double before = 0;
  for (const auto& [area, at] : clock.finished) {
    char line[96];
    std::snprintf(line, sizeof line, " %s %.2fs", area.c_str(), at - before);
    text += line;
    before = at;
  }
  return text;
}

TEST_F(DerivedAreas, AnUpdateRunOnTheThrottledLineStaysCheap) {
  phonesim::Options options;
  options.throttle = true;
  Start("demo-s55", options);
  AreaClock first;
  ASSERT_EQ(Backup(&first).outcome, BackupOutcome::kComplete);
  AreaClock update;
  ASSERT_EQ(Backup(&update).outcome, BackupOutcome::kComplete);
  const double total = std::chrono::duration<double>(AreaClock::Clock::now() - update.start).count();
  std::printf("first run:%s\nupdate run:%s (whole %.2fs)\n", Times(first).c_str(), Times(update).c_str(), total);
  RecordProperty("update_seconds", std::to_string(total));
  EXPECT_LT(total, 5.0);
}

}  // namespace
}  // namespace phonaria
