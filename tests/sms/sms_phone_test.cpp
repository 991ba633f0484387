// The page's phone work over the real serial path against the simulated phone (image
// test-sms): storage reads, the "\SMS" folder, marking read and deleting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/main_frame.h"
#include "pages/sms/sms_cell.h"
#include "pages/sms/sms_tasks.h"
#include "pages/sms/sms_view.h"
#include "phone/phone_link.h"
#include "sim/embedded.h"
#include "tests/support/sim_image.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// Keeps the list's own order, so comparing the result also checks the sorting.
std::vector<int> Indexes(const SmsList& list) {
  std::vector<int> out;
  for (const SmsMessage& m : list.messages()) out.push_back(m.index);
  return out;
}

// The reference points into the list, so the list must outlive it; do not pass a temporary whose
// message is used later. Throwing makes a missing index fail the test with its number instead of
// following a null pointer.
const SmsMessage& At(const SmsList& list, int index) {
  const SmsMessage* message = list.Find(index);
  if (!message) throw std::runtime_error("no message " + std::to_string(index));
  return *message;
}

// The tests change the phone's files and storage, so each one works on its own copy of the image.
class SmsPhoneTest : public test::PhoneOnImageCopyTest {
 protected:
  // Only the copy is made here. The phone is started by the test itself, which may first remove
  // files from the image or choose faults.
  void SetUp() override {
    ASSERT_TRUE(UseImageCopy("sms-phone", "test-sms"));
  }

  void Start(std::vector<std::string> faults = {}) {
    phonesim::Options options;
    options.faults = std::move(faults);
    ASSERT_TRUE(StartPhoneOnCopy(options));
  }

  // Reads over the link and then sorts by time ascending, so index comparisons do not depend on
  // the order in which the phone answers.
  SmsList Read(bool phone_memory) {
    SmsList list = ReadStorage(link_, phone_memory);
    list.Sort(kColumnTime, true);
    return list;
  }

  MainFrame frame_;  // takes the status texts
};

