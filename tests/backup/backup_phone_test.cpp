// Whole backups of phonesim's images over the real serial path: every file byte for byte,
// a second run that reads nothing again, a run cut by an unplugged phone and resumed, and
// verify naming what was damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "pages/backup/archive_manifest.h"
#include "pages/backup/archive_verify.h"
#include "pages/backup/phone_backup.h"
#include "phone/phone_link.h"
#include "tests/backup/backup_area_fixture.h"
#include "tests/phone/sim_fixture.h"
#include "tests/support/sim_image.h"
#include "tests/support/file_text.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// The files the "messages" area writes on every phone: two list files, the XML and the CSV.
constexpr int kMessageFiles = 4;

using test::ReadAll;

// The phone's files as its image holds them, by phone path ("\Misc\a.txt"): without the
// store folder the phone hides from listings and the image's empty-folder markers.
std::map<std::string, std::string> ImageFiles(const fs::path& image) {
  std::map<std::string, std::string> files;
  const fs::path root = image / "files";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().filename() == ".keep") continue;
    const fs::path relative = entry.path().lexically_relative(root);
    if (relative.begin()->string() == "telecom") continue;
    std::string phone_path;
    for (const fs::path& part : relative) phone_path += "\\" + part.string();
    files[phone_path] = ReadAll(entry.path());
  }
  return files;
}

// The address book's cards of an image: the contacts area reads each by name too.
std::size_t ImageCards(const fs::path& image) {
  std::size_t count = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(image / "files/telecom/pb", error))
    if (entry.is_regular_file() && entry.path().extension() == ".vcf") ++count;
  return count;
}

struct Counting : BackupProgress {
  void AreaStarted(const BackupStatus& status) override { started.push_back(status); }
  void Update(const BackupStatus& status) override {
    if (!status.current.empty()) return;
    ++files_done;
    if (cancel_after >= 0 && files_done >= cancel_after) cancel = true;
    if (files_done == after_files && then) then();
  }
  void AreaFinished(const BackupStatus& status) override { finished.push_back(status); }
  bool CancelRequested() override { return cancel; }
  std::vector<BackupStatus> started, finished;
  int files_done = 0;
  int cancel_after = -1;
  bool cancel = false;
  int after_files = -1;
  std::function<void()> then;  // once `after_files` files are read
};

class BackupPhoneTest : public test::PhoneOnImageCopyTest {
 protected:
  // `prepare` may change the image copy before the phone starts on it.
  void Start(const std::string& image, phonesim::Options options = {},
             const std::function<void(const fs::path& files)>& prepare = nullptr) {
    ASSERT_TRUE(UseImageCopy("backup-phone", image));
    if (prepare) prepare(dir_ / "image/files");
    fs::create_directories(dir_ / "backups");
    ASSERT_TRUE(StartPhoneOnCopy(options));
    // As the program's link: a line that fails drops the link, as an unplugged cable does.
    link_.DisconnectOnError = 1;
    link_.SetTranscript([this](char what, std::span<const std::uint8_t> bytes) {
      std::lock_guard lock(mutex_);
      if (what == 'w') written_.append(bytes.begin(), bytes.end());
    });
  }
  void Reconnect() {
    link_.Close(true);
    ASSERT_TRUE(link_.OpenDevice(phone_->device_path(), false, 115200, 0));
    link_.DisconnectOnError = 1;
  }

  BackupResult Backup(BackupProgress* progress = nullptr) {
    {
      std::lock_guard lock(mutex_);
      written_.clear();
    }
    DateTime now;
    now.year = 2026;
    now.month = 12;
    now.day = 18;
    return RunBackup(link_, {(dir_ / "backups").string(), now}, progress);
  }

  // Requests for a file by name that went on the line since the last Backup started.
  int FileRequests() {
    std::string wire;
    {
      std::lock_guard lock(mutex_);
      wire = written_;
    }
    int count = 0;
    for (const testing::SentPacket& p : testing::SentPacketsIn(wire))
      if (p.packet.size() > 3 && p.packet[0] == 0x83 && p.packet[3] == 0x01) ++count;
    return count;
  }

  // The phone's slots and calendar entries, read in the areas after the files.
  std::size_t ObjectsAndEntries() {
    return test::ImageObjects(dir_ / "image").size() + test::ImageCalendar(dir_ / "image").size();
  }

  // Every phone file of the image is in the archive with the same bytes, and the
  // manifest's "files" area lists exactly those.
  void ExpectArchiveHoldsImage(const std::string& archive) {
    const std::optional<Manifest> manifest = ReadManifest(archive);
    ASSERT_TRUE(manifest);
    const std::map<std::string, std::string> image = ImageFiles(dir_ / "image");
    std::map<std::string, std::string> archived;
    for (const ArchiveEntry& entry : manifest->entries) {
      EXPECT_EQ(entry.area == "files", entry.path.rfind("files/", 0) == 0) << entry.path;
      if (entry.area != "files") continue;
      archived[entry.phone_path] = ReadAll(archive + entry.path);
    }
    EXPECT_EQ(archived, image);
    EXPECT_TRUE(manifest->Complete());
    EXPECT_EQ(manifest->phone.model.rfind("S55", 0), 0u);
    EXPECT_FALSE(manifest->phone.imei.empty());
    EXPECT_FALSE(manifest->program_version.empty());
  }

