/*
 * Exercises the file helpers on real files: naming temporary files, reading and mapping whole
 * files, and deleting folder trees. Each test gets a fresh folder, and Write fills it and returns
 * the path to hand to the helper. The notice for read errors is a callback that outlives a single
 * call, so it is set by the test that needs it and cleared in TearDown.
 */
#include "app/util/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace phonaria {
namespace {

namespace fs = std::filesystem;

class UtilFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "phonaria-util-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
    // The callback refers to a vector local to its test, so it must not stay registered after that
    // test has ended.
    SetReadErrorNotice(nullptr);
  }
  std::string Write(const std::string& name, const std::string& content) {
    fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the content is on file before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  fs::path dir_;
};

TEST_F(UtilFiles, TempFileNameFollowsTmpdir) {
  const char* old = std::getenv("TMPDIR");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv.
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", "/var/tmp/x", 1);
  EXPECT_EQ(TempFileName(0), "/var/tmp/x/~phonaria_0.tmp");
  ::setenv("TMPDIR", "/var/tmp/y/", 1);
  EXPECT_EQ(TempFileName(12), "/var/tmp/y/~phonaria_12.tmp");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(TempFileName(3), "/tmp/~phonaria_3.tmp");
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
}

TEST_F(UtilFiles, ReadWholeFileReportsOnlyRealErrors) {
  std::vector<std::string> notices;
  SetReadErrorNotice([&](const std::string& text) { notices.push_back(text); });

  // The explicit length keeps the zero byte and what follows it; a plain literal would stop at
  // "ab".
  std::string data("ab\0cd", 5);
  EXPECT_EQ(ReadWholeFile(Write("a.bin", data)), data);
  // An empty file gives no content but raises no notice, unlike a missing file or a folder.
  EXPECT_EQ(ReadWholeFile(Write("empty", "")), std::nullopt);
  EXPECT_TRUE(notices.empty());

  std::string missing = (dir_ / "missing").string();
  EXPECT_EQ(ReadWholeFile(missing), std::nullopt);
  EXPECT_EQ(ReadWholeFile(dir_.string()), std::nullopt);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], "无法读取文件" + missing);
}

TEST_F(UtilFiles, MapFileReadOnly) {
  std::string data(100000, 'x');
  // Marking the last byte shows that the mapping reaches the end of the file.
  data[99999] = 'y';
  MappedFile mapped = MapFileReadOnly(Write("big", data));
  ASSERT_TRUE(mapped);
  ASSERT_EQ(mapped.size(), data.size());
  EXPECT_EQ(mapped.bytes()[99999], 'y');

  MappedFile moved = std::move(mapped);
  // Moving hands the mapping over and leaves the source empty, so there is one owner at a time.
  EXPECT_FALSE(mapped);
  EXPECT_TRUE(moved);

  EXPECT_FALSE(MapFileReadOnly(Write("empty", "")));
  EXPECT_FALSE(MapFileReadOnly((dir_ / "missing").string()));
  EXPECT_FALSE(MapFileReadOnly(dir_.string()));
}

TEST_F(UtilFiles, DeleteFolderTreeRemovesEverythingButNotLinkTargets) {
  Write("tree/a.txt", "a");
  Write("tree/sub/b.txt", "b");
  Write("tree/sub/deeper/c.txt", "c");
  std::string outside = Write("keep/precious.txt", "keep");
  // The link inside the tree points to a folder outside it. Deletion must remove the link itself
  // without descending into its target.
  fs::create_directory_symlink(dir_ / "keep", dir_ / "tree/sub/link");

  EXPECT_TRUE(DeleteFolderTree((dir_ / "tree").string()));
  EXPECT_FALSE(fs::exists(dir_ / "tree"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(DeleteFolderTree((dir_ / "tree").string()));  // already gone: still success
}

}  // namespace
}  // namespace phonaria
