// The archive's contacts against phonesim: every card byte for byte and every phonebook entry
// at its position, the vCard export read back by python3-vobject, an update run that writes
// nothing, both restore areas onto a blank phone read back from it, refused entries named,
// an unplugged phone, and the models without an address book or without OBEX.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "formats/byte_view.h"
#include "formats/contact_record.h"
#include "formats/csv_contacts.h"
#include "pages/backup/archive_manifest.h"
#include "pages/backup/archive_verify.h"
#include "pages/backup/contacts_area.h"
#include "pages/backup/contacts_restore.h"
#include "pages/backup/phone_backup.h"
#include "pages/contacts/phone_contacts.h"
#include "phone/phone_link.h"
#include "tests/formats-text/export_readback.h"
#include "tests/support/sim_image.h"
#include "tests/support/file_text.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

using test::ReadAll;

// (position, name as the phone holds it, number)
using Entry = std::tuple<int, std::string, std::string>;

// A phonebook of an image: "index<TAB>number<TAB>type<TAB>name" rows.
std::vector<Entry> ImagePhonebook(const fs::path& image, const std::string& storage) {
  std::vector<Entry> entries;
  std::ifstream in(image / "phonebook" / (storage + ".txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) f.push_back(field);
    // Each row needs all four fields with a non-empty name, as f[3] is read without a check and
    // stoi throws on an index that is no number. The row "6\t555\t129\tAnna" becomes (6, "Anna",
    // "555"); the type is dropped because the comparisons don't cover it.
    entries.emplace_back(std::stoi(f[0]), f[3], f[1]);
  }
  return entries;
}

// The address book of an image: file name -> bytes.
std::map<std::string, std::string> ImageCards(const fs::path& image) {
  std::map<std::string, std::string> cards;
  const fs::path folder = image / "files/telecom/pb";
  // An image without this folder gives an empty map, the same as one with no cards.
  if (fs::is_directory(folder))
    for (const fs::directory_entry& file : fs::directory_iterator(folder))
      if (file.is_regular_file() && file.path().extension() == ".vcf") cards[file.path().filename()] = ReadAll(file);
  return cards;
}

// The entries of an archive's phonebook CSV at the positions the archive gives them.
std::vector<Entry> ArchivedPhonebook(const std::string& archive, const std::string& storage) {
  const bool sim = storage == "SM";
  const std::string csv = ReadAll(archive + std::string(sim ? kSimPhonebookPath : kPhonePhonebookPath));
  const std::vector<ContactRecord> records = ReadContactsCsv(csv, kContactPhonebook, sim ? "SIM卡" : "手机").records;
  // The CSV rows carry no positions here; they come from a file of their own and are matched by
  // order, the first position to the first row. Both lists must therefore have the same length.
  const std::vector<int> positions = PhonebookPositionsIn(ReadAll(archive + std::string(kPhonebookPositionsPath)), storage);
  EXPECT_EQ(records.size(), positions.size()) << storage;
  std::vector<Entry> entries;
  // EXPECT_EQ above doesn't stop the function, so the loop ends at the shorter list. The reader
  // turns the phone's trailing "!" into the vip flag; it is put back here so that "Li VIP!"
  // compares equal to the name in the image.
  for (std::size_t i = 0; i < std::min(records.size(), positions.size()); ++i)
    entries.emplace_back(positions[i], records[i].vip == 1 ? records[i].name + "!" : records[i].name,
                         records[i].homePhone);
  return entries;
}

std::vector<Entry> PhonePhonebook(PhoneLink& link, const std::string& storage) {
  std::vector<Entry> entries;
  // Entries are kept in the order the link delivers them, and the tests compare them as a vector,
  // so order counts as well as content.
  EXPECT_TRUE(ReadPhonebookStorage(link, storage, nullptr, [&](PhonebookPosition p) {
    entries.emplace_back(p.index, p.name, p.number);
  }));
  return entries;
}

std::map<std::string, std::string> PhoneCards(PhoneLink& link) {
  std::map<std::string, std::string> cards;
  // The folder is entered first because the files are then fetched by bare name.
  EXPECT_TRUE(link.ChangeFolder(kContactFolder, false));
  const std::optional<FolderEntryList> listed = ListPhoneCards(link);
  EXPECT_TRUE(listed);
  // EXPECT_TRUE only records the failure, so this return is what keeps an empty optional from
  // being dereferenced below.
  if (!listed) return cards;
  for (const FolderEntry& entry : *listed) {
    const auto bytes = link.GetFile(entry.name, 1 << 16);
    EXPECT_TRUE(bytes) << entry.name;
    if (bytes) cards[entry.name] = std::string(bytes->begin(), bytes->end());
  }
  return cards;
}

// Names a contacts export must hold: every valid card's and every phonebook entry's.
std::multiset<std::string> ExpectedNames(const fs::path& image) {
  // A multiset, since one person may stand in the address book and in a phonebook: the export must
  // then hold the name twice, and a set would hide a lost copy.
  std::multiset<std::string> names;
  for (const auto& [name, text] : ImageCards(image)) {
    const ContactRecord card = ContactRecord::Parse(text, kContactAddressBook);
    // A card that doesn't parse as valid is still archived byte for byte, but isn't expected in
    // the export.
    if (card.valid) names.insert(card.name);
  }
  for (const char* storage : {"SM", "ME"})
    for (auto [position, name, number] : ImagePhonebook(image, storage)) {
      // The trailing "!" is the phone's VIP mark and not part of the name, so "Li VIP!" is
      // expected as "Li VIP".
      if (name.ends_with('!')) name.pop_back();
      names.insert(name);
    }
  return names;
}

// Maps each file under contacts/ to its write time. Comparing the maps from before and after a run
// shows a rewritten file, and also one that was added or removed.
std::map<std::string, fs::file_time_type> ContactFileTimes(const std::string& archive) {
  std::map<std::string, fs::file_time_type> times;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(archive + "contacts"))
    if (file.is_regular_file()) times[file.path().string()] = file.last_write_time();
  return times;
}

