// The calendar store: names, pairing, forgetting and its local files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/settings/settings.h"
#include "pages/vcalendar/calendar_store.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// Checks the calendar store against real files. The fixture points the system folder at a fresh
// temporary directory, and the tests put numbered .vcs files into its Calendar subfolder before
// LoadLocal reads them. One test follows loading, name allocation and a save; the other merges
// phone entries into the loaded ones and then drops the phone side. No phone takes part, so
// entries "from the phone" are built in memory.
class CalendarStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/calendar-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    saved_folder_ = SystemFolder();
    SetSystemFolder(dir_.string() + "/");
  }
  void TearDown() override {
    SetSystemFolder(saved_folder_);
    std::error_code error;
    // The error_code overload does not throw, so a failed cleanup cannot end the test run.
    fs::remove_all(dir_, error);
  }
  void WriteFile(const std::string& name, const std::string& text) {
    fs::create_directories(dir_ / "Calendar");
    std::ofstream(dir_ / "Calendar" / name, std::ios::binary) << text;
  }
  fs::path dir_;
  std::string saved_folder_;
};

constexpr const char* kMeeting =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:MEETING\r\nDTSTART:20090928T103000Z\r\n"
    "DTEND:20090928T113000Z\r\nDESCRIPTION:abc\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

TEST_F(CalendarStoreTest, LoadsInNumberOrderAndFillsTheFirstGap) {
  WriteFile("3.vcs", kMeeting);
  WriteFile("1.vcs", "not a calendar");
  WriteFile("note.txt", kMeeting);
  CalendarStore store;
  store.LoadLocal();
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store[0].localFileName, "1.vcs");
  EXPECT_FALSE(store[0].valid);
  EXPECT_EQ(store[1].description, "abc");
  // Locally 1 and 3 are taken, the unparsable 1.vcs included, so 2 is the first gap; no entry is
  // on the phone, so numbering there starts at 1.
  EXPECT_EQ(store.FreeName(InLocal), "2.vcs");
  EXPECT_EQ(store.FreeName(OnPhone), "1.vcs");

  CalendarEntry added = store[1];
  // Without presence and file name the copy counts as new, so Save has to allocate a name instead
  // of rewriting the file it was loaded from.
  added.presence = 0;
  added.localFileName.clear();
  ASSERT_TRUE(store.Save(added, InLocal, nullptr));
  EXPECT_EQ(added.localFileName, "2.vcs");
  std::ifstream in(dir_ / "Calendar" / "2.vcs", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), store[1].ToText());
  // Written through a temporary file that is renamed: nothing else is left in the folder.
  int files = 0;
  for (const auto& item : fs::directory_iterator(dir_ / "Calendar")) files += item.is_regular_file();
  EXPECT_EQ(files, 4);  // 1, 2, 3 and note.txt
}

TEST_F(CalendarStoreTest, PhoneEntriesPairOnlyWithIdenticalLocalOnesAndAreForgotten) {
  WriteFile("1.vcs", kMeeting);
  CalendarStore store;
  store.LoadLocal();
  CalendarEntry phone = CalendarEntry::Parse(kMeeting);
  phone.start.second = 5;  // differs only in its seconds
  phone.presence = OnPhone;
  phone.phoneId = "4.vcs";
  store.MergeFromPhone(phone);
  ASSERT_EQ(store.size(), 2u);
  phone.start.second = 0;
  phone.description = "ABC";  // letter case aside, the same
  phone.phoneId = "5.vcs";
  store.MergeFromPhone(phone);
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store[0].presence, InLocal | OnPhone);
  EXPECT_EQ(store[0].phoneId, "5.vcs");
  // The phone holds 4.vcs and 5.vcs, so the lowest number is still free.
  EXPECT_EQ(store.FreeName(OnPhone), "1.vcs");

  // The paired entry loses its phone bit and id but stays for its local half; the phone-only 4.vcs
  // entry has no side left and goes.
  store.ForgetPhone(OnPhone);
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0].presence, InLocal);
  EXPECT_TRUE(store[0].phoneId.empty());
  store.ForgetPhone(InLocal | OnPhone);
  EXPECT_EQ(store.size(), 0u);
}

}  // namespace
}  // namespace phonaria
