/*
 * Checks how a request for a local file becomes a path that may be served, and how outside texts
 * become file names. The fixture builds a served folder with links and neighbours, Served turns a
 * path below the base into its escaped request form, and Resolve runs that against the registered
 * roots. The result is either the resolved path or a reason for refusal, and the tests pin the
 * exact reason. The name tests at the end need no files.
 */
#include "app/util/local_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "app/util/safe_names.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// A served folder with a picture, a subfolder, and links out of it and within it; a
// secret file beside the folder.
class LocalPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("local-path-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process number may have left, since create_symlink
    // fails on an existing name.
    fs::remove_all(base_);
    fs::create_directories(base_ / "served" / "sub");
    // Shares its first letters with the served folder, to show that the comparison stops at a
    // whole path component.
    fs::create_directories(base_ / "served-too");
    Write(base_ / "served" / "a b.bmp");
    Write(base_ / "served" / "sub" / "图.gif");
    Write(base_ / "served-too" / "x.bmp");
    Write(base_ / "secret.txt");
    fs::create_symlink(base_ / "secret.txt", base_ / "served" / "out.bmp");
    // A link to a folder further up, so a path can leave the root through its middle and not only
    // through its last component.
    fs::create_symlink(base_, base_ / "served" / "up");
    fs::create_symlink(base_ / "served" / "a b.bmp", base_ / "served" / "in.bmp");
    roots_ = {(base_ / "served").string() + "/"};
  }
  void TearDown() override { fs::remove_all(base_); }
  static void Write(const fs::path& path) { std::ofstream(path) << "BM"; }

  std::variant<std::string, LocalRefusal> Resolve(const std::string& escaped) {
    return ResolveLocalRequest(escaped, roots_);
  }
  // LocalRequestPath puts "/local" in front, and dropping those 6 characters leaves the form that
  // ResolveLocalRequest takes. The file need not exist, so refusals can be built the same way.
  std::string Served(const std::string& relative) { return LocalRequestPath((base_ / relative).string()).substr(6); }

  fs::path base_;
  std::vector<std::string> roots_;
};

TEST_F(LocalPathTest, ServesFilesInsideTheRegisteredFolders) {
  EXPECT_EQ(Resolve(Served("served/a b.bmp")), (std::variant<std::string, LocalRefusal>((base_ / "served/a b.bmp").string())));
  EXPECT_EQ(Resolve(Served("served/sub/图.gif")),
            (std::variant<std::string, LocalRefusal>((base_ / "served/sub/图.gif").string())));
  // A link that stays inside serves its target.
  EXPECT_EQ(Resolve(Served("served/in.bmp")), (std::variant<std::string, LocalRefusal>((base_ / "served/a b.bmp").string())));
}

