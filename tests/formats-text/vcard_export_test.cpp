// The vCard 3.0 export: the exact text of small cards, the escaping and
// folding of content lines, and every tricky record read back intact by
// python3-vobject.
#include "formats/vcard_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/content_line.h"
#include "tests/formats-text/export_readback.h"
#include "tests/formats-text/text_fixtures.h"

namespace phonaria {
namespace {

using testing_text::Join;

// Address-book kind, whose numbers are exported with a type for each field.
ContactRecord Card(std::string name) {
  ContactRecord r;
  r.kind = kContactAddressBook;
  r.name = std::move(name);
  return r;
}

// Phonebook kind: its single number is stored in homePhone, and location names the store it came
// from.
ContactRecord Entry(std::string name, std::string number, std::string location) {
  ContactRecord r;
  r.kind = kContactPhonebook;
  r.name = std::move(name);
  r.homePhone = std::move(number);
  r.location = std::move(location);
  return r;
}

// Covers both record kinds and a record marked invalid, which must leave no trace in the output.
// The whole name goes into the first component of N, and the "; " in the organisation is escaped
// so that ORG stays one component. The phonebook number is exported as plain VOICE, not HOME,
// though it sits in homePhone, and its location becomes a category.
TEST(VCardExportTest, WritesCardsOfBothKinds) {
  ContactRecord card = Card("张三");
  card.homePhone = "010-1234";
  card.mobilePhone = "+8613912345678";
  card.fax = "010-5678";
  card.email = "zhang@example.cn";
  card.street = "长安街1号";
  card.city = "北京";
  card.postcode = "100000";
  card.country = "中国";
  card.organisation = "某公司; 研发部";
  card.url = "http://example.cn/a,b";
  card.vip = 1;
  ContactRecord sim = Entry("Li, Si", "10086", "SIM卡");
  ContactRecord broken = Card("");
  broken.valid = false;
  const std::vector<ContactRecord> records = {card, sim, broken};
  EXPECT_EQ(WriteVCards(records),
            Join({"BEGIN:VCARD", "VERSION:3.0", "FN:张三", "N:张三;;;;", "ORG:某公司\\; 研发部",
                  "TEL;TYPE=HOME,VOICE:010-1234", "TEL;TYPE=CELL,VOICE:+8613912345678",
                  "TEL;TYPE=FAX:010-5678", "EMAIL;TYPE=INTERNET:zhang@example.cn",
                  "ADR:;;长安街1号;北京;;100000;中国", "URL:http://example.cn/a\\,b",
                  "CATEGORIES:VIP", "END:VCARD",
                  "BEGIN:VCARD", "VERSION:3.0", "FN:Li\\, Si", "N:Li\\, Si;;;;",
                  "TEL;TYPE=VOICE:10086", "CATEGORIES:SIM卡", "END:VCARD"}));
}

// CR LF counts as one line break, so it gives a single \n, as do a lone LF and a lone CR. Tab is
// kept while other control characters vanish. Each invalid byte becomes its own U+FFFD, so FF FE
// gives two. The NUL is added through std::string because a plain literal would end there.
TEST(VCardExportTest, EscapesTextValues) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"a\\b,c;d", "a\\\\b\\,c\\;d"},
      {"one\r\ntwo\nthree\rfour", "one\\ntwo\\nthree\\nfour"},
      {"tab\tkept, bell\a and NUL" + std::string(1, '\0') + " gone", "tab\tkept\\, bell and NUL gone"},
      {"bad \xff\xfe byte", "bad \xEF\xBF\xBD\xEF\xBF\xBD byte"},
      {"中文😀", "中文😀"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeContentText(c.in), c.out) << c.in;
}

// The limit is in octets, not characters. In the FN case the ASCII part fills 74 octets, so a
// four-octet emoji would reach 78; the first line must stop at 74 rather than split it.
TEST(VCardExportTest, FoldsAt75OctetsWithoutCuttingCharacters) {
  const std::string ascii75(75, 'a');
  const std::string cases[] = {
      "",
      ascii75,
      ascii75 + "b",
      std::string(300, 'x'),
      "NOTE:" + std::string(73, 'a') + "中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文",
      "FN:" + std::string(71, 'a') + "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀",
  };
  for (const std::string& line : cases) {
    const std::string folded = FoldContentLine(line);
    ASSERT_TRUE(folded.ends_with("\r\n")) << line;
    std::string unfolded;
    std::size_t pos = 0;
    bool first = true;
    // Undoes the folding piece by piece. The ending was asserted above, so find always has a CR LF
    // to return here.
    while (pos < folded.size()) {
      const std::size_t end = folded.find("\r\n", pos);
      std::string piece = folded.substr(pos, end - pos);
      // Measured before the leading space is removed, since that space counts towards the limit.
      EXPECT_LE(piece.size(), kContentLineOctets) << line;
      if (!first) {
        ASSERT_TRUE(piece.starts_with(" ")) << line;
        piece.erase(0, 1);
        // A continuation of just a space would mean a break was made with nothing left to write.
        ASSERT_FALSE(piece.empty()) << line;
        // A piece never starts inside a character.
        EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0, 0x80) << line;
      }
      unfolded += piece;
      first = false;
      pos = end + 2;
    }
    EXPECT_EQ(unfolded, line);
    // The first CR LF is also the last one exactly when the line fits, so short lines must not be
    // folded and long ones must. An empty line gives CR LF alone, where both sides of the
    // subtraction are 0.
    EXPECT_EQ(folded.find("\r\n") == folded.size() - 2, line.size() <= kContentLineOctets) << line;
  }
}