// Runs backups and restores over one link that outlives the phones: Start() brings up the phone to
// back up, Backup() fills archive_, StartOtherPhone() swaps the phone behind the link and
// Restore() reads archive_ back onto it. The image copy stays in dir_ throughout and is what
// results are compared with.
class ContactsAreaTest : public test::PhoneOnImageCopyTest {
 protected:
  // `prepare` may change the image copy before the phone starts on it.
  void Start(const std::string& image, const std::string& model = "S55", bool throttle = false,
             const std::function<void(const fs::path& image)>& prepare = nullptr) {
    // The order matters: the copy must exist before `prepare` can change it, and the change must
    // be on disk before the phone starts. A failed ASSERT here leaves only Start(), not the test
    // that called it.
    ASSERT_TRUE(UseImageCopy("contacts-area", image));
    if (prepare) prepare(dir_ / "image");
    phonesim::Options options;
    options.model = model;
    options.throttle = throttle;
    ASSERT_TRUE(StartPhoneOnCopy(options));
    link_.DisconnectOnError = 1;
  }

  BackupResult Backup() {
    fs::create_directories(dir_ / "backups");
    DateTime now;
    // A fixed date makes repeated runs in one test the same day's backup, whatever the clock says,
    // so the second updates the first one's archive.
    now.year = 2026;
    now.month = 12;
    now.day = 18;
    BackupResult result = RunBackup(link_, {(dir_ / "backups").string(), now}, nullptr);
    // Kept for the helpers and checks that follow; Restore() works on the archive of the latest
    // Backup().
    archive_ = result.archive_folder;
    return result;
  }

  // A second phone for the restore, started on `image_dir` ("" for an empty phone); the
  // backed-up phone is stopped first.
  void StartOtherPhone(const std::string& image_dir) {
    StopPhone();
    phonesim::Options options;
    options.image_dir = image_dir;
    phone_ = test::StartPhoneOn(link_, options);
    ASSERT_TRUE(phone_);
    link_.DisconnectOnError = 1;
    // The restore areas are run directly on the link, so the new phone's model is read here;
    // Start() doesn't do it.
    ASSERT_TRUE(link_.ReadModel());
  }

