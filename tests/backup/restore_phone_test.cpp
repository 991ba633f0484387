// Restores through phonesim over the real serial path: every shipped image backed up,
// restored onto a blank phone of the same model and backed up again gives the same archive;
// a damaged archive or a declined question writes nothing; a restore cut by an unplugged phone
// says exactly what it wrote; unknown areas are refused and areas a model lacks are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "formats/ascii_control.h"
#include "formats/sms_list_file.h"
#include "pages/backup/archive_manifest.h"
#include "pages/backup/phone_backup.h"
#include "pages/backup/phone_restore.h"
#include "phone/phone_link.h"
#include "tests/backup/round_trip_compare.h"
#include "tests/support/sim_image.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;
using test::ArchiveHashes;
using test::HashesOf;

// Watches a running restore through its progress calls. It counts the items done and runs `then`
// at the chosen count, so a test can act on the phone in the middle of RunRestore.
struct Counting : BackupProgress {
  void AreaStarted(const BackupStatus&) override {}
  void Update(const BackupStatus& status) override {
    // A status that still names a current item is passed over; one with an empty `current` counts
    // as an item done.
    if (!status.current.empty()) return;
    // The count goes up before the comparison, so `after_items` = 3 fires on the third item done.
    // Equality, not >=, keeps the hook from running again on the fourth.
    if (++items_done == after_items && then) then();
  }
  void AreaFinished(const BackupStatus&) override {}
  bool CancelRequested() override { return false; }
  int items_done = 0;
  // The count is at least 1 when it is compared, so -1 is not met and the hook stays off.
  int after_items = -1;
  std::function<void()> then;
};

// Shares one link_ between the phones a test starts one after another. UseImageCopy, directly or
// through BackUpImage, has to come before StartBlankPhone, which takes phone.ini from dir_/image.
// BackUpImage stops its phone, so a test starts the one it restores onto itself.
class RestorePhoneTest : public test::PhoneOnImageCopyTest {
 protected:
  // Backs up a phone started on a copy of `image`; the archive folder, "" on failure.
  std::string BackUpImage(const std::string& image) {
    if (!UseImageCopy("restore-phone", image)) return "";
    if (!StartPhoneOnCopy()) return "";
    link_.DisconnectOnError = 1;
    const BackupResult done = RunBackup(link_, {(dir_ / "first").string(), Today()}, nullptr);
    EXPECT_EQ(done.outcome, BackupOutcome::kComplete);
    StopPhone();
    return done.outcome == BackupOutcome::kComplete ? done.archive_folder : "";
  }

  // A phone with nothing on it, of the model and identity the image says.
  void StartBlankPhone(const std::string& model = "S55") {
    const fs::path blank = dir_ / "blank";
    fs::create_directories(blank);
    // Only phone.ini is copied, so none of the image's files or lists reach the blank phone.
    // Overwriting is needed because a test may start a blank phone twice in the same folder.
    fs::copy_file(dir_ / "image/phone.ini", blank / "phone.ini", fs::copy_options::overwrite_existing);
    phonesim::Options options;
    options.image_dir = blank.string();
    options.model = model;
    phone_ = test::StartPhoneOn(link_, options);
    ASSERT_TRUE(phone_);
    link_.DisconnectOnError = 1;
  }

  // Opens the same simulated phone again after its line was lost. The phone itself is not
  // restarted, so it still holds what was written before the cut.
  void Reconnect() {
    link_.Close(true);
    ASSERT_TRUE(link_.OpenDevice(phone_->device_path(), false, 115200, 0));
    link_.DisconnectOnError = 1;
  }

  // What the phone holds now, as a backup into a new folder finds it.
  Manifest BackUpPhoneAgain(const std::string& into) {
    const BackupResult done = RunBackup(link_, {(dir_ / into).string(), Today()}, nullptr);
    EXPECT_TRUE(done.outcome == BackupOutcome::kComplete || done.outcome == BackupOutcome::kIncomplete);
    last_backup_ = done.archive_folder;
    // An unreadable manifest becomes an empty one, so the caller's comparison fails instead of the
    // test dereferencing nothing.
    return ReadManifest(done.archive_folder).value_or(Manifest{});
  }

