// The contacts page's document and display order, as pure functions of the records.
#include "pages/vcard/vcard_view.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace phonaria {
namespace {

// Fields not passed in keep their defaults; a test that needs an e-mail or a link sets it on the
// returned record. presence is a set of bits, as in InLocal | OnPhone.
ContactRecord Card(std::string name, int presence, int vip = 0) {
  ContactRecord r;
  r.kind = kContactAddressBook;
  r.name = std::move(name);
  r.presence = presence;
  r.vip = vip;
  return r;
}

ContactRecord Entry(std::string name, std::string number, int presence, int vip = 0) {
  ContactRecord r = Card(std::move(name), presence, vip);
  r.kind = kContactPhonebook;
  r.homePhone = std::move(number);
  r.location = "SIM卡";
  return r;
}

// Sorts with the state's own column, direction and kind, because links in the page carry positions
// in this order; an order made from other settings would not match them.
std::string Html(const VCardPageState& state, const std::vector<ContactRecord>& records) {
  const std::vector<std::size_t> order = SortedOrder(records, state.sort_column, state.ascending, state.kind);
  return VCardPageHtml(state, records, order);
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(VCardView, OutsideTextsAreEscapedAndLinksKeepTheirPlace) {
  ContactRecord hostile = Card("<script>alert(1)</script>", OnPhone);
  hostile.email = "x\" onmouseover=\"alert(2)@example.com";
  hostile.url = "javascript:alert(3)";
  hostile.organisation = "<b>Evil & Co</b>";
  ContactRecord secure = Card("Secure", InLocal | OnPhone);
  secure.url = "HTTPS://example.com/a?b=1&c=2";
  ContactRecord plain = Card("Plain", InLocal);
  plain.url = "http://example.org";
  VCardPageState state;
  // Sets the eleven low bits so that the e-mail, link and organisation cells are drawn. Without
  // those cells the checks for absent raw text would pass for nothing.
  state.columns = 0x7FF;
  const std::string html = Html(state, {hostile, secure, plain});

  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_EQ(html.find("<b>Evil"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"mailto:x&quot; onmouseover=&quot;alert(2)@example.com\" target=_blank>"),
            std::string::npos);
  EXPECT_NE(html.find("<a href=\"http://javascript:alert(3)\" target=_blank>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"HTTPS://example.com/a?b=1&amp;c=2\" target=_blank>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"http://example.org\" target=_blank>"), std::string::npos);
  EXPECT_EQ(html.find("http://http"), std::string::npos);
  EXPECT_EQ(html.find("http://HTTPS"), std::string::npos);
  // Every attribute value is quoted: no outside text opens an attribute of its own.
  EXPECT_EQ(html.find("\" onmouseover"), std::string::npos);
  EXPECT_EQ(html.find("onmouseover=\""), std::string::npos);
}

TEST(VCardView, RowsCountsAndMarksFollowTheStore) {
  std::vector<ContactRecord> records = {
      Entry("Both", "1", InLocal | OnPhone), Entry("Phone", "2", OnPhone, 1), Entry("Local", "3", InLocal),
      Card("A card", InLocal),  // the other kind is neither counted nor shown
  };
  ContactRecord invalid = Entry("", "", InLocal);
  invalid.valid = false;
  records.push_back(invalid);
  VCardPageState state;
  state.kind = kContactPhonebook;
  state.sort_column = 4;  // by number: Both, Phone, Local, then the invalid one (empty)
  state.ascending = true;

  std::string html = Html(state, records);
  // The invalid record counts as well: with Both, Phone and Local it makes 4. Three of them are
  // local (Both, Local, the invalid one) and two are on the phone (Both, Phone).
  EXPECT_NE(html.find("<b>电话簿</b> 共4个<br>\n&nbsp;本地: 3<br>\n&nbsp;手机: 2<br>"), std::string::npos);
  EXPECT_EQ(Count(html, "class=diffrow"), 0u) << "not read yet";
  EXPECT_NE(html.find("[无效]"), std::string::npos);
  EXPECT_NE(html.find("全部删除"), std::string::npos);
  EXPECT_NE(html.find("存储位置"), std::string::npos);

  state.phone_read = true;
  html = Html(state, records);
  // Both is on the two sides and stays unmarked; the other three are on one side only.
  EXPECT_EQ(Count(html, "class=diffrow"), 3u);
  // Positions are those of the display order over both kinds (the card sorts first: no number).
  const std::vector<std::size_t> order = SortedOrder(records, 4, true, kContactPhonebook);
  // 1 is the index of "Phone" in records, the one record with vip set. Its link must carry the
  // place in the display order, not that index.
  std::size_t phone_position = std::find(order.begin(), order.end(), 1) - order.begin();
  const std::string mark = "/vcard/onvip=" + std::to_string(phone_position) + "\"><span class=pic-box-checked></span></a>";
  EXPECT_NE(html.find(mark), std::string::npos) << html;
}

TEST(VCardView, AnEmptyKindAndTheHelpAndTheColumns) {
  VCardPageState state;
  // The store holds a record, but not of the kind the page shows by default, so the page counts as
  // empty and offers no delete-all.
  std::string html = Html(state, {Entry("Entry", "1", InLocal)});
  EXPECT_NE(html.find("<font color=\"#808080\">没有通讯录</font>"), std::string::npos);
  EXPECT_EQ(html.find("全部删除"), std::string::npos);
  EXPECT_NE(html.find("/vcard/setting"), std::string::npos);

  state.columns = 0;
  html = Html(state, {Card("Card", InLocal)});
  EXPECT_EQ(Count(html, "<th"), 4u);
  state.columns = kDefaultColumns;
  html = Html(state, {Card("Card", InLocal)});
  EXPECT_EQ(Count(html, "<th"), 8u);

  state.help = true;
  state.card_folder = "/home/u/<Phonaria>/Card/";
  html = Html(state, {});
  EXPECT_NE(html.find("<a href=\"/card-folder/\" target=_blank>/home/u/&lt;Phonaria&gt;/Card/</a>"),
            std::string::npos);
  EXPECT_NE(html.find("<td>住宅地址 国家/地区</td>"), std::string::npos);
  EXPECT_NE(html.find("/vcard/help=0\">关闭帮助"), std::string::npos);
  // help is still set, so just the folder link changes, from a page opened in a new window to a
  // command.
  state.desktop = true;
  html = Html(state, {});
  EXPECT_NE(html.find("<a href=\"/vcard/folder\">/home/u/"), std::string::npos);
}

TEST(VCardView, TheOrderOfEachSortColumn) {
  const std::vector<ContactRecord> records = {
      Card("Zed", InLocal, 0), Card("Amy", OnPhone, 1), Card("Bob", InLocal | OnPhone, 0), Card("Amy", InLocal, 0),
      Card("张三", InLocal, 1), Card("李四", InLocal, 0),
  };
  // Each order lists indexes into records. Column 3 ascending gives the VIPs Amy (1) and 张三 (4),
  // then Amy (3), Bob (2), Zed (0) and 李四 (5); an unknown column, 99, sorts the same way. Column 1
  // descending puts the two records on the phone, 1 and 2, first and leaves both groups in store
  // order, so a descending sort must not be made by reversing the ascending list, which would give
  // 2, 1, 5, 4, 3, 0.
  struct Case {
    int column;
    bool ascending;
    std::vector<std::size_t> order;
  } cases[] = {
      // VIP first, then by name (Latin before Chinese, as in GBK); equal keys keep store order.
      {3, true, {1, 4, 3, 2, 0, 5}},
      {3, false, {5, 0, 2, 3, 4, 1}},
      {99, true, {1, 4, 3, 2, 0, 5}},
      {2, true, {3, 2, 0, 5, 1, 4}},
      {0, true, {1, 0, 2, 3, 4, 5}},
      {1, false, {1, 2, 0, 3, 4, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(SortedOrder(records, c.column, c.ascending, kContactAddressBook), c.order) << c.column;
}

}  // namespace
}  // namespace phonaria
