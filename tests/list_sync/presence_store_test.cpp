// The local files of the shared presence store, with the contact store and the calendar store
// alike: what each store's own tests covered for only one of them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/settings/settings.h"
#include "app/util/files.h"
#include "pages/contacts/contact_store.h"
#include "pages/vcalendar/calendar_store.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// What a test needs to know of each store: its folder, its file names and a record of it.
template <typename Store>
struct Side;

template <>
struct Side<ContactStore> {
  static constexpr const char* kFolder = "Card";
  static constexpr const char* kExtension = ".pb";
  // Only the text varies, so a longer text makes a larger file, which the failed-write test relies
  // on.
  static ContactRecord Make(std::string text) {
    ContactRecord record;
    record.kind = kContactPhonebook;
    record.name = std::move(text);
    record.homePhone = "5551234";
    return record;
  }
};

template <>
struct Side<CalendarStore> {
  static constexpr const char* kFolder = "Calendar";
  static constexpr const char* kExtension = ".vcs";
  static CalendarEntry Make(std::string text) {
    // Parsing a complete event supplies the category and both times; only the description is then
    // replaced.
    CalendarEntry entry = CalendarEntry::Parse(
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:MEETING\r\nDTSTART:20090928T103000Z\r\n"
        "DTEND:20090928T113000Z\r\nDESCRIPTION:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    entry.description = std::move(text);
    return entry;
  }
};

// The system folder is shared by the whole process, so each test saves it, points it at a folder
// of its own and puts it back. The process id in the folder's name keeps parallel runs apart.
template <typename Store>
class PresenceStoreFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SystemFolder();
    root_ = fs::temp_directory_path() / ("phonaria-presence-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    SetSystemFolder(root_.string() + "/");
  }
  void TearDown() override {
    SetSystemFolder(saved_);
    fs::remove_all(root_);
  }
  fs::path Folder() const { return root_ / Side<Store>::kFolder; }
  std::string Name(int number) const { return std::to_string(number) + Side<Store>::kExtension; }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    // The iterator throws when the folder is missing, so this is for use after a store has written
    // there.
    for (const auto& entry : fs::directory_iterator(Folder())) names.insert(entry.path().filename().string());
    return names;
  }

  std::string saved_;
  fs::path root_;
};

using Stores = ::testing::Types<ContactStore, CalendarStore>;
// Each test below runs once per store. The fixture's base depends on the type, which is why its
// members are reached through this->.
TYPED_TEST_SUITE(PresenceStoreFiles, Stores);

TYPED_TEST(PresenceStoreFiles, EmptyFilesAreSkippedAndUnreadableOnesStayAsInvalidRecords) {
  fs::create_directories(this->Folder());
  // The unnamed stream is closed at once and leaves an empty file.
  std::ofstream(this->Folder() / this->Name(5));
  std::ofstream(this->Folder() / this->Name(6)) << "not a record";
  TypeParam store;
  store.LoadLocal();
  ASSERT_EQ(store.size(), 1u);
  EXPECT_FALSE(store[0].valid);
  EXPECT_EQ(store[0].presence, InLocal);
  EXPECT_EQ(store[0].localFileName, this->Name(6));
}

TYPED_TEST(PresenceStoreFiles, AFileAlreadyGoneCountsAsRemovedAndTheRecordLeaves) {
  TypeParam store;
  store.LoadLocal();
  auto record = Side<TypeParam>::Make("gone");
  // Save() fills in localFileName, so the record is appended only afterwards, when it knows its
  // file.
  ASSERT_TRUE(store.Save(record, InLocal, nullptr));
  const std::string name = record.localFileName;
  store.Append(record);
  // This record has no file and must be the one that remains.
  store.Append(Side<TypeParam>::Make("held nowhere yet"));
  // The file is deleted behind the store's back.
  ASSERT_TRUE(fs::remove(this->Folder() / name));

  ASSERT_TRUE(store.Remove(0, InLocal, nullptr));
  ASSERT_EQ(store.size(), 1u);
  EXPECT_FALSE(store.Remove(5, InLocal, nullptr)) << "no such record";
  // The name is free again.
  auto next = Side<TypeParam>::Make("next");
  ASSERT_TRUE(store.Save(next, InLocal, nullptr));
  EXPECT_EQ(next.localFileName, name);
}

TYPED_TEST(PresenceStoreFiles, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  TypeParam store;
  store.LoadLocal();
  auto record = Side<TypeParam>::Make("Kept");
  ASSERT_TRUE(store.Save(record, InLocal, nullptr));
  const std::string path = (this->Folder() / record.localFileName).string();
  const std::optional<std::string> before = ReadFileCapped(path);
  ASSERT_TRUE(before);

  // A file-size limit makes the write fail part way, whoever runs the test.
  record = Side<TypeParam>::Make(std::string(before->size() + 64, 'x'));
  // Presence and file name aim the new record at the existing file, so Save() has to replace it.
  record.presence = InLocal;
  record.localFileName = fs::path(path).filename().string();
  rlimit saved_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  // The signal's default action would end the process; ignored, the write returns an error
  // instead.
  auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved_limit;
  // The new text alone is 64 bytes longer than this limit. Only the soft limit is lowered, so it
  // can be raised again without privileges.
  small.rlim_cur = before->size();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is judged only after limit and handler are restored, so that the test framework's
  // own output is not cut short.
  const bool saved = store.Save(record, InLocal, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFileCapped(path), before);
  // One name in the folder means that no temporary file was left behind.
  EXPECT_EQ(this->Files(), (std::set<std::string>{record.localFileName}));
}

}  // namespace
}  // namespace phonaria