TEST_F(LocalPathTest, RefusesEveryWayOut) {
  const std::string served = Served("served");
  // The reasons show how a request is read. Escapes are decoded before dot segments are looked
  // for, so %2E%2E counts as two dots, and even a harmless single dot is refused. An escaped slash
  // or backslash is refused as such and never becomes a separator. A trailing slash makes an empty
  // last segment. A cut-off escape such as %2 is refused, not taken literally. The 5000-letter
  // name is refused for its length, not as a missing file.
  struct Case {
    std::string escaped;
    LocalRefusal reason;
  } cases[] = {
      {served + "/../secret.txt", LocalRefusal::kDotSegment},
      {served + "/%2E%2E/secret.txt", LocalRefusal::kDotSegment},
      {served + "/./a%20b.bmp", LocalRefusal::kDotSegment},
      {served + "/..%2Fsecret.txt", LocalRefusal::kEncodedSeparator},
      {served + "/..%2fsecret.txt", LocalRefusal::kEncodedSeparator},
      {served + "/..%5Csecret.txt", LocalRefusal::kEncodedSeparator},
      {served + "/..\\secret.txt", LocalRefusal::kBackslash},
      {served + "//a%20b.bmp", LocalRefusal::kEmptySegment},
      {served + "/sub/", LocalRefusal::kEmptySegment},
      {served + "/a%00.bmp", LocalRefusal::kControl},
      {served + "/a%0A.bmp", LocalRefusal::kControl},
      {served + "/a%2", LocalRefusal::kBadEscape},
      {served + "/a%zz.bmp", LocalRefusal::kBadEscape},
      {"secret.txt", LocalRefusal::kNotAbsolute},
      {"", LocalRefusal::kNotAbsolute},
      {Served("secret.txt"), LocalRefusal::kOutsideRoots},
      {Served("served-too/x.bmp"), LocalRefusal::kOutsideRoots},  // a name that only starts like the root
      {served, LocalRefusal::kOutsideRoots},                        // the folder itself
      {"/etc/passwd", LocalRefusal::kOutsideRoots},
      {served + "/out.bmp", LocalRefusal::kLinkOut},
      {served + "/up/secret.txt", LocalRefusal::kLinkOut},
      {served + "/sub", LocalRefusal::kNotAFile},
      {served + "/missing.bmp", LocalRefusal::kNotAFile},
      {served + "/" + std::string(5000, 'a'), LocalRefusal::kTooLong},
  };
  for (const Case& c : cases) {
    auto result = Resolve(c.escaped);
    // std::get throws when the variant holds the other type, so a request served by mistake must
    // end the test here.
    ASSERT_TRUE(std::holds_alternative<LocalRefusal>(result)) << c.escaped;
    EXPECT_EQ(std::get<LocalRefusal>(result), c.reason)
        << c.escaped << ": " << LocalRefusalText(std::get<LocalRefusal>(result));
  }
  // Nothing is served while no folder is registered.
  roots_.clear();
  EXPECT_EQ(Resolve(Served("served/a b.bmp")), (std::variant<std::string, LocalRefusal>(LocalRefusal::kOutsideRoots)));
}

TEST(LocalRequestPath, EscapesEachComponent) {
  // Slashes stay as separators, while spaces, # and ? are escaped so that they cannot end the path
  // part of an address. Other text is escaped byte by byte: the one Chinese character is three
  // UTF-8 bytes and gives three escapes.
  EXPECT_EQ(LocalRequestPath("/home/u/a b#1?.bmp"), "/local/home/u/a%20b%231%3F.bmp");
  EXPECT_EQ(LocalRequestPath("/d/图.gif"), "/local/d/%E5%9B%BE.gif");
  // Decoding takes the request without its "/local" prefix and gives back the path that was
  // escaped above.
  EXPECT_EQ(DecodeLocalRequest("/home/u/a%20b%231%3F.bmp"), (std::variant<std::string, LocalRefusal>("/home/u/a b#1?.bmp")));
}

TEST(SafeNames, OutsideTextsBecomeOnePlainName) {
  // Both functions turn slashes, backslashes and control characters into underscores; the phone
  // form also replaces : * ? " < > | and trims outer spaces. After the c in the fourth case, six
  // such characters become six underscores. Three spaces stay a local name but leave nothing for
  // the phone. Dots are refused only when they are the whole name, as "../x" becomes the single
  // name ".._x". The 300-letter name is refused, not shortened.
  struct Case {
    std::string text;
    std::optional<std::string> local, phone;
  } cases[] = {
      {"logo", "logo", "logo"},
      {"a\\b", "a_b", "a_b"},
      {"../x", ".._x", ".._x"},
      {"a/b:c*?\"<>|", "a_b:c*?\"<>|", "a_b_c______"},
      {"tab\there", "tab_here", "tab_here"},
      {"  spaced  ", "  spaced  ", "spaced"},
      {"日落", "日落", "日落"},
      {"", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {"..", std::nullopt, std::nullopt},
      {"   ", "   ", std::nullopt},
      {std::string(300, 'x'), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalNameFor(c.text), c.local) << c.text;
    EXPECT_EQ(PhoneNameFor(c.text), c.phone) << c.text;
  }
}

}  // namespace
}  // namespace phonaria