  // Plans and runs `area` on the current phone from the archive.
  std::pair<RestorePlan, RestoreAreaResult> Restore(RestoreArea& area) {
    // Read from disk, not taken from the backup's result, so a restore depends on nothing but what
    // the archive folder holds. A manifest must be there: the EXPECT doesn't stop the dereference
    // below.
    const std::optional<Manifest> manifest = ReadManifest(archive_);
    EXPECT_TRUE(manifest);
    RestoreSession session{link_, archive_, *manifest, nullptr};
    RestorePlan plan = area.Plan(session);
    // The plan must come from the same session and phone it is run on, since it records what that
    // phone holds at each target.
    RestoreAreaResult result = area.Run(session, plan);
    return {std::move(plan), std::move(result)};
  }

  std::string archive_;
};

struct Case {
  const char* image;
  const char* model;
};

// Image and model vary independently, so the same contacts are read once from an S55 and once from
// an S35, and must give the same archive.
class EveryContactsImage : public ContactsAreaTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryContactsImage, HoldsEveryCardAndEntryAndAnExportStandardReadersTake) {
  Start(GetParam().image, GetParam().model);
  const BackupResult first = Backup();
  ASSERT_FALSE(archive_.empty());
  const std::optional<Manifest> manifest = ReadManifest(archive_);
  ASSERT_TRUE(manifest);
  EXPECT_TRUE(manifest->areas.at("contacts").complete);

  // Every card byte for byte, each listed in the manifest; nothing else in the folder.
  const fs::path image = dir_ / "image";
  // Built from the manifest instead of the folder, so a card that was written but not listed fails
  // the comparison. A file present but unlisted is caught by the `extra` check below.
  std::map<std::string, std::string> archived;
  for (const ArchiveEntry& entry : manifest->entries)
    if (entry.path.starts_with(kAddressBookFolder))
      archived[entry.path.substr(kAddressBookFolder.size())] = ReadAll(archive_ + entry.path);
  EXPECT_EQ(archived, ImageCards(image));
  // Two empty maps would compare equal, so this makes sure the image had cards to test with.
  EXPECT_FALSE(archived.empty());
  for (const char* storage : {"SM", "ME"})
    EXPECT_EQ(ArchivedPhonebook(archive_, storage), ImagePhonebook(image, storage)) << storage;
  const VerifyReport verified = VerifyArchive(archive_);
  EXPECT_TRUE(verified.Intact());
  EXPECT_TRUE(verified.extra.empty());

  // The export as python3-vobject reads it: every contact of both kinds, names intact.
  const nlohmann::json cards = test::ReadBack("vcf", ReadAll(archive_ + std::string(kAllContactsPath)));
  ASSERT_TRUE(cards.is_array());
  std::multiset<std::string> names;
  for (const nlohmann::json& card : cards) names.insert(card["fn"].get<std::string>());
  // Compared as multisets, so the order of the cards in the export is free but a missing or
  // doubled contact fails.
  EXPECT_EQ(names, ExpectedNames(image));

  // An update run of an unchanged phone writes none of the area's files again.
  const auto times = ContactFileTimes(archive_);
  const BackupResult second = Backup();
  // Compared with the first run's outcome, not with a fixed one, because it covers the whole
  // backup; that the contacts area is complete was checked from the manifest above.
  EXPECT_EQ(second.outcome, first.outcome);
  EXPECT_EQ(ContactFileTimes(archive_), times);
  EXPECT_EQ(ReadManifest(archive_)->entries, manifest->entries);
  EXPECT_TRUE(VerifyArchive(archive_).Intact());
}

