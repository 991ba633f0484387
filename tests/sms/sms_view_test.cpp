// The message list (counts, sort key chains, report times), its document and its menus.
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/sms/sms_menus.h"
#include "pages/sms/sms_view.h"
#include "tests/sms/sms_message_builder.h"

namespace phonaria {
namespace {

using testing::At;
using testing::Fields;
using testing::Ucs2Deliver;

bool Has(const std::string& html, const std::string& piece) { return html.find(piece) != std::string::npos; }

// Translates the positions in shown() into message indexes, so that expectations name messages by
// the index given to Fields and read in the order of the rows.
std::vector<int> ShownIndexes(const SmsList& list) {
  std::vector<int> out;
  for (std::size_t p : list.shown()) out.push_back(list.messages()[p].index);
  return out;
}

// Follows one list through marking and removal, checking the counts after each stage. The read
// message counts in slot 3 and the report in slot 5: marking index 1 moves its count from slot 1
// to slot 3, while the marked report leaves slot 5 at 1.
TEST(SmsList, CountsMarksAndRemovals) {
  SmsList list;
  list.Add(Fields(SmsStatus::Unread, 1, "1", "a"));
  list.Add(Fields(SmsStatus::UnreadStatusReport, 2, "1", "b", {}, 7));
  list.Add(Fields(SmsStatus::Read, 3, "1", "c", {}, 0, "x.smi"));
  EXPECT_EQ(list.status_counts(), (std::array<int, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_TRUE(list.any_name());
  EXPECT_TRUE(list.any_reference());
  // MarkRead takes a message's index, not its position: 1 and 2 change the messages at positions 0
  // and 1.
  list.MarkRead(1);
  list.MarkRead(2);
  EXPECT_EQ(list.messages()[0].status, SmsStatus::Read);
  EXPECT_EQ(list.messages()[1].status, SmsStatus::StatusReport);
  EXPECT_EQ(list.status_counts(), (std::array<int, 6>{0, 0, 0, 2, 0, 1}));
  // RemoveIndex matches the message's own index and returns how many went, so an index that no
  // message has gives 0 and changes nothing.
  EXPECT_EQ(list.RemoveIndex(9), 0u);
  EXPECT_EQ(list.RemoveIndex(3), 1u);
  // RemoveAt takes positions. With index 3 gone, position 0 is the message of index 1, which
  // leaves index 2 alone in the list.
  list.RemoveAt({0});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.messages()[0].index, 2);
  EXPECT_EQ(list.status_counts(), (std::array<int, 6>{0, 0, 0, 0, 0, 1}));
  // No Sort is called in this test, so shown() has to follow Add and the removals by itself. A
  // position kept from before would point past the one message left.
  EXPECT_EQ(ShownIndexes(list), std::vector<int>{2});
}

// Messages 1 and 5 differ only in their index, so no key can part them and they must keep the
// order of adding in each case. The others are chosen so that a tie in one column is settled by
// another.
TEST(SmsList, KeyChainsByColumnAndOrder) {
  SmsList list;
  list.Add(Fields(SmsStatus::Read, 1, "200", "", At(9, 9, 1), 5));
  list.Add(Fields(SmsStatus::Unread, 2, "100", "", {}, 5));
  list.Add(Fields(SmsStatus::Read, 3, "100", "", At(99, 1, 1), 1));
  list.Add(Fields(SmsStatus::Sent, 4, "100", "", At(9, 9, 1), 5));
  list.Add(Fields(SmsStatus::Read, 5, "200", "", At(9, 9, 1), 5));
  // In the first case message 2 has no time and leads; 1, 4 and 5 tie on time and reference, so
  // number 100 puts 4 before the two of 200; year 99 comes last. By status, 3 stands before 1 and
  // 5 although its time is later, so time is not what settles that tie first. No message has a
  // file name, and that column gives the same order as the number column.
  struct Case {
    int column;
    bool ascending;
    std::vector<int> order;
  } cases[] = {
      // time, reference, number, status; two-digit years compare as numbers, no time first.
      {kColumnTime, true, {2, 4, 1, 5, 3}},
      // descending: no time last, equal keys still in read order.
      {kColumnTime, false, {3, 1, 5, 4, 2}},
      {kColumnStatus, true, {2, 3, 1, 5, 4}},
      {kColumnNumber, true, {2, 4, 3, 1, 5}},
      {kColumnReference, true, {3, 2, 4, 1, 5}},
      {kColumnFileName, true, {2, 4, 3, 1, 5}},
  };
  // The same list is sorted again for each case, so a result must not depend on the order the case
  // before it left behind.
  for (const Case& c : cases) {
    list.Sort(c.column, c.ascending);
    EXPECT_EQ(ShownIndexes(list), c.order) << c.column << " " << c.ascending;
  }
}

// One report lends its time to one sent message. Of the sent messages, the first has a time
// already and keeps it, the second has reference 18 instead of 17, the third is the first untimed
// match and takes the time, and the fourth stays without one.
TEST(SmsList, SentMessageTakesItsReportsTime) {
  SmsList list;
  list.Add(Fields(SmsStatus::Sent, 1, "1", "timed", At(9, 1, 1), 17));
  list.Add(Fields(SmsStatus::Sent, 2, "1", "other", {}, 18));
  list.Add(Fields(SmsStatus::Sent, 3, "1", "mine", {}, 17));
  list.Add(Fields(SmsStatus::Sent, 4, "1", "second", {}, 17));
  list.Add(Fields(SmsStatus::StatusReport, 5, "1", "", At(9, 9, 28, 14, 6, 0), 17));
  list.Sort(kColumnTime, true);
  // Sort reorders shown() only, so messages() can still be checked in the order of adding.
  EXPECT_EQ(list.messages()[0].time, At(9, 1, 1));
  EXPECT_FALSE(list.messages()[1].time.IsSet());
  EXPECT_EQ(list.messages()[2].time, At(9, 9, 28, 14, 6, 0));
  EXPECT_FALSE(list.messages()[3].time.IsSet());
}

TEST(SmsView, SummaryTableAndHiddenReports) {
  SmsList list;
  list.source = SmsSource::kPhoneStorage;
  list.Add(Fields(SmsStatus::Unread, 1, "1", "new"));
  list.Add(Fields(SmsStatus::Unread, 2, "1", "new"));
  list.Add(Fields(SmsStatus::Sent, 3, "1", "sent", {}, 17));
  list.Add(Fields(SmsStatus::UnreadStatusReport, 4, "1", "report", At(9, 9, 28, 14, 6, 0), 17));
  list.caption = "短消息: 手机";
  list.Sort(kColumnTime, true);
  SmsViewOptions options;
  std::string html = SmsPageHtml(list, options, kColumnTime, true, nullptr);
  // The piece is matched as one run, which also shows that a status with no messages gets no line:
  // nothing stands between the unread and the sent count. The unread report counts under 状态, not
  // as a third unread message.
  EXPECT_TRUE(Has(html, "共4条短消息<br>\n&nbsp;未读: <b>2</b><br>\n&nbsp;已发: 1<br>\n&nbsp;状态: 1<br>\n"));
  EXPECT_TRUE(Has(html, "<a href=\"/sms/write=file\">保存</a>"));
  EXPECT_TRUE(Has(html, "<a href=\"/sms/delete=all\">全部删除</a>"));
  EXPECT_TRUE(Has(html, "<th width = \"110\" nowrap><a href=\"/sms/sortorder=0\">时间"));
  // The report's time shows in the sent row; bold content with the closed envelope for the unread.
  EXPECT_TRUE(Has(html, "已发</td><td nowrap>1</td><td nowrap>09-09-28 14:06:00</td><td><a href=\"/sms/id=3\">sent</a>"));
  EXPECT_TRUE(Has(html, "<span class=pic-envelope-closed></span>&nbsp;未读</td><td nowrap>1</td><td nowrap></td><td><a href=\"/sms/id=1\"><b>new</b></a>"));
  EXPECT_TRUE(Has(html, "<a href=\"/sms/id=4\"><b>report</b></a>"));
  EXPECT_TRUE(Has(html, "<hr><font color=\"#808080\">短消息: 手机</font>"));
  // Without reports the report row goes, but it is still counted.
  options.show_status_report = false;
  html = SmsPageHtml(list, options, kColumnTime, true, nullptr);
  EXPECT_FALSE(Has(html, "/sms/id=4"));
  EXPECT_TRUE(Has(html, "&nbsp;状态: 1<br>"));
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n') > 0, true);
}

// The odd class goes to the second row, and the envelope's class changes with it, so that the icon
// matches the row behind it.
TEST(SmsView, RowsAlternateAndEnvelopesFollowThem) {
  SmsList list;
  for (int i = 1; i <= 3; ++i) list.Add(Fields(SmsStatus::Read, i, "1", "r"));
  list.Sort(kColumnTime, true);
  const std::string html = SmsPageHtml(list, {}, kColumnTime, true, nullptr);
  const std::size_t first = html.find("<tr>\n<td nowrap><span class=pic-envelope-open></span>");
  const std::size_t second = html.find("<tr class=oddrow>\n<td nowrap><span class=pic-envelope-open-odd></span>");
  // The third row begins with the same text as the first, so the search starts one character
  // further on; otherwise it would find the first row again.
  const std::size_t third = html.find("<tr>\n<td nowrap><span class=pic-envelope-open></span>", first + 1);
  EXPECT_TRUE(first != std::string::npos && second != std::string::npos && third != std::string::npos);
  EXPECT_TRUE(first < second && second < third);
}

// Number, file name, caption and looked-up name each carry markup characters, as each comes from
// outside the program and must reach the page as text.
TEST(SmsView, OutsideTextsAreEscaped) {
  SmsList list;
  list.source = SmsSource::kLocalFiles;
  list.Add(Fields(SmsStatus::Read, 1, "<b>1</b>", "t", At(9, 1, 1), 3, "<x>.smi"));
  list.Add(Fields(SmsStatus::Read, 2, "555", "t"));
  list.caption = "短消息: /tmp/<i>&.sml";
  list.Sort(kColumnTime, true);
  SmsViewOptions options;
  options.show_file_name = options.show_id = options.show_file_time = true;
  // Knows one number only. For the other it returns nullopt, and the row then shows the number
  // itself, escaped.
  auto lookup = [](std::string_view number) -> std::optional<std::string> {
    if (number == "555") return "<i>张三</i>";
    return std::nullopt;
  };
  std::string html = SmsPageHtml(list, options, kColumnTime, true, lookup);
  EXPECT_TRUE(Has(html, "<td nowrap>&lt;b&gt;1&lt;/b&gt;</td>"));
  EXPECT_TRUE(Has(html, "<td nowrap>&lt;i&gt;张三&lt;/i&gt;</td>"));
  EXPECT_TRUE(Has(html, "<td nowrap>&lt;x&gt;.smi</td>"));
  EXPECT_TRUE(Has(html, "短消息: /tmp/&lt;i&gt;&amp;.sml</font>"));
  // No message here has index 3, so this cell can only be the reference of the first one.
  EXPECT_TRUE(Has(html, "<td>3</td>"));
  EXPECT_TRUE(Has(html, ">标识<"));
  EXPECT_TRUE(Has(html, ">文件时间<"));
  EXPECT_TRUE(Has(html, ">文件名<"));
  // Covers the whole page at once: the looked-up name and the caption both hold this tag, and
  // either one left unescaped would fail here.
  EXPECT_FALSE(Has(html, "<i>"));
  // The name lookup is a view option.
  options.show_name = false;
  EXPECT_TRUE(Has(SmsPageHtml(list, options, kColumnTime, true, lookup), "<td nowrap>555</td>"));
}

TEST(SmsView, EmptyHelpAndFolderViews) {
  SmsList list;
  std::string html = SmsPageHtml(list, {}, kColumnTime, true, nullptr);
  EXPECT_TRUE(Has(html, "<font color=\"#808080\">没有短消息</font>"));
  // With no messages there is nothing to save or delete, so both links are left out, while the
  // settings link stays.
  EXPECT_FALSE(Has(html, "write=file"));
  EXPECT_FALSE(Has(html, "delete=all"));
  EXPECT_TRUE(Has(html, "<a href=\"/sms/setting\">设置<img src='/res/bitmap/bullet.png' border=0></a>"));
  list.source = SmsSource::kHelpShown;
  html = SmsPageHtml(list, {}, kColumnTime, true, nullptr);
  EXPECT_TRUE(Has(html, "<b>功能：</b><br><br>"));
  EXPECT_TRUE(Has(html, "自动检查短消息只在窗口最小化时才工作。<br>"));
  // The list is still empty, but the help text takes the place of the notice about no messages.
  EXPECT_FALSE(Has(html, "没有短消息"));
  list.source = SmsSource::kPhoneSmsFolder;
  list.Add(Fields(SmsStatus::Read, 1, "1", "t", {}, 0, "a.smi"));
  SmsViewOptions options;
  options.show_file_time = true;
  html = SmsPageHtml(list, options, kColumnTime, true, nullptr);
  EXPECT_TRUE(Has(html, "<b><a href=\"/sms/read=smsfolder\">\\SMS</a></b><br><br>共1条短消息"));
  EXPECT_TRUE(Has(html, "<hr><a href=\"/explorer/create=\\Sms\">文件管理</a>"));
  // The option is on, yet this source leaves the file time column out; the local files source in
  // the test above shows it.
  EXPECT_FALSE(Has(html, ">文件时间<"));
}

std::vector<std::string> Labels(const std::vector<MenuItem>& menu) {
  std::vector<std::string> out;
  // An item without text is a separator, written "-" here so that its place in the menu is
  // compared too.
  for (const MenuItem& item : menu) out.push_back(item.text.empty() ? "-" : item.text);
  return out;
}

TEST(SmsMenus, MessageMenuByStatusAndSource) {
  using S = SmsSource;
  // Marking as read is offered only for unread messages and reports in phone storage. Reports get
  // neither reply nor forward, and an unread report from local files keeps the separator although
  // nothing stands above it.
  struct Case {
    int status;
    SmsSource source;
    std::vector<std::string> labels;
  } cases[] = {
      {SmsStatus::Unread, S::kPhoneStorage, {"答复", "转发", "标记为“已读”", "-", "删除"}},
      {SmsStatus::Unread, S::kPhoneSmsFolder, {"答复", "转发", "-", "删除"}},
      {SmsStatus::Read, S::kPhoneStorage, {"答复", "转发", "-", "删除"}},
      {SmsStatus::Unsent, S::kPhoneStorage, {"发送", "重新发送", "转发", "-", "删除"}},
      {SmsStatus::Unsent, S::kLocalFiles, {"发送", "转发", "-", "删除"}},
      {SmsStatus::Sent, S::kLocalFiles, {"再次发送", "转发", "-", "删除"}},
      {SmsStatus::UnreadStatusReport, S::kPhoneStorage, {"标记为“已读”", "-", "删除"}},
      {SmsStatus::UnreadStatusReport, S::kLocalFiles, {"-", "删除"}},
      {SmsStatus::StatusReport, S::kPhoneStorage, {"删除"}},
      {SmsStatus::Unknown, S::kPhoneStorage, {"删除"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Labels(MessageMenuItems(c.status, c.source)), c.labels) << c.status;
  // Labels alone do not tell the command: 发送 carries kSmsMenuSend for an unsent message in phone
  // storage, but kSmsMenuSendAgain for one in local files. Code that handles the menu must go by
  // id.
  const std::vector<MenuItem> storage_unsent = MessageMenuItems(SmsStatus::Unsent, S::kPhoneStorage);
  EXPECT_EQ(storage_unsent[0].id, kSmsMenuSend);
  EXPECT_EQ(storage_unsent[1].id, kSmsMenuSendAgain);
  EXPECT_EQ(MessageMenuItems(SmsStatus::Unsent, S::kLocalFiles)[0].id, kSmsMenuSendAgain);
}

// Fixes the order of the submenu as well as the defaults: only status reports and names are on in
// a fresh SmsViewOptions.
TEST(SmsMenus, ViewOptionsChecked) {
  SmsViewOptions options;
  const MenuItem menu = ViewOptionsMenu(options);
  ASSERT_EQ(menu.submenu.size(), 5u);
  std::vector<std::pair<int, bool>> items;
  for (const MenuItem& item : menu.submenu) items.emplace_back(item.id, item.checked);
  EXPECT_EQ(items, (std::vector<std::pair<int, bool>>{
                       {kSmsMenuShowId, false}, {kSmsMenuShowStatusReport, true}, {kSmsMenuShowFileName, false},
                       {kSmsMenuShowFileTime, false}, {kSmsMenuShowName, true}}));
}

}  // namespace
}  // namespace phonaria