  std::mutex mutex_;
  std::string written_;
};

class EveryImage : public BackupPhoneTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryImage, BacksUpEveryFileByteForByteThenReadsNothingAgain) {
  Start(GetParam());
  const BackupResult first = Backup();
  ASSERT_EQ(first.outcome, BackupOutcome::kComplete);
  EXPECT_EQ(fs::path(first.archive_folder).parent_path().parent_path(), dir_ / "backups");
  ExpectArchiveHoldsImage(first.archive_folder);
  const std::size_t files = ImageFiles(dir_ / "image").size();
  const std::size_t cards = ImageCards(dir_ / "image");
  EXPECT_EQ(first.files_read, static_cast<int>(files + cards + ObjectsAndEntries()) + kMessageFiles);
  // The address book's cards and the calendar's entries are files of the phone too.
  EXPECT_EQ(FileRequests(), static_cast<int>(files + cards + test::ImageCalendar(dir_ / "image").size()));
  EXPECT_TRUE(VerifyArchive(first.archive_folder).Intact());

  const BackupResult second = Backup();
  ASSERT_EQ(second.outcome, BackupOutcome::kComplete);
  EXPECT_EQ(second.archive_folder, first.archive_folder);
  EXPECT_EQ(second.files_read, 0);
  EXPECT_EQ(second.files_kept, static_cast<int>(files + cards + ObjectsAndEntries()) + kMessageFiles);
  EXPECT_EQ(FileRequests(), 0);
  ExpectArchiveHoldsImage(second.archive_folder);
}

INSTANTIATE_TEST_SUITE_P(ShippedImages, EveryImage,
                         ::testing::Values("demo-s55", "test-small", "hostile", "contacts-edge", "test-sms"));

TEST_F(BackupPhoneTest, AnUnpluggedPhoneLeavesAnArchiveTheNextRunCompletes) {
  Start("demo-s55");
  const std::size_t files = ImageFiles(dir_ / "image").size();
  // The line goes dead once three files are read.
  Counting unplug;
  unplug.after_files = 3;
  unplug.then = [this] { ASSERT_TRUE(phone_->AddFault("drop:0")); };
  const BackupResult cut = Backup(&unplug);
  ASSERT_EQ(cut.outcome, BackupOutcome::kLinkLost);
  ASSERT_FALSE(cut.archive_folder.empty());
  EXPECT_FALSE(link_.IsOpen());
  std::optional<Manifest> partial = ReadManifest(cut.archive_folder);
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->Complete());
  EXPECT_EQ(partial->entries.size(), 3u);
  EXPECT_LT(partial->entries.size(), files);
  // What the manifest lists is whole already.
  const VerifyReport checked = VerifyArchive(cut.archive_folder);
  EXPECT_TRUE(checked.Intact());
  EXPECT_FALSE(checked.complete);

  phone_->ClearFaults();
  Reconnect();
  const BackupResult resumed = Backup();
  ASSERT_EQ(resumed.outcome, BackupOutcome::kComplete);
  EXPECT_EQ(resumed.archive_folder, cut.archive_folder);
  EXPECT_EQ(resumed.files_kept, static_cast<int>(partial->entries.size()));
  EXPECT_EQ(FileRequests(), static_cast<int>(files + ImageCards(dir_ / "image") - partial->entries.size() +
                                             test::ImageCalendar(dir_ / "image").size()));
  ExpectArchiveHoldsImage(resumed.archive_folder);
}

TEST_F(BackupPhoneTest, CancelledBetweenFilesAndResumed) {
  Start("demo-s55");
  Counting progress;
  progress.cancel_after = 3;
  const BackupResult cancelled = Backup(&progress);
  ASSERT_EQ(cancelled.outcome, BackupOutcome::kCancelled);
  EXPECT_EQ(cancelled.files_read, 3);
  ASSERT_EQ(progress.started.size(), 1u);
  EXPECT_EQ(progress.started[0].area, "files");
  EXPECT_GT(progress.started[0].bytes_total, 0);
  EXPECT_EQ(ReadManifest(cancelled.archive_folder)->entries.size(), 3u);

  Counting again;
  const BackupResult resumed = Backup(&again);
  ASSERT_EQ(resumed.outcome, BackupOutcome::kComplete);
  EXPECT_EQ(resumed.files_kept, 3);
  ASSERT_GE(again.finished.size(), 2u);
  EXPECT_EQ(again.finished[0].area, "files");
  EXPECT_EQ(again.finished[0].bytes_done, again.finished[0].bytes_total);
  ExpectArchiveHoldsImage(resumed.archive_folder);
}