// Writes all records into one text, lets a separate parser read it, and compares field by field.
// This catches escaping or folding that looks right but reads back differently.
TEST(VCardExportTest, TrickyRecordsReadBackIntact) {
  std::vector<ContactRecord> records;
  records.push_back(Card(""));  // nothing but an empty name
  ContactRecord marks = Card("O'Neil, \"Jim\"; \\the\\ 1st");
  marks.organisation = "A;B,C\\D";
  marks.street = "Line one\nLine two; back\\slash";
  marks.city = "Zürich";
  marks.country = "Schweiz, CH";
  marks.email = "a,b@example.com";
  marks.workPhone = "+41 44; 123";
  records.push_back(marks);
  // 60 letters followed by three- and four-octet characters push the fold into the multi-octet
  // part.
  ContactRecord longCjk = Card(std::string(60, 'a') + "欧阳修司马光诸葛亮上官婉儿" + "😀🎉👍🏽");
  longCjk.organisation = std::string(70, 'o') + "有限责任公司分公司研发中心";
  longCjk.street = "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀";
  longCjk.url = "http://example.com/" + std::string(100, 'p');
  records.push_back(longCjk);
  ContactRecord vipOnly = Card("VIP");
  vipOnly.vip = 1;
  vipOnly.postcode = "12345";  // an address of one part
  records.push_back(vipOnly);
  records.push_back(Entry("王五", "13800138000", "手机"));
  // A line break inside the name would end the content line if it were not escaped.
  ContactRecord vipSim = Entry("赵六;\n新", "*#06#", "SIM卡");
  vipSim.vip = 1;
  records.push_back(vipSim);
  records.push_back(Entry("", "", ""));

  const nlohmann::json cards = test::ReadBack("vcf", WriteVCards(records));
  ASSERT_TRUE(cards.is_array());
  // Checked before the loop, which pairs cards and records by position; the records with empty
  // names must give a card too.
  ASSERT_EQ(cards.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ContactRecord& r = records[i];
    const nlohmann::json& c = cards[i];
    SCOPED_TRACE("record " + std::to_string(i) + ": " + r.name);
    EXPECT_EQ(c["version"], "3.0");
    EXPECT_EQ(c["fn"], r.name);
    EXPECT_EQ(c["n"][0], r.name);
    // The expected lists are built in the order the exporter writes: home, work, mobile, fax, and
    // VIP ahead of the location.
    std::vector<std::vector<std::string>> tels;
    std::vector<std::string> categories;
    if (r.vip == 1) categories.push_back("VIP");
    if (r.kind == kContactAddressBook) {
      const std::pair<const char*, const std::string*> typed[] = {
          {"HOME,VOICE", &r.homePhone}, {"WORK,VOICE", &r.workPhone},
          {"CELL,VOICE", &r.mobilePhone}, {"FAX", &r.fax}};
      for (const auto& [type, number] : typed) {
        if (!number->empty()) tels.push_back({type, *number});
      }
      // An empty field gives no property at all, and "A;B,C\D" must come back as one unit, not
      // several.
      EXPECT_EQ(c["org"], r.organisation.empty() ? nlohmann::json::array()
                                                 : nlohmann::json::array({r.organisation}));
      EXPECT_EQ(c["email"], r.email.empty() ? nlohmann::json::array()
                                            : nlohmann::json::array({r.email}));
      EXPECT_EQ(c["url"], r.url.empty() ? nlohmann::json::array() : nlohmann::json::array({r.url}));
      // The address is left out when all four parts are empty. With just the postcode set it is
      // written, and the other parts read back as empty strings.
      if (r.street.empty() && r.city.empty() && r.postcode.empty() && r.country.empty()) {
        EXPECT_EQ(c["adr"], nlohmann::json::array());
      } else {
        EXPECT_EQ(c["adr"], nlohmann::json::array({r.street, r.city, r.postcode, r.country}));
      }
    } else {
      if (!r.homePhone.empty()) tels.push_back({"VOICE", r.homePhone});
      if (!r.location.empty()) categories.push_back(r.location);
    }
    EXPECT_EQ(c["tel"], nlohmann::json(tels));
    EXPECT_EQ(c["categories"], nlohmann::json(categories));
  }
}

}  // namespace
}  // namespace phonaria
