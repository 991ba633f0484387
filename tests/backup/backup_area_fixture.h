// A phone of the test's own on a copy of a shipped image, and backups of it into the test's
// folder: what the object, calendar, picture and ringtone tests share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "pages/backup/archive_manifest.h"
#include "pages/backup/phone_backup.h"
#include "phone/phone_link.h"
#include "tests/support/sim_image.h"

namespace phonaria::test {

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  const std::string text = FileText(path);
  return {text.begin(), text.end()};
}

// The image's picture and melody slots by the archive path they are kept under.
inline std::map<std::string, std::string> ImageObjects(const std::filesystem::path& image) {
  std::map<std::string, std::string> objects;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(image / "objects", error)) {
    const std::string name = entry.path().filename().string();  // "bmp-2.bmp"
    const std::string kind = name.substr(0, 3);
    const std::string slot = name.substr(4, name.find('.') - 4);
    objects["objects/" + std::string(kind == "bmp" ? "bitmap-" : "melody-") + slot + "." + kind] =
        FileText(entry.path());
  }
  return objects;
}

// The image's calendar entries by the archive path they are kept under.
inline std::map<std::string, std::string> ImageCalendar(const std::filesystem::path& image) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(image / "files/telecom/cal", error))
    if (entry.path().extension() == ".vcs")
      entries["calendar/entries/" + entry.path().filename().string()] = FileText(entry.path());
  return entries;
}

// The manifest's files of `area`, read from the archive, by path.
inline std::map<std::string, std::string> ArchivedFiles(const std::string& archive, const std::string& area,
                                                        const std::string& under = "") {
  std::map<std::string, std::string> files;
  const std::optional<Manifest> manifest = ReadManifest(archive);
  if (!manifest) {
    ADD_FAILURE() << "no manifest in " << archive;
    return files;
  }
  for (const ArchiveEntry& entry : manifest->entries)
    if (entry.area == area && entry.path.starts_with(under)) files[entry.path] = FileText(archive + entry.path);
  return files;
}

class BackupAreaTest : public PhoneOnImageCopyTest {
 protected:
  // `prepare` may change the image copy before the phone starts on it.
  void Start(const std::string& image, phonesim::Options options = {},
             const std::function<void(const std::filesystem::path& image)>& prepare = nullptr) {
    ASSERT_TRUE(UseImageCopy("backup-area", image));
    if (prepare) prepare(dir_ / "image");
    std::filesystem::create_directories(dir_ / "backups");
    ASSERT_TRUE(StartPhoneOnCopy(options));
    link_.DisconnectOnError = 1;
  }

  BackupResult Backup(BackupProgress* progress = nullptr) {
    DateTime now;
    now.year = 2026;
    now.month = 12;
    now.day = 18;
    now.hour = 10;
    return RunBackup(link_, {(dir_ / "backups").string(), now}, progress);
  }

  // Stops the phone and starts another on `image` (a folder below dir_), the link on it.
  void Restart(const std::filesystem::path& image, phonesim::Options options = {}) {
    StopPhone();
    options.image_dir = image.string();
    phone_ = StartPhoneOn(link_, options);
    ASSERT_TRUE(phone_);
    link_.DisconnectOnError = 1;
    ASSERT_TRUE(link_.ReadModel());
  }

  // A phone that holds nothing but its identity.
  std::filesystem::path BlankImage() {
    const std::filesystem::path blank = dir_ / "blank";
    std::filesystem::create_directories(blank / "files");
    std::filesystem::copy_file(dir_ / "image/phone.ini", blank / "phone.ini");
    return blank;
  }
};

}  // namespace phonaria::test