  // Every archive file of what the phone holds now, as BackUpPhoneAgain finds it.
  ArchiveHashes PhoneContent(const std::string& into) {
    return HashesOf(BackUpPhoneAgain(into), [](const ArchiveEntry&) { return false; });
  }

  // Empty `areas` asks for all areas, as the round trip checks against RestoreAreaNames. The
  // confirm callback stands in for the user: it gives `answer` and keeps the plans it was shown
  // for the checks afterwards.
  RestoreResult Restore(const std::string& archive, std::vector<std::string> areas = {},
                        BackupProgress* progress = nullptr, bool answer = true) {
    RestoreRequest request;
    request.folder = archive;
    request.areas = std::move(areas);
    request.confirm = [this, answer](const std::vector<AreaPlan>& plans) {
      ++confirmations_;
      plans_ = plans;
      return answer;
    };
    return RunRestore(link_, request, progress);
  }

  // A fixed day, so that the backups do not depend on the clock of the machine running the tests.
  static DateTime Today() {
    DateTime now;
    now.year = 2026;
    now.month = 12;
    now.day = 18;
    return now;
  }

  // Adds up over all restores of a test; a test that restores in a loop sets it back to 0 before
  // each one.
  int confirmations_ = 0;
  std::vector<AreaPlan> plans_;
  std::string last_backup_;  // the archive folder BackUpPhoneAgain made last
};

class RoundTrip : public RestorePhoneTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTrip, BackupRestoreOntoABlankPhoneAndBackupAgainGiveTheSameArchive) {
  const auto started = std::chrono::steady_clock::now();
  const std::string first = BackUpImage(GetParam());
  ASSERT_FALSE(first.empty());
  StartBlankPhone();

  const RestoreResult restored = Restore(first);
  // The expected refusals are worked out from the archive and the image, not from the restore's
  // own report, so the two can be checked against each other.
  const std::size_t refusable = test::RefusableItems(first, dir_ / "image");
  EXPECT_EQ(restored.outcome, refusable ? RestoreOutcome::kRefused : RestoreOutcome::kComplete);
  ASSERT_EQ(confirmations_, 1);
  ASSERT_EQ(plans_.size(), RestoreAreaNames().size());
  std::size_t refused = 0;
  // Gathered only to name the refused items when the count below is wrong.
  std::string refused_items;
  for (const AreaRestoreReport& report : restored.areas) {
    refused += report.result.refused.size();
    for (const std::string& item : report.result.refused) refused_items += report.area + ": " + item + "\n";
  }
  EXPECT_EQ(refused, refusable) << refused_items;
  // Nothing was on the blank phone to be replaced.
  for (const AreaPlan& area : plans_)
    for (const RestoreItem& item : area.plan.items) EXPECT_EQ(item.replaces, "") << item.what;

  BackUpPhoneAgain("second");
  EXPECT_EQ(test::RoundTripDifferences(first, last_backup_, dir_ / "image"), "");
  RecordProperty("seconds", std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()));
}

INSTANTIATE_TEST_SUITE_P(ShippedImages, RoundTrip,
                         ::testing::Values("demo-s55", "test-small", "hostile", "contacts-edge", "test-sms"));