INSTANTIATE_TEST_SUITE_P(ShippedImages, EveryContactsImage,
                         ::testing::Values(Case{"demo-s55", "S55"}, Case{"contacts-edge", "S55"},
                                           Case{"demo-s55", "S35"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // gtest takes only letters, digits and underscores in these names, so
                           // "demo-s55" with "S35" becomes "demo_s55_S35". The model is needed to
                           // keep the two demo-s55 cases apart.
                           std::string name = std::string(info.param.image) + "_" + info.param.model;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_F(ContactsAreaTest, ACardChangedOrGoneOnThePhoneChangesTheArchive) {
  Start("demo-s55");
  ASSERT_FALSE(Backup().archive_folder.empty());
  ASSERT_TRUE(link_.ChangeFolder(kContactFolder, false));
  // The card has an N line but no FN. The "FN:Neu" looked for later can therefore only come from
  // the export, which writes its own name line.
  const std::string changed = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Neu\r\nTEL;CELL:123\r\nEND:VCARD\r\n";
  ASSERT_TRUE(WritePhoneCard(link_, "2.vcf", BytesOf(changed)));
  ASSERT_TRUE(link_.DeleteFile("3.vcf"));
  Backup();
  EXPECT_EQ(ReadAll(archive_ + "contacts/address-book/2.vcf"), changed);
  EXPECT_FALSE(fs::exists(archive_ + "contacts/address-book/3.vcf"));
  // The manifest entry must go with the file: if it stayed, verify would report 3.vcf as missing.
  EXPECT_EQ(ReadManifest(archive_)->Find("contacts/address-book/3.vcf"), nullptr);
  EXPECT_NE(ReadAll(archive_ + std::string(kAllContactsPath)).find("FN:Neu"), std::string::npos);
  EXPECT_TRUE(VerifyArchive(archive_).Intact());
}

TEST_F(ContactsAreaTest, BothAreasRestoreOntoABlankPhone) {
  Start("demo-s55");
  ASSERT_FALSE(Backup().archive_folder.empty());
  const fs::path image = dir_ / "image";
  StartOtherPhone("");

  AddressBookRestore cards;
  const auto [card_plan, card_result] = Restore(cards);
  ASSERT_TRUE(card_plan.supported);
  ASSERT_EQ(card_plan.items.size(), ImageCards(image).size());
  // An empty `replaces` means the target holds nothing, which must be so everywhere on a blank
  // phone.
  for (const RestoreItem& item : card_plan.items) EXPECT_EQ(item.replaces, "") << item.what;
  EXPECT_EQ(card_plan.items[1].what, "address book 2.vcf: 张三");
  EXPECT_EQ(card_result.outcome, RestoreAreaOutcome::kComplete);
  EXPECT_EQ(card_result.written.size(), card_plan.items.size());
  // Reads the cards back from the phone itself, so the result doesn't rest on what the restore
  // says it wrote.
  EXPECT_EQ(PhoneCards(link_), ImageCards(image));

  PhonebooksRestore phonebooks;
  const auto [book_plan, book_result] = Restore(phonebooks);
  ASSERT_TRUE(book_plan.supported);
  EXPECT_EQ(book_plan.items.size(), ImagePhonebook(image, "SM").size() + ImagePhonebook(image, "ME").size());
  EXPECT_EQ(book_result.outcome, RestoreAreaOutcome::kComplete);
  EXPECT_TRUE(book_result.refused.empty());
  // Positions are part of each entry, so gaps in the image's numbering must come back as gaps.
  for (const char* storage : {"SM", "ME"}) EXPECT_EQ(PhonePhonebook(link_, storage), ImagePhonebook(image, storage));
}

TEST_F(ContactsAreaTest, APlanNamesWhatThePhoneHoldsAndRefusedEntriesAreListed) {
  // A SIM name longer than the SIM takes (the phone's image holds it as given).
  Start("demo-s55", "S55", false, [](const fs::path& image) {
    // Added as the last row, which lets the end of the test drop it with pop_back().
    std::ofstream(image / "phonebook/SM.txt", std::ios::app) << "6\t555\t129\tFar Too Long For A SIM\n";
  });
  ASSERT_FALSE(Backup().archive_folder.empty());
  const fs::path image = dir_ / "image";
  // The other phone holds contacts of its own and a SIM of three positions.
  const fs::path other = dir_ / "other";
  // Copied before phone.ini is appended to, so the shared source image stays as it is for other
  // tests.
  fs::copy(test::SimImageSource("contacts-edge"), other, fs::copy_options::recursive);
  {
    std::ofstream ini(other / "phone.ini", std::ios::app);
    ini << "phonebook.SM.capacity = 3\n";
  }
  StartOtherPhone(other.string());

  PhonebooksRestore phonebooks;
  const auto [plan, result] = Restore(phonebooks);
  std::map<std::string, std::string> replaces;
  // Keyed by description so the checks don't depend on plan order; at() throws if an item was
  // never planned.
  for (const RestoreItem& item : plan.items) replaces[item.what] = item.replaces;
  EXPECT_EQ(replaces.at("SIM 1: Wang Wei, +8613912345678"), "Li VIP!, +8613900000001");
  // Position 5 lies beyond this SIM's 3 positions, yet it is planned with nothing to replace. The
  // refusal shows only in the result of the run, as the next checks expect.
  EXPECT_EQ(replaces.at("SIM 5: Anna Schmidt, +491701234567"), "");
  EXPECT_EQ(result.outcome, RestoreAreaOutcome::kRefused);
  EXPECT_EQ(result.refused,
            (std::vector<std::string>{"SIM 5: Anna Schmidt, +491701234567: the phonebook has only 3 positions",
                                      "SIM 6: Far Too Long For A SIM, 555: the phonebook has only 3 positions"}));
  // Each planned item must end as written or refused, so none is dropped silently.
  EXPECT_EQ(result.written.size() + result.refused.size(), plan.items.size());

  // On a SIM with room the long name is what the phone refuses.
  StartOtherPhone("");
  const auto [blank_plan, blank_result] = Restore(phonebooks);
  // SIM 5 now goes through, as the blank phone has room for it; the same archive gives a different
  // refusal on a different SIM.
  EXPECT_EQ(blank_result.refused,
            std::vector<std::string>{"SIM 6: Far Too Long For A SIM, 555: the phone refused it"});
  std::vector<Entry> sim = ImagePhonebook(image, "SM");
  // Drops the row added by `prepare`, the only one the phone refused. The others must be on the
  // SIM, so one refusal doesn't stop the entries before it or undo them.
  sim.pop_back();
  EXPECT_EQ(PhonePhonebook(link_, "SM"), sim);
}

TEST_F(ContactsAreaTest, AModemBacksUpItsPhonebooksOnlyAndHasNoAddressBookToRestore) {
  Start("test-small", "MODEM");
  // The overall outcome isn't checked, only the contacts area's own flag below, because the run
  // also covers areas a modem may not be able to finish.
  Backup();
  const std::optional<Manifest> manifest = ReadManifest(archive_);
  ASSERT_TRUE(manifest);
  EXPECT_TRUE(manifest->areas.at("contacts").complete);
  std::set<std::string> paths;
  for (const ArchiveEntry& entry : manifest->entries)
    if (entry.area == "contacts") paths.insert(entry.path);
  // Compared as a whole set, so a file under the address book folder would fail the test as much
  // as a missing phonebook.
  EXPECT_EQ(paths, (std::set<std::string>{std::string(kSimPhonebookPath), std::string(kPhonePhonebookPath),
                                          std::string(kPhonebookPositionsPath), std::string(kAllContactsPath)}));
  for (const char* storage : {"SM", "ME"})
    EXPECT_EQ(ArchivedPhonebook(archive_, storage), ImagePhonebook(dir_ / "image", storage));

  AddressBookRestore cards;
  // The session is built by hand because only the plan is wanted; Restore() would go on to run it.
  RestoreSession session{link_, archive_, *manifest, nullptr};
  const RestorePlan plan = cards.Plan(session);
  EXPECT_FALSE(plan.supported);
  EXPECT_EQ(plan.skipped_because, "this phone has no address book");
}

TEST_F(ContactsAreaTest, CardsRestoreOntoAPhoneWithoutObexAsNumberedObjects) {
  Start("demo-s55");
  ASSERT_FALSE(Backup().archive_folder.empty());
  const std::map<std::string, std::string> image = ImageCards(dir_ / "image");
  StopPhone();
  phonesim::Options options;
  // StartOtherPhone() takes only an image folder, so the phone is started here to be able to
  // choose the model.
  options.model = "S35";
  phone_ = test::StartPhoneOn(link_, options);
  ASSERT_TRUE(phone_);
  ASSERT_TRUE(link_.ReadModel());
  AddressBookRestore cards;
  const auto [plan, result] = Restore(cards);
  ASSERT_TRUE(plan.supported);
  EXPECT_EQ(result.outcome, RestoreAreaOutcome::kComplete);
  EXPECT_EQ(result.written.size(), image.size());
  for (const auto& [name, text] : image) {
    // stoi stops at the first character that is no digit, so "2.vcf" gives object 2. The card's
    // file name must start with its number, or stoi throws.
    const auto held = link_.ReadContactObject(std::stoi(name));
    ASSERT_TRUE(held) << name;
    EXPECT_EQ(std::string(held->begin(), held->end()), text) << name;
  }
}

// Counts the cards read and runs `then` once `after` of them are.
struct AfterCards : BackupProgress {
  void AreaStarted(const BackupStatus&) override {}
  void Update(const BackupStatus& status) override {
    // Fires between files, when no current file is named, so the count in files_done is of
    // finished cards and the cut doesn't fall inside one.
    if (status.area == "contacts" && status.current.empty() && status.files_done == after && then) {
      then();
      // Cleared so that a later update with the same count can't run it again.
      then = nullptr;
    }
  }
  void AreaFinished(const BackupStatus&) override {}
  // Never cancels, so the run can end early only through what `then` does.
  bool CancelRequested() override { return false; }
  int after = 0;
  std::function<void()> then;
};

TEST_F(ContactsAreaTest, AnUnpluggedPhoneLeavesWholeFilesAndTheNextRunCompletes) {
  Start("demo-s55");
  // The area is run without RunBackup, so the test reads the model itself.
  ASSERT_TRUE(link_.ReadModel());
  // The trailing slash is needed, as paths inside the archive are appended to this string
  // directly.
  const std::string folder = (dir_ / "archive").string() + "/";
  fs::create_directories(folder);
  // Outlives both sessions: the second run learns from it which card is already archived.
  Manifest manifest;
  AfterCards unplug;
  unplug.after = 1;
  unplug.then = [this] { ASSERT_TRUE(phone_->AddFault("drop:0")); };
  BackupSession cut{link_, folder, manifest, &unplug};
  EXPECT_EQ(ContactsArea().Run(cut).outcome, AreaOutcome::kLinkLost);
  // Just the one finished card is listed. The copy on disk matches it, though the test never
  // writes the manifest: the area saves it as it goes, so a cut run can be picked up from the
  // folder.
  ASSERT_EQ(manifest.entries.size(), 1u);
  EXPECT_EQ(ReadManifest(folder)->entries, manifest.entries);

  // The fault is cleared before the link is opened again, or the new connection would meet the
  // same silent phone. The model is then read anew, as at the start.
  phone_->ClearFaults();
  link_.Close(true);
  ASSERT_TRUE(link_.OpenDevice(phone_->device_path(), false, 115200, 0));
  ASSERT_TRUE(link_.ReadModel());
  BackupSession again{link_, folder, manifest, nullptr};
  const AreaResult resumed = ContactsArea().Run(again);
  EXPECT_EQ(resumed.outcome, AreaOutcome::kComplete);
  // 1 kept and 2 read make 3, the number a full first run of this image reads in the timing test
  // below.
  EXPECT_EQ(resumed.files_kept, 1);
  EXPECT_EQ(resumed.files_read, 2);
  EXPECT_TRUE(VerifyArchive(folder).Intact());
}

// How long the area alone takes on demo-s55 at 115200 with the line's pace: a first run
// into an empty archive, then an update run of the unchanged phone (printed for the record).
TEST_F(ContactsAreaTest, AnUpdateRunOnThePacedLineIsCheap) {
  Start("demo-s55", "S55", true);
  ASSERT_TRUE(link_.ReadModel());
  const std::string folder = (dir_ / "archive").string() + "/";
  fs::create_directories(folder);
  Manifest manifest;
  // Both calls share the folder and the manifest, which is what makes the second one an update
  // run. Each gets a new session, so nothing else carries over between them.
  auto timed = [&] {
    BackupSession session{link_, folder, manifest, nullptr};
    // steady_clock can't jump when the system time is set, so the difference is never negative.
    const auto start = std::chrono::steady_clock::now();
    const AreaResult result = ContactsArea().Run(session);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.outcome, AreaOutcome::kComplete);
    return std::make_pair(seconds, result);
  };
  const auto [first, first_result] = timed();
  const auto [update, update_result] = timed();
  std::printf("contacts area, demo-s55 at 115200 paced: first run %.2f s, update run %.2f s\n", first, update);
  EXPECT_EQ(first_result.files_read, 3);
  EXPECT_EQ(update_result.files_read, 0);
  EXPECT_EQ(update_result.files_kept, 3);
  // Only the two runs are compared with each other. A fixed limit in seconds would depend on the
  // machine the test runs on.
  EXPECT_LT(update, first);
}

}  // namespace
}  // namespace phonaria
