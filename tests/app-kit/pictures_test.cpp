// The pictures the pages name: each is a file under res/ with a name saying what it shows,
// and no file under res/ is known by a number only.
#include "app/kit/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace phonaria {
namespace {

// The environment variable wins over the path compiled in, and an empty value counts as unset.
std::filesystem::path SourceDir() {
  const char* source = std::getenv("PHONARIA_SOURCE_DIR");
  return source && *source ? source : PHONARIA_TEST_SOURCE_DIR;
}

TEST(Pictures, EveryPictureIsAFileOfItsOwnUnderRes) {
  const std::filesystem::path res = SourceDir() / "res";
  std::set<std::string> files;
  for (Picture picture : AllPictures()) {
    const std::string file(PictureFile(picture));
    EXPECT_TRUE(std::filesystem::is_regular_file(res / file)) << file;
    // insert reports false for a name already in the set, which catches two pictures that share
    // one file.
    EXPECT_TRUE(files.insert(file).second) << file << " named twice";
    // The leading slash makes the picture name match the whole file name: a file called
    // x-bullet.png would not pass for bullet.
    EXPECT_TRUE(file.ends_with("/" + std::string(PictureName(picture)) + ".png")) << file;
  }
  EXPECT_EQ(files.size(), AllPictures().size());
}

TEST(Pictures, NoFileUnderResIsNamedByANumberOnly) {
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceDir() / "res")) {
    const std::string stem = entry.path().stem().string();
    ++seen;
    // all_of is true for an empty range, hence the separate check for an empty stem. The parameter
    // is unsigned char because isdigit is undefined for negative values. Folders are visited too,
    // so their names follow the same rule.
    EXPECT_FALSE(!stem.empty() && std::ranges::all_of(stem, [](unsigned char c) { return std::isdigit(c); }))
        << entry.path();
  }
  // Without this, an empty res folder would pass with nothing checked.
  EXPECT_GT(seen, 0);
}

TEST(Pictures, TagAddressesTheFileUnderRes) {
  EXPECT_EQ(PictureTag(Picture::Bullet), "<img src='/res/bitmap/bullet.png' border=0>");
  EXPECT_EQ(PictureTag(Picture::Phone, "width=110"), "<img src='/res/bitmap/phone.png' border=0 width=110>");
  EXPECT_EQ(PictureTag(Picture::Signal4), "<img src='/res/info/signal-4.png' border=0>");
  EXPECT_EQ(PictureName(Picture::EnvelopeOpenOdd), "envelope-open-odd");
}

}  // namespace
}  // namespace phonaria