TEST_F(BackupPhoneTest, AFileChangedOnThePhoneIsReadAgainAndOneGoneLeavesTheArchive) {
  Start("test-small");
  const BackupResult first = Backup();
  ASSERT_EQ(first.outcome, BackupOutcome::kComplete);
  // The phone changes: one file rewritten, one deleted.
  ASSERT_TRUE(link_.ChangeFolder("\\Bitmap", false));
  ASSERT_TRUE(link_.PutFile("a.bmp", testing::Bytes("BMnew bytes"), nullptr));
  ASSERT_TRUE(link_.ChangeFolder("\\Ringing tone", false));
  ASSERT_TRUE(link_.DeleteFile("铃声.mid"));
  const BackupResult second = Backup();
  ASSERT_EQ(second.outcome, BackupOutcome::kComplete);
  EXPECT_EQ(second.files_read, 1);
  EXPECT_EQ(ReadAll(first.archive_folder + "files/Bitmap/a.bmp"), "BMnew bytes");
  EXPECT_FALSE(fs::exists(first.archive_folder + "files/Ringing tone/铃声.mid"));
  const std::optional<Manifest> manifest = ReadManifest(first.archive_folder);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->FindPhoneFile("files", "\\Ringing tone\\铃声.mid"), nullptr);
  EXPECT_TRUE(VerifyArchive(first.archive_folder).Intact());
}

TEST_F(BackupPhoneTest, VerifyNamesADamagedAndAMissingFile) {
  Start("demo-s55");
  const BackupResult done = Backup();
  ASSERT_EQ(done.outcome, BackupOutcome::kComplete);
  const std::string& archive = done.archive_folder;
  {
    // Same size, one byte changed: only the hash tells.
    std::fstream file(archive + "files/Misc/readme.txt", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0);
    file.put('#');
  }
  fs::remove(archive + "files/Ringing tone/Ring1.mid");
  std::ofstream(archive + "files/Misc/extra.txt") << "not from the phone";
  const VerifyReport report = VerifyArchive(archive);
  EXPECT_FALSE(report.Intact());
  EXPECT_EQ(report.damaged, std::vector<std::string>{"files/Misc/readme.txt"});
  EXPECT_EQ(report.missing, std::vector<std::string>{"files/Ringing tone/Ring1.mid"});
  EXPECT_EQ(report.extra, std::vector<std::string>{"files/Misc/extra.txt"});
}

TEST_F(BackupPhoneTest, NamesThatMapAlikeGetTheirOwnFilesAndAreKeptOnTheNextRun) {
  // "a\b.txt" in Misc and "b.txt" in Misc's folder "a" have the same phone path text, and
  // "a\b.txt" made safe is "a_b.txt", which Misc holds as well.
  Start("test-small", {}, [](const fs::path& files) {
    fs::create_directories(files / "Misc/a");
    std::ofstream(files / "Misc/a\\b.txt") << "backslash";
    std::ofstream(files / "Misc/a_b.txt") << "underscore";
    std::ofstream(files / "Misc/a/b.txt") << "inner";
  });
  const BackupResult first = Backup();
  ASSERT_EQ(first.outcome, BackupOutcome::kComplete);
  EXPECT_EQ(ReadAll(first.archive_folder + "files/Misc/a_b.txt"), "underscore");
  EXPECT_EQ(ReadAll(first.archive_folder + "files/Misc/a_b (2).txt"), "backslash");
  EXPECT_EQ(ReadAll(first.archive_folder + "files/Misc/a/b.txt"), "inner");
  const BackupResult second = Backup();
  ASSERT_EQ(second.outcome, BackupOutcome::kComplete);
  EXPECT_EQ(second.files_read, 0);
  EXPECT_EQ(FileRequests(), 0);
  EXPECT_TRUE(VerifyArchive(second.archive_folder).Intact());
}

TEST_F(BackupPhoneTest, APhoneWithoutFileSystemLeavesTheAreaIncomplete) {
  phonesim::Options options;
  options.model = "S35";
  Start("test-small", options);
  const BackupResult result = Backup();
  EXPECT_EQ(result.outcome, BackupOutcome::kIncomplete);
  EXPECT_EQ(result.unreadable, std::vector<std::string>{"\\"});
  const std::optional<Manifest> manifest = ReadManifest(result.archive_folder);
  ASSERT_TRUE(manifest);
  EXPECT_FALSE(manifest->Complete());
  EXPECT_TRUE(test::ArchivedFiles(result.archive_folder, "files").empty());
}

TEST_F(BackupPhoneTest, AnArchiveOfAnotherPhoneIsLeftAlone) {
  Start("test-small");
  const BackupResult done = Backup();
  ASSERT_EQ(done.outcome, BackupOutcome::kComplete);
  std::optional<Manifest> manifest = ReadManifest(done.archive_folder);
  manifest->phone.imei = "359999999999999";
  ASSERT_TRUE(WriteManifest(done.archive_folder, *manifest));
  const std::string before = ReadAll(done.archive_folder + kManifestFileName);
  const BackupResult refused = RunBackup(link_, {done.archive_folder, LocalNow()}, nullptr);
  EXPECT_EQ(refused.outcome, BackupOutcome::kOtherPhone);
  EXPECT_EQ(ReadAll(done.archive_folder + kManifestFileName), before);
}

}  // namespace
}  // namespace phonaria