TEST_F(RestorePhoneTest, OntoTheSamePhoneAChangedFileIsPlannedAsReplacedAndPutBack) {
  const std::string archive = BackUpImage("test-small");
  ASSERT_FALSE(archive.empty());
  // The phone starts on the image the archive was made from, not on a blank one, so a.bmp is
  // already there to be replaced.
  ASSERT_TRUE(StartPhoneOnCopy());
  link_.DisconnectOnError = 1;
  ASSERT_TRUE(link_.ChangeFolder("\\Bitmap", false));
  const std::vector<std::uint8_t> changed{'B', 'M', 'n', 'e', 'w'};
  ASSERT_TRUE(link_.PutFile("a.bmp", changed, nullptr));

  const RestoreResult result = Restore(archive, {"files"});
  ASSERT_EQ(result.outcome, RestoreOutcome::kComplete);
  ASSERT_EQ(plans_.size(), 1u);
  const Manifest manifest = *ReadManifest(archive);
  const ArchiveEntry* bitmap = manifest.FindPhoneFile("files", "\\Bitmap\\a.bmp");
  ASSERT_TRUE(bitmap);
  // Must match the plan's wording exactly, since the loop below finds the item by this text.
  const std::string what = "\\Bitmap\\a.bmp (" + std::to_string(bitmap->size) + " bytes)";
  bool planned = false;
  for (const RestoreItem& item : plans_[0].plan.items) {
    if (item.what != what) continue;
    planned = true;
    // The phone's listing of the changed file: its size now, and a time.
    EXPECT_EQ(item.replaces.rfind("\\Bitmap\\a.bmp (" + std::to_string(changed.size()) + " bytes, ", 0), 0u)
        << item.replaces;
  }
  // Without this, a plan that does not name the bitmap would pass, because the loop would check
  // nothing.
  EXPECT_TRUE(planned);
  ASSERT_EQ(result.areas.size(), 1u);
  EXPECT_EQ(result.areas[0].result.written.size(), plans_[0].plan.items.size());

  const Manifest after = BackUpPhoneAgain("second");
  const ArchiveEntry* back = after.FindPhoneFile("files", "\\Bitmap\\a.bmp");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sha256, bitmap->sha256);
}

