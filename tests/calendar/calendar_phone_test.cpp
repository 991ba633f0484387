// The calendar page's phone work over the real serial path, against the simulated phone on a
// pty: S55 keeps the entries as files of its calendar folder (OBEX), S35 as numbered objects
// (AT commands). The image is the small test image with an entry that never parses and one
// with a hostile description and a month 13 added.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/settings/settings.h"
#include "pages/vcalendar/calendar_sync.h"
#include "phone/phone_link.h"
#include "sim/embedded.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHostile =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:PHONE CALL\r\nDTSTART:20261399T990000Z\r\n"
    "DESCRIPTION:<script>alert(1)</script>\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class CalendarPhoneTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/calendar-phone-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    saved_folder_ = SystemFolder();
    SetSystemFolder(dir_.string() + "/data/");
    const char* source = std::getenv("PHONARIA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fs::copy(fs::path(source) / "sim/images/test-small", dir_ / "image", fs::copy_options::recursive);
    std::ofstream(dir_ / "image/files/telecom/cal/2.vcs", std::ios::binary) << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n";
    std::ofstream(dir_ / "image/files/telecom/cal/3.vcs", std::ios::binary) << kHostile;
    store_.LoadLocal();
  }

  bool ObjectModel() const { return std::string_view(GetParam()) == "S35"; }

  void StartPhone(const std::vector<std::string>& faults = {}) {
    phonesim::Options options;
    options.image_dir = (dir_ / "image").string();
    options.model = GetParam();
    options.faults = faults;
    std::string error;
    phone_ = phonesim::Phone::Start(options, &error);
    ASSERT_TRUE(phone_) << error;
    ASSERT_TRUE(link_.OpenDevice(phone_->device_path(), false, 115200, 0));
    ASSERT_TRUE(link_.ReadModel());
    EXPECT_EQ(link_.ExtensionDisabled != 0, ObjectModel());
    link_.SetTranscript([this](char what, std::span<const std::uint8_t> bytes) {
      std::lock_guard lock(mutex_);
      if (what == 'w') written_.append(bytes.begin(), bytes.end());
    });
    ASSERT_TRUE(OpenCalendarSide(link_));
  }

  void TearDown() override {
    link_.Close(true);
    link_.SetTranscript(nullptr);
    phone_.reset();
    SetSystemFolder(saved_folder_);
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  std::string Written() {
    std::lock_guard lock(mutex_);
    return written_;
  }

  bool Read() {
    store_.ForgetPhone(OnPhone);
    return ReadPhoneCalendar(store_, link_);
  }

  std::optional<std::size_t> Find(std::string_view description) const {
    for (std::size_t i = 0; i < store_.size(); ++i)
      if (store_[i].valid && store_[i].description == description) return i;
    return std::nullopt;
  }

  // The phone's copy of an entry, read back through the link.
  std::optional<CalendarEntry> PhoneCopy(const std::string& id) {
    if (ObjectModel()) {
      PhoneLink::CalendarSlot slot = link_.ReadCalendarSlot(std::stoi(id));
      if (slot.state != PhoneLink::CalendarSlot::State::kEntry) return std::nullopt;
      return CalendarEntry::Parse(slot.text);
    }
    std::optional<std::string> text = link_.ReadCalendarFile(id);
    if (!text) return std::nullopt;
    return CalendarEntry::Parse(*text);
  }

  std::string LocalText(const std::string& name) {
    std::ifstream in(dir_ / "data/Calendar" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  std::string saved_folder_;
  std::unique_ptr<phonesim::Phone> phone_;
  PhoneLink link_;
  CalendarStore store_;
  std::mutex mutex_;
  std::string written_;
};

TEST_P(CalendarPhoneTest, ReadGivesTheRowsAndKeepsUnreadableIdsTaken) {
  StartPhone();
  ASSERT_TRUE(Read());
  auto meeting = Find("Meeting");
  ASSERT_TRUE(meeting);
  EXPECT_EQ(store_[*meeting].phoneId, "1.vcs");
  EXPECT_EQ(store_[*meeting].presence, OnPhone);
  auto hostile = Find("<script>alert(1)</script>");
  ASSERT_TRUE(hostile);
  EXPECT_EQ(store_[*hostile].category, 3);
  EXPECT_EQ(store_[*hostile].start.month, 13);
  // Entry 2 never parses: it holds its id, so a new entry goes to 4.
  EXPECT_EQ(store_.FreeName(OnPhone), "4.vcs");
  if (ObjectModel()) {
    // The object that answers invalid is asked five times, then the next index is read.
    const std::string written = Written();
    std::size_t asked = 0;
    for (std::size_t at = written.find("^SBNR=VCS,2\r"); at != std::string::npos;
         at = written.find("^SBNR=VCS,2\r", at + 1))
      ++asked;
    EXPECT_EQ(asked, 5u);
    EXPECT_NE(written.find("^SBNR=VCS,3\r"), std::string::npos);
  }
}

TEST_P(CalendarPhoneTest, AFailedCountOrListingLeavesTheCalendarUnreadAndNothingIsWritten) {
  StartPhone({ObjectModel() ? "error:^SBNR=?" : "error:OBEX-GET"});
  EXPECT_FALSE(Read());
  // The page copies nothing to the phone while it was not read; the store's walk is never
  // started, so the phone's entries stay as they were.
  const std::string before = Written();
  EXPECT_EQ(before.find("^SBNW"), std::string::npos);
  EXPECT_EQ(store_.size(), 0u);
}

TEST_P(CalendarPhoneTest, AddEditAndAlarmUpdateTheLocalFileAndThePhoneCopy) {
  StartPhone();
  ASSERT_TRUE(Read());
  CalendarEntry added;
  added.description = "新日程";
  added.category = 1;
  added.start = {2027, 1, 0, 2, 9, 30, 0, 0};
  added.end = {2027, 1, 0, 2, 10, 0, 0, 0};
  ASSERT_TRUE(store_.Save(added, InLocal | OnPhone, &link_));
  EXPECT_EQ(added.phoneId, "4.vcs");
  EXPECT_EQ(added.localFileName, "1.vcs");
  const std::size_t index = store_.Append(added);
  std::optional<CalendarEntry> copy = PhoneCopy("4.vcs");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->description, "新日程");

  CalendarEntry& entry = store_.Edit(index);
  entry.alarm = 1;
  entry.repeat = 2;
  entry.weekdays = {0, 1, 0, 0, 0, 1, 0};
  ASSERT_TRUE(store_.Save(entry, entry.presence, &link_));
  EXPECT_NE(LocalText("1.vcs").find("RRULE:W1 MO FR\r\nDESCRIPTION"), std::string::npos);
  EXPECT_NE(LocalText("1.vcs").find("DALARM:20270102T093000Z"), std::string::npos);
  copy = PhoneCopy("4.vcs");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->alarm, 1);
  EXPECT_EQ(copy->weekdays, entry.weekdays);

  // Read again: the entry pairs with its phone copy.
  ASSERT_TRUE(Read());
  auto again = Find("新日程");
  ASSERT_TRUE(again);
  EXPECT_EQ(store_[*again].presence, InLocal | OnPhone);
  ASSERT_TRUE(store_.Remove(*again, OnPhone, &link_));
  EXPECT_FALSE(PhoneCopy("4.vcs"));
}

TEST_P(CalendarPhoneTest, AnEmptyCalendarReadsAsNoneOfNone) {
  for (const char* name : {"1.vcs", "2.vcs", "3.vcs"}) fs::remove(dir_ / "image/files/telecom/cal" / name);
  StartPhone();
  EXPECT_TRUE(Read());
  EXPECT_EQ(store_.size(), 0u);
}

TEST_P(CalendarPhoneTest, AnIdWithoutANumberNeverWritesObjectZero) {
  StartPhone();
  CalendarEntry entry;
  entry.presence = OnPhone;
  entry.phoneId = "x.vcs";
  const std::size_t index = store_.Append(entry);
  if (ObjectModel()) {
    EXPECT_FALSE(store_.Save(store_.Edit(index), OnPhone, &link_));
    EXPECT_FALSE(store_.Remove(index, OnPhone, &link_));
    EXPECT_EQ(Written().find("^SBNW"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, CalendarPhoneTest, ::testing::Values("S55", "S35"));

}  // namespace
}  // namespace phonaria