TEST_F(SmsPhoneTest, PhoneMemoryWithLinkedPartsSoundAndReport) {
  Start();
  const SmsList list = Read(true);
  EXPECT_EQ(frame_.StatusText(), "共8/100条短消息");
  EXPECT_EQ(list.source, SmsSource::kPhoneStorage);
  EXPECT_EQ(list.caption, "短消息: 手机");
  EXPECT_EQ(list.phone_total, 100);
  EXPECT_EQ(Indexes(list), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The counts add up to the eight messages listed.
  EXPECT_EQ(list.status_counts(), (std::array<int, 6>{0, 2, 1, 3, 1, 1}));
  EXPECT_EQ(At(list, 8).status, SmsStatus::UnreadStatusReport);
  // Linked parts stay separate rows, each with its own part marker, rather than being joined into
  // one message.
  EXPECT_TRUE(MessageCellHtml(At(list, 3)).starts_with("<sup>1/2</sup>This is a long message"));
  EXPECT_TRUE(MessageCellHtml(At(list, 4)).starts_with("<sup>2/2</sup>"));
  EXPECT_EQ(MessageCellHtml(At(list, 5)), "Happy<img src='/res/bitmap/ems-sound.png' border=0> birthday!");
  // The sent message (reference 17, no time of its own) shows its report's time.
  EXPECT_EQ(FormatDateTime(At(list, 6).time), "09-09-28 14:06:00");
}

TEST_F(SmsPhoneTest, HostileTextsNumbersAndHeadersStayText) {
  Start();
  const SmsList list = Read(false);
  ASSERT_EQ(list.size(), 3u);
  // The whole page is rendered, because a number or text that escaped its cell would show only in
  // the surrounding markup.
  const std::string html = SmsPageHtml(list, {}, kColumnTime, true, nullptr);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  EXPECT_NE(html.find("<td nowrap>&lt;b&gt;x&lt;/b&gt;&amp;</td>"), std::string::npos);
  EXPECT_NE(html.find("&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;amp;"), std::string::npos);
  const std::string note = "<img src='/res/bitmap/ems-sound.png' border=0>";
  // The two sounds sit after characters 2 and 8 and cut "<img src=x" into pieces. Each piece is
  // escaped by itself, so the icons' real tags cannot join with the text around them into a tag.
  EXPECT_EQ(MessageCellHtml(At(list, 2)), "&lt;i" + note + "mg src" + note + "=x onerror=alert(1)&gt;<br>第二行");
  EXPECT_EQ(MessageCellHtml(At(list, 3)),
            "a&lt;b&gt;c<img src='/res/bitmap/ems-picture.png' border=0><img src='/res/bitmap/ems-object.png' border=0>"
            "<img src='/res/bitmap/ems-object.png' border=0>");
  // One table, each row closed.
  EXPECT_EQ(html.find("<table border=\"0\" width=\"100%\" cellspacing=\"1\""),
            html.rfind("<table border=\"0\" width=\"100%\" cellspacing=\"1\""));
}

TEST_F(SmsPhoneTest, MarkReadAndDeleteChangeTheStorage) {
  Start();
  // ReadMessage takes only an index, so the storage it refers to has to be selected first.
  ASSERT_TRUE(SelectListStorage(link_, true));
  ASSERT_TRUE(link_.ReadMessage(2));
  SmsList list = Read(true);
  EXPECT_EQ(At(list, 2).status, SmsStatus::Read);
  ASSERT_TRUE(DeleteOne(link_, list, 2));
  EXPECT_EQ(frame_.StatusText(), "删除短消息成功");
  // The slot is already empty, so deleting it again must fail and replace the success text in the
  // status bar.
  EXPECT_FALSE(DeleteOne(link_, list, 2));
  EXPECT_EQ(frame_.StatusText(), "删除短消息失败");
  // Deleting leaves a gap; the other messages keep their indexes.
  EXPECT_EQ(Indexes(Read(true)), (std::vector<int>{1, 3, 4, 5, 6, 7, 8}));
}

TEST_F(SmsPhoneTest, DeleteEveryKeepsWhatFailed) {
  // The simulated phone answers the deletion of index 2 with an error, while the others go
  // through.
  Start({"error:+CMGD=2"});
  const SmsList sim = Read(false);
  const std::vector<std::size_t> deleted = DeleteEvery(link_, sim);
  // These are zero-based positions in the list, not phone indexes. With indexes 1, 2 and 3,
  // positions 0 and 2 are gone and index 2 remains.
  EXPECT_EQ(deleted, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(Indexes(Read(false)), std::vector<int>{2});
  // With the fault removed, the same call clears the message left behind.
  phone_->ClearFaults();
  ASSERT_EQ(DeleteEvery(link_, Read(false)).size(), 1u);
  const SmsList empty = Read(false);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.source, SmsSource::kPhoneStorage);
  // An empty storage still reports its capacity.
  EXPECT_EQ(empty.phone_total, 30);
  EXPECT_EQ(frame_.StatusText(), "没有短消息");
}

TEST_F(SmsPhoneTest, SmsFolderReadsBothLayoutsAndSkipsEmptyFiles) {
  Start();
  SmsList list = ReadSmsFolder(link_);
  EXPECT_EQ(frame_.StatusText(), "共2条短消息");
  EXPECT_EQ(list.source, SmsSource::kPhoneSmsFolder);
  ASSERT_EQ(list.size(), 2u);
  std::vector<std::string> rows;
  for (const SmsMessage& m : list.messages())
    rows.push_back(std::to_string(m.index) + " " + m.name + " " + SmsStatusName(m.status) + " " + MessageCellHtml(m));
  // The order in which the folder is read is not assumed. Skipping two characters drops a
  // one-digit index and its space, so rows sort by file name; this works only for indexes below
  // 10.
  std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) { return a.substr(2) < b.substr(2); });
  EXPECT_TRUE(rows[0].ends_with("a.smi 已读 Saved in layout 0")) << rows[0];
  EXPECT_TRUE(rows[1].ends_with("b.smo 已发 Sent in layout 1")) << rows[1];
  ASSERT_TRUE(DeleteOne(link_, list, list.messages()[0].index));
  // Reading the folder again proves that the file is gone from the phone and not just from the
  // list.
  EXPECT_EQ(ReadSmsFolder(link_).size(), 1u);
}

// The demo phone keeps its saved messages as the phone writes them, so the page shows their
// texts and statuses rather than a marker.
TEST_F(SmsPhoneTest, DemoPhoneSmsFolderHoldsMessageFiles) {
  // SetUp has already copied the other image, so that copy is removed before dir_ is set up anew.
  fs::remove_all(dir_);
  ASSERT_TRUE(UseImageCopy("sms-phone-demo", "demo-s55"));
  Start();
  SmsList list = ReadSmsFolder(link_);
  EXPECT_EQ(frame_.StatusText(), "共2条短消息");
  std::vector<std::string> rows;
  for (const SmsMessage& m : list.messages())
    rows.push_back(m.name + " " + SmsStatusName(m.status) + " " + MessageCellHtml(m));
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"00000001.smi 已读 Saved message", "00000002.smo 已发 Sent and saved"}));
}

TEST_F(SmsPhoneTest, MissingSmsFolder) {
  // The folder must go before the phone starts, so that the phone never offers it.
  fs::remove_all(dir_ / "image/files/SMS");
  Start();
  EXPECT_TRUE(ReadSmsFolder(link_).empty());
  // A folder that cannot be opened has its own text, different from the one for an empty storage.
  EXPECT_EQ(frame_.StatusText(), "打开手机SMS目录失败");
}

}  // namespace
}  // namespace phonaria
