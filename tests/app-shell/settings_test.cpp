/*
 * Checks the settings store by writing through one Settings object and reading through another on
 * the same file, so the values compared have been on disk in between. Each test works in its own
 * TempDir, which goes away with its contents when the test ends. The folder test steers
 * ResolveSystemFolder through HOME and XDG_CONFIG_HOME; these belong to the whole process, so it
 * puts them back as its last step.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/settings/settings.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "phonaria-settings-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
    // buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload does not throw on a failed removal, which must not escape a
    // destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Settings, ValuesSurviveReopeningAndKeepSectionsApart) {
  TempDir dir;
  // "sub" does not exist yet: the store has to create it for the writes to succeed.
  std::string file = (dir.path() / "sub" / "Phonaria.ini").string();
  {
    Settings settings(file);
    EXPECT_EQ(settings.GetInt("Settings", "Port", 1), 1);
    EXPECT_TRUE(settings.SetInt("Settings", "Port", 3));
    EXPECT_TRUE(settings.SetString("SMS\\Default", "RecipientAddress", "13800138000"));
    EXPECT_TRUE(settings.SetString("SMS\\View", "Port", "not a number"));
    EXPECT_TRUE(settings.SetString("Settings", "SystemFolder", "/data/中文 folder/"));
  }
  Settings again(file);
  EXPECT_EQ(again.GetInt("Settings", "Port", 1), 3);
  EXPECT_EQ(again.GetInt("SMS\\View", "Port", 7), 7) << "a non-number reads as the default";
  EXPECT_EQ(again.GetString("SMS\\Default", "RecipientAddress"), "13800138000");
  EXPECT_EQ(again.GetString("Settings", "SystemFolder"), "/data/中文 folder/");
  EXPECT_TRUE(again.Delete("SMS\\Default", "RecipientAddress"));
  EXPECT_FALSE(Settings(file).Has("SMS\\Default", "RecipientAddress"));
  // No temporary file is left next to the settings file.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path() / "sub")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(Settings, LineBreaksCannotInjectKeys) {
  TempDir dir;
  std::string file = (dir.path() / "Phonaria.ini").string();
  Settings settings(file);
  // Written raw, this title would add a [Settings] section with Port=8, and the read below would
  // give 8 instead of the default 1.
  settings.SetString("Book", "Title", "a\n[Settings]\nPort=8");
  Settings again(file);
  EXPECT_EQ(again.GetInt("Settings", "Port", 1), 1);
}

TEST(SystemFolderResolution, TrailingSlashAndDefaults) {
  EXPECT_EQ(ResolveSystemFolder("/data/phone"), "/data/phone/");
  EXPECT_EQ(ResolveSystemFolder("/data/phone/"), "/data/phone/");

  TempDir dir;
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer from getenv; afterwards old_xdg only tells
  // whether the variable was set.
  std::string old_xdg_value = old_xdg ? old_xdg : "";
  ::setenv("HOME", dir.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str(), 1);
  // No documents folder: the home folder.
  EXPECT_EQ(ResolveSystemFolder(""), dir.path().string() + "/Phonaria/");
  // $HOME/Documents when it exists.
  fs::create_directories(dir.path() / "Documents");
  EXPECT_EQ(ResolveSystemFolder(""), dir.path().string() + "/Documents/Phonaria/");
  // The XDG documents folder wins.
  fs::create_directories(dir.path() / "cfg");
  // $HOME stands literally in the file, so the resolver has to expand it. The temporary stream
  // closes at the end of the statement, before the next line reads the file.
  std::ofstream(dir.path() / "cfg" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n";
  EXPECT_EQ(ResolveSystemFolder(""), dir.path().string() + "/文档/Phonaria/");
  ::setenv("HOME", old_home.c_str(), 1);
  if (old_xdg) ::setenv("XDG_CONFIG_HOME", old_xdg_value.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace phonaria