// A damaged archive file, or the question answered no: nothing reaches the phone.
TEST_F(RestorePhoneTest, ADamagedArchiveOrADeclinedQuestionWritesNothing) {
  const std::string archive = BackUpImage("test-small");
  ASSERT_FALSE(archive.empty());
  struct Case {
    const char* name;
    bool damage;
    bool answer;
    RestoreOutcome outcome;
    int confirmations;
  };
  // The expected confirmations fix the order of steps: damage is found before the question is
  // asked (0), while a declined restore has asked once (1).
  for (const Case& c : {Case{"damaged", true, true, RestoreOutcome::kArchiveDamaged, 0},
                        Case{"declined", false, false, RestoreOutcome::kCancelled, 1}}) {
    SCOPED_TRACE(c.name);
    const std::string target = (dir_ / c.name).string() + "/";
    fs::copy(archive, target, fs::copy_options::recursive);
    if (c.damage) {
      // Same size, one byte changed: only the hash tells.
      std::fstream file(target + "files/Bitmap/a.bmp", std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(5);
      file.put('#');
    }
    // Each case begins with an empty folder, so nothing from the case before can be in the
    // snapshot.
    fs::remove_all(dir_ / "blank");
    StartBlankPhone();
    const ArchiveHashes blank = PhoneContent(std::string(c.name) + "-before");
    confirmations_ = 0;
    const RestoreResult result = Restore(target, {}, nullptr, c.answer);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(confirmations_, c.confirmations);
    EXPECT_EQ(result.damaged, c.damage ? std::vector<std::string>{"files/Bitmap/a.bmp"} : std::vector<std::string>{});
    EXPECT_TRUE(result.areas.empty());
    EXPECT_EQ(PhoneContent(std::string(c.name) + "-after"), blank);
    StopPhone();
  }
}

TEST_F(RestorePhoneTest, ARestoreCutByAnUnpluggedPhoneNamesExactlyTheFilesThePhoneHolds) {
  const std::string archive = BackUpImage("demo-s55");
  ASSERT_FALSE(archive.empty());
  const Manifest manifest = *ReadManifest(archive);
  StartBlankPhone();
  // The line goes dead once three files are written.
  Counting unplug;
  // The hook runs inside the restore's own progress call, so the fault is set before RunRestore
  // goes on to a fourth file.
  unplug.after_items = 3;
  unplug.then = [this] { ASSERT_TRUE(phone_->AddFault("drop:0")); };
  const RestoreResult cut = Restore(archive, {}, &unplug);
  ASSERT_EQ(cut.outcome, RestoreOutcome::kLinkLost);
  // Areas the restore did not get to have no report, so the cut leaves just the one for "files".
  ASSERT_EQ(cut.areas.size(), 1u);
  EXPECT_EQ(cut.areas[0].result.outcome, RestoreAreaOutcome::kLinkLost);
  const std::vector<std::string>& written = cut.areas[0].result.written;
  ASSERT_EQ(written.size(), 3u);
  EXPECT_LT(written.size(), manifest.entries.size());

  // The fault is cleared before the link is opened again; otherwise the backup that follows would
  // run into it too.
  phone_->ClearFaults();
  Reconnect();
  const Manifest held = BackUpPhoneAgain("after");
  std::set<std::string> on_phone, said;
  for (const ArchiveEntry& entry : held.entries) {
    if (entry.area != "files") continue;  // the cut came within the first area
    // Built in the same form as the items in `written`, so the two sets can be compared as text.
    on_phone.insert(entry.phone_path + " (" + std::to_string(entry.size) + " bytes)");
    const ArchiveEntry* source = manifest.FindPhoneFile("files", entry.phone_path);
    ASSERT_TRUE(source) << entry.phone_path;
    EXPECT_EQ(entry.sha256, source->sha256) << entry.phone_path;
  }
  said.insert(written.begin(), written.end());
  // Equality works both ways: a file reported but absent fails, and so does one left on the phone,
  // even in part, without being reported.
  EXPECT_EQ(on_phone, said);
}

TEST_F(RestorePhoneTest, AnUnknownAreaIsRefusedBeforeThePhoneIsAsked) {
  const std::string archive = BackUpImage("test-small");
  ASSERT_FALSE(archive.empty());
  StartBlankPhone();
  const ArchiveHashes blank = PhoneContent("before");
  // "files" is a known area and "address-books" is not. One wrong name refuses the whole request,
  // so the files are not written either.
  const RestoreResult result = Restore(archive, {"files", "address-books"});
  EXPECT_EQ(result.outcome, RestoreOutcome::kUnknownArea);
  EXPECT_EQ(confirmations_, 0);
  EXPECT_EQ(PhoneContent("after"), blank);
}

TEST_F(RestorePhoneTest, AnAreaTheModelLacksIsSkippedWithItsReason) {
  const std::string archive = BackUpImage("test-small");
  ASSERT_FALSE(archive.empty());
  for (const char* model : {"S35", "MODEM"}) {
    SCOPED_TRACE(model);
    StartBlankPhone(model);
    confirmations_ = 0;
    const RestoreResult result = Restore(archive, {"files"});
    // A skipped area is no failure: the question is still asked, the area still gets a report with
    // its reason, and the outcome is complete.
    EXPECT_EQ(result.outcome, RestoreOutcome::kComplete);
    ASSERT_EQ(confirmations_, 1);
    ASSERT_EQ(plans_.size(), 1u);
    EXPECT_FALSE(plans_[0].plan.supported);
    EXPECT_EQ(plans_[0].plan.skipped_because, "this phone has no file system");
    ASSERT_EQ(result.areas.size(), 1u);
    EXPECT_TRUE(result.areas[0].skipped);
    EXPECT_EQ(result.areas[0].area, "files");
    EXPECT_EQ(result.areas[0].skipped_because, "this phone has no file system");
    EXPECT_TRUE(result.areas[0].result.written.empty());
    StopPhone();
  }
}

TEST_F(RestorePhoneTest, AFolderWithoutManifestIsNoArchive) {
  // No backup is made here; the image copy is needed for dir_ and for the phone.ini that
  // StartBlankPhone reads.
  ASSERT_TRUE(UseImageCopy("restore-phone", "test-small"));
  StartBlankPhone();
  // dir_ exists and holds the image and blank folders but no manifest, so the restore ends before
  // the question.
  EXPECT_EQ(Restore(dir_.string()).outcome, RestoreOutcome::kNoArchive);
  EXPECT_EQ(confirmations_, 0);
}

}  // namespace
}  // namespace phonaria
