/*
 * Checks the text forms of contacts: the quoted UTF-8 encoding, vCard text through ToText and
 * Parse, and CSV through WriteContactsCsv and ReadContactsCsv. Address-book cards and phonebook
 * entries share one record type, and the kind decides which lines and columns are written and
 * which are read. Card supplies the sample that the exact-output tests and the round trips build
 * on, so a change to it changes their expected text. Several tests put separators, line breaks or
 * NULs into values to show that these cannot shift or cut the fields after them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/contact_record.h"
#include "formats/csv_contacts.h"
#include "formats/quoted_printable.h"

namespace phonaria {
namespace {

// The pieces come back without their line breaks, and empty text gives no lines. A tail without CR
// LF fails the test and is left out of the result.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    // EXPECT_NE lets the function go on, so the loop must be left here: npos + 2 wraps round to 1
    // and the scan would start over without end.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Work phone, fax and VIP are left unset so that the tests also see how empty fields are written.
// The organisation and city are Chinese and the rest is ASCII, which brings out both the plain and
// the quoted form.
ContactRecord Card() {
  ContactRecord r;
  r.kind = kContactAddressBook;
  r.name = "AB";
  r.organisation = "公司";
  r.homePhone = "010-1234";
  r.mobilePhone = "13912345678";
  r.street = "Main St 1";
  r.city = "北京";
  r.postcode = "100000";
  r.country = "CN";
  r.email = "a@b.cn";
  r.url = "http://x.cn/";
  return r;
}

TEST(QuotedUtf8Test, EncodesEveryByteAndDecodesTheRun) {
  EXPECT_EQ(EncodeQuotedUtf8("公司"), "=E5=85=AC=E5=8F=B8");
  EXPECT_EQ(EncodeQuotedUtf8("a公"), "=61=E5=85=AC");
  // Characters beyond the BMP are written as two three-byte surrogate forms.
  EXPECT_EQ(EncodeQuotedUtf8("𝄞"), "=ED=A0=B4=ED=B4=9E");
  // Decoding runs until the first thing that is not a complete =XX escape and keeps what it has:
  // "=41=4G=42" stops at the bad digit G and "=41 =42" at the space. Characters beyond the BMP are
  // accepted both as surrogate pairs and as ordinary four-byte UTF-8.
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"=E5=85=AC", "公"},        {"=e5=85=ac;rest", "公"},
               {"=E5=85=AC=E5", "公"},     // a cut-off sequence ends the text
               {"=ED=A0=B4=ED=B4=9E", "𝄞"}, {"=F0=9D=84=9E", "𝄞"},
               {"=41=4G=42", "A"},          {"=41 =42", "A"}};
  // The marker text makes a missing result print as such, distinct from an empty string.
  for (auto c : cases) EXPECT_EQ(DecodeQuotedUtf8(c.in).value_or("<null>"), c.out) << c.in;
  // Text that does not begin with an escape gives no value at all, not an empty one.
  EXPECT_FALSE(DecodeQuotedUtf8("E5=85").has_value());
}

TEST(ContactTextTest, WritesTheAddressBookLines) {
  // The phone lines appear even when empty. The address keeps its seven places: two empty ones,
  // street, city, an empty one, postcode and country.
  std::vector<std::string> expected = {
      "BEGIN:VCARD",
      "VERSION:1.0",
      "FN:AB",
      "N:AB",
      // The city alone is Chinese: all four parts are quoted.
      "ADR;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;=4D=61=69=6E=20=53=74=20=31;=E5=8C=97=E4=BA=AC;;"
      "=31=30=30=30=30=30;=43=4E",
      "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=85=AC=E5=8F=B8",
      "TEL;HOME:010-1234",
      "TEL;WORK:",
      "TEL;CELL:13912345678",
      "TEL;FAX:",
      "EMAIL;INTERNET:a@b.cn",
      "URL:http://x.cn/",
      "END:VCARD"};
  EXPECT_EQ(Lines(Card().ToText()), expected);

  ContactRecord plain;
  plain.name = "Li";
  plain.vip = 1;
  plain.street = "S";
  auto lines = Lines(plain.ToText());
  // The VIP line exists just for VIP contacts and comes right after VERSION. It pushes FN and N
  // down by one, which is why the address is looked up at index 5.
  EXPECT_EQ(lines[2], "CATEGORIES:VIP");
  EXPECT_EQ(lines[5], "ADR:;;S;;;;");
}

TEST(ContactTextTest, WritesPhonebookEntries) {
  ContactRecord entry;
  entry.kind = kContactPhonebook;
  entry.name = "王";
  entry.homePhone = "13912345678";
  entry.location = "SIM卡";
  // A phonebook entry has a shorter layout, without VERSION, N or address lines, and its number
  // goes out under TEL;HOME.
  std::string text = entry.ToText();
  // The location is written in GBK: 卡 is BF A8.
  EXPECT_EQ(text, "BEGIN:VCARD\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B\r\n"
                  "TEL;HOME:13912345678\r\nSTORE;LOCATION:SIM\xBF\xA8\r\nEND:VCARD\r\n");
  ContactRecord back = ContactRecord::Parse(text, kContactPhonebook);
  EXPECT_TRUE(back.valid);
  EXPECT_EQ(back.name, "王");
  EXPECT_EQ(back.homePhone, "13912345678");
  EXPECT_EQ(back.location, "SIM卡");
  // A location of SIM卡 has to count as being on the SIM after the trip through GBK.
  EXPECT_TRUE(back.IsOnSim());
}

TEST(ContactTextTest, RoundTripsBothKinds) {
  std::vector<ContactRecord> records;
  records.push_back(Card());
  ContactRecord ascii;
  ascii.name = "Wang, Li";  // an ASCII name with ", " stays whole
  ascii.vip = 1;
  ascii.workPhone = "+86 10 1234";
  ascii.fax = "5678";
  // Street and country are set with city and postcode empty between them, so the empty places must
  // hold their position for the country to come back in its own field.
  ascii.street = "x";
  ascii.country = "y";
  records.push_back(ascii);
  ContactRecord tricky;
  tricky.name = "张三";
  // An unquoted semicolon would be read as the end of the street and move every later address
  // part.
  tricky.street = "Road; 2";  // ";" forces the quoted address form
  tricky.city = "A";
  tricky.organisation = "Ostrich & Co";
  records.push_back(tricky);
  ContactRecord phone;
  phone.kind = kContactPhonebook;
  phone.name = "李四 𝄞";
  phone.homePhone = "10086";
  phone.location = "手机";
  // The short phonebook form must carry the VIP mark as well.
  phone.vip = 1;
  records.push_back(phone);
  for (const ContactRecord& r : records) {
    // The kind is passed in from the original record, as Parse takes it from the caller.
    ContactRecord back = ContactRecord::Parse(r.ToText(), r.kind);
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.homePhone, r.homePhone);
    EXPECT_EQ(back.workPhone, r.workPhone);
    EXPECT_EQ(back.mobilePhone, r.mobilePhone);
    EXPECT_EQ(back.fax, r.fax);
    EXPECT_EQ(back.vip, r.vip);
    EXPECT_EQ(back.street, r.street);
    EXPECT_EQ(back.postcode, r.postcode);
    EXPECT_EQ(back.city, r.city);
    EXPECT_EQ(back.country, r.country);
    EXPECT_EQ(back.organisation, r.organisation);
    EXPECT_EQ(back.email, r.email);
    EXPECT_EQ(back.url, r.url);
    EXPECT_EQ(back.location, r.location);
    EXPECT_EQ(back.kind, r.kind);
  }
}

TEST(ContactTextTest, ReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    // Selects, by the names compared in the loop below, which member of the parsed record is
    // checked against value.
    const char* field;
    const char* value;
  };
  std::string b = "BEGIN:VCARD\r\n";
  std::string e = "END:VCARD\r\n";
  // The name comes from FN and falls back to the part of N before the first semicolon, so
  // "N:Li;Wang" gives Li; a NOTE line before N switches that fallback off. CATEGORIES must be VIP
  // and nothing more, in either case. A NUL ends the text, so an END line behind it is not seen
  // and the record is invalid, and an invalid record keeps no fields.
  std::vector<Case> cases = {
      {"VoiceParameterIsNotHome", b + "TEL;HOME;VOICE:123\r\n" + e, "home", ""},
      {"CaseIgnoredInNames", b + "tel;home:123\r\n" + e, "home", "123"},
      {"NoteHidesN", b + "NOTE:x\r\nN:Li\r\nFN:Wang\r\n" + e, "name", "Wang"},
      {"NoteHidesNWithoutFn", b + "NOTE:x\r\nN:Li\r\n" + e, "name", ""},
      {"NFallback", b + "FN:\r\nN:Li;Wang\r\n" + e, "name", "Li"},
      {"VipLower", b + "CATEGORIES:vip\r\n" + e, "vip", "1"},
      {"VipWithMore", b + "CATEGORIES:VIP;BUSINESS\r\n" + e, "vip", "0"},
      {"OtherCharsetIgnored", b + "FN;CHARSET=GBK:x\r\n" + e, "name", ""},
      {"QuotedNeedsEquals", b + "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:AB\r\n" + e, "name", ""},
      {"QuotedCaseIgnored", b + "FN;charset=utf-8;encoding=quoted-printable:=41\r\n" + e, "name", "A"},
      {"AddressParts", b + "ADR:;;Street;City;;12345;Land\r\n" + e, "city", "City"},
      {"AddressMissingPart", b + "ADR:;;Street\r\n" + e, "postcode", ""},
      {"GbkPlainValue", b + "TEL;HOME:\xD2\xBB\xB6\xFE\r\n" + e, "home", "一二"},  // 一二 in GBK
      {"LfOnlyLines", "BEGIN:VCARD\nFN:Li\nTEL;HOME:1\nEND:VCARD\n", "home", "1"},
      {"LastLineWithoutBreak", b + "TEL;HOME:77\r\nEND:VCARD", "home", "77"},
      {"NulEndsText", b + std::string("FN:A\r\n\0", 7) + e, "valid", "0"},
      {"NoEnd", b + "FN:A\r\n", "valid", "0"},
      {"NoEndNoFields", b + "FN:A\r\n", "name", ""},
  };
  for (const Case& c : cases) {
    ContactRecord r = ContactRecord::Parse(c.text, kContactAddressBook);
    // Starts empty, so a new case with a field name missing from this list would pass whenever it
    // expects an empty value.
    std::string got;
    std::string field = c.field;
    if (field == "home") got = r.homePhone;
    if (field == "name") got = r.name;
    if (field == "vip") got = std::to_string(r.vip);
    if (field == "city") got = r.city;
    if (field == "postcode") got = r.postcode;
    if (field == "valid") got = r.valid ? "1" : "0";
    EXPECT_EQ(got, c.value) << c.name;
  }
}

TEST(ContactTextTest, LineBreaksInValuesCannotAddProperties) {
  ContactRecord r;
  r.name = "A\r\nTEL;HOME:666";
  r.homePhone = "1\r\nURL:evil";
  r.organisation = "O\nX";
  ContactRecord back = ContactRecord::Parse(r.ToText(), kContactAddressBook);
  EXPECT_EQ(back.name, r.name);  // quoted, so it survives whole
  // A phone number is written plain, so its CR and LF each turn into a space and the rest stays on
  // the same line.
  EXPECT_EQ(back.homePhone, "1  URL:evil");
  // Had the line break got through, this would hold "evil".
  EXPECT_EQ(back.url, "");
  EXPECT_EQ(back.organisation, "O\nX");
}

// A NUL would end the file for its reader: the record would read back invalid, all of it lost.
TEST(ContactTextTest, NulInValuesLeavesTheFileReadable) {
  for (int kind : {kContactAddressBook, kContactPhonebook}) {
    ContactRecord r;
    // Both kinds are tried because they write different sets of lines.
    r.kind = kind;
    r.name = std::string("Li\0Wang", 7);
    // The literal is split because "\03" would be read as one octal escape; joined, it has the
    // four bytes 1, 2, NUL and 3.
    r.homePhone = std::string("12\0" "3", 4);
    // A value made of nothing but a NUL must come back empty.
    r.city = std::string("\0", 1);
    r.location = std::string("S\0IM", 4);
    const ContactRecord back = ContactRecord::Parse(r.ToText(), kind);
    EXPECT_TRUE(back.valid) << kind;
    EXPECT_EQ(back.name, "LiWang") << kind;
    EXPECT_EQ(back.homePhone, "123") << kind;
    EXPECT_EQ(back.city, "") << kind;
    // An address-book card does not write its location, so just the phonebook entry gets it back.
    EXPECT_EQ(back.location, kind == kContactPhonebook ? "SIM" : "") << kind;
  }
}

TEST(CsvTest, ExportsRecordsOfTheKind) {
  ContactRecord a;
  a.kind = kContactPhonebook;
  // The spaces around the name must be gone in the exported row.
  a.name = " 张三 ";
  a.vip = 1;
  a.homePhone = "10086";
  ContactRecord b;
  b.kind = kContactPhonebook;
  b.name = "Li";
  ContactRecord card = Card();
  // The card stands between the two phonebook entries to show that records of the other kind are
  // skipped wherever they are, without leaving an empty row.
  std::vector<ContactRecord> records = {a, card, b};
  // The files are GBK; each line's text is given in the comment above its bytes.
  EXPECT_EQ(WriteContactsCsv(records, kContactPhonebook),
            // "姓","附注","住宅电话"
            "\"\xD0\xD5\",\"\xB8\xBD\xD7\xA2\",\"\xD7\xA1\xD5\xAC\xB5\xE7\xBB\xB0\"\r"
            // "张三","VIP","10086"
            "\"\xD5\xC5\xC8\xFD\",\"VIP\",\"10086\"\r"
            "\"Li\",,\r");
  EXPECT_EQ(WriteContactsCsv(records, kContactAddressBook),
            // "姓","附注","住宅电话","商务电话","移动电话","商务传真","住宅地址 街道",
            "\"\xD0\xD5\",\"\xB8\xBD\xD7\xA2\",\"\xD7\xA1\xD5\xAC\xB5\xE7\xBB\xB0\",\"\xC9\xCC\xCE\xF1\xB5\xE7\xBB\xB0\","
            "\"\xD2\xC6\xB6\xAF\xB5\xE7\xBB\xB0\",\"\xC9\xCC\xCE\xF1\xB4\xAB\xD5\xE6\",\"\xD7\xA1\xD5\xAC\xB5\xD8\xD6\xB7 \xBD\xD6\xB5\xC0\","
            // "住宅地址 邮政编码","住宅地址 市/县","住宅地址 国家/地区","单位","电子邮件",
            "\"\xD7\xA1\xD5\xAC\xB5\xD8\xD6\xB7 \xD3\xCA\xD5\xFE\xB1\xE0\xC2\xEB\",\"\xD7\xA1\xD5\xAC\xB5\xD8\xD6\xB7 \xCA\xD0/\xCF\xD8\","
            "\"\xD7\xA1\xD5\xAC\xB5\xD8\xD6\xB7 \xB9\xFA\xBC\xD2/\xB5\xD8\xC7\xF8\",\"\xB5\xA5\xCE\xBB\",\"\xB5\xE7\xD7\xD3\xD3\xCA\xBC\xFE\","
            // "Web 页"
            "\"Web \xD2\xB3\"\r"
            // "AB",,"010-1234",,"13912345678",,"Main St 1","100000","北京","CN","公司","a@b.cn","http://x.cn/"
            "\"AB\",,\"010-1234\",,\"13912345678\",,\"Main St 1\",\"100000\",\"\xB1\xB1\xBE\xA9\",\"CN\","
            "\"\xB9\xAB\xCB\xBE\",\"a@b.cn\",\"http://x.cn/\"\r");
  // An empty organisation gives two commas in a row at its place.
  card.organisation.clear();
  // The neighbouring country and e-mail are searched for together with the gap, since a dropped
  // column would leave a single comma.
  std::vector<ContactRecord> one = {card};
  EXPECT_NE(WriteContactsCsv(one, kContactAddressBook).find("\"CN\",,\"a@b.cn\""), std::string::npos);
}

TEST(CsvTest, ImportsAnyNameSetInAnyOrder) {
  // The header mixes stray spaces, other spellings of known names and one unknown column. The
  // first row has a quoted comma, which must not split the name, and a lower-case vip.
  std::string file =
      // 移动电话 , 姓名,Nickname,商务地址 城市,WEB 页,附注 in GBK
      "\xD2\xC6\xB6\xAF\xB5\xE7\xBB\xB0 , \xD0\xD5\xC3\xFB,Nickname,\xC9\xCC\xCE\xF1\xB5\xD8\xD6\xB7 \xB3\xC7\xCA\xD0,"
      "WEB \xD2\xB3,\xB8\xBD\xD7\xA2\r\n"
      "139, \"Wang, Li\" ,nick,Beijing,http://x,vip\r\n"
      "\r\n"
      "138,Zhao\r\n";
  CsvImport in = ReadContactsCsv(file, kContactAddressBook, "");
  // Six columns less the unknown Nickname. Its values are passed over, and the columns behind it
  // still reach their own fields.
  EXPECT_EQ(in.validFields, 5);
  EXPECT_EQ(in.invalidNames, (std::vector<std::string>{"Nickname"}));
  EXPECT_EQ(in.invalidList, "  Nickname\r\n");
  // The blank line between the two rows yields no record.
  ASSERT_EQ(in.records.size(), 2u);
  EXPECT_EQ(in.records[0].mobilePhone, "139");
  EXPECT_EQ(in.records[0].name, "Wang, Li");
  EXPECT_EQ(in.records[0].city, "Beijing");
  EXPECT_EQ(in.records[0].url, "http://x");
  EXPECT_EQ(in.records[0].vip, 1);
  // This row ends after two of six columns; the missing ones stay empty and the record is still
  // valid.
  EXPECT_EQ(in.records[1].name, "Zhao");
  EXPECT_EQ(in.records[1].vip, 0);
  EXPECT_TRUE(in.records[1].valid);
  EXPECT_EQ(in.records[1].kind, kContactAddressBook);
}

TEST(CsvTest, ImportEdgeCases) {
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "x" + std::to_string(i) + ",";
  CsvImport bad = ReadContactsCsv(twelve + "\r1\r", kContactAddressBook, "");
  EXPECT_EQ(bad.validFields, 0);
  EXPECT_EQ(bad.invalidNames.size(), 13u);  // the trailing comma gives an empty name
  // The list for display stops after nine names and adds an ellipsis, while invalidNames keeps all
  // 13.
  EXPECT_EQ(bad.invalidList,
            "  x0\r\n  x1\r\n  x2\r\n  x3\r\n  x4\r\n  x5\r\n  x6\r\n  x7\r\n  x8\r\n  ...\r\n");

  // LF-only files are one line: the header.
  CsvImport lf = ReadContactsCsv("Name,Mobile\n1,2\n", kContactAddressBook, "");
  // With no CR to end the header, the values 1 and 2 belong to it and no row is left.
  EXPECT_TRUE(lf.records.empty());

  // The phonebook takes fields 0 to 2 only, and the chosen location.
  // 姓名,私人电话,移动电话,用户群组 in GBK
  CsvImport pb = ReadContactsCsv("\xD0\xD5\xC3\xFB,\xCB\xBD\xC8\xCB\xB5\xE7\xBB\xB0,\xD2\xC6\xB6\xAF\xB5\xE7\xBB\xB0,"
                                 "\xD3\xC3\xBB\xA7\xC8\xBA\xD7\xE9\rA,1,2,VIP\r",
                                 kContactPhonebook, "SIM卡");
  ASSERT_EQ(pb.records.size(), 1u);
  EXPECT_EQ(pb.records[0].name, "A");
  EXPECT_EQ(pb.records[0].homePhone, "1");
  // The mobile column has a known name but lies outside the fields of a phonebook entry, so its
  // value 2 is dropped.
  EXPECT_EQ(pb.records[0].mobilePhone, "");
  // The user-group column counts as the note column, where VIP sets the mark.
  EXPECT_EQ(pb.records[0].vip, 1);
  // The location has no column of its own here; it comes from the third argument.
  EXPECT_EQ(pb.records[0].location, "SIM卡");
  EXPECT_NE(pb.records[0].ToText().find("STORE;LOCATION:SIM\xBF\xA8\r\n"), std::string::npos);

  // A UTF-8 file with a byte-order mark.
  CsvImport bom = ReadContactsCsv("\xEF\xBB\xBF姓名\r张\r", kContactAddressBook, "");
  // The mark has to be removed before the header is matched, otherwise it would stick to the first
  // column name and that column would be unknown.
  ASSERT_EQ(bom.records.size(), 1u);
  EXPECT_EQ(bom.records[0].name, "张");
}

TEST(CsvTest, ExportThenImportKeepsRecords) {
  ContactRecord tricky = Card();
  // The name holds both a quote and a comma. It is the first column, so a wrongly escaped quote
  // would move everything after it.
  tricky.name = "Say \"hi\", Li";
  tricky.street = "a\r\nb";
  std::vector<ContactRecord> records = {Card(), tricky};
  CsvImport in = ReadContactsCsv(WriteContactsCsv(records, kContactAddressBook),
                                 kContactAddressBook, "");
  // All the columns of an address-book export must be recognised again by the importer.
  EXPECT_EQ(in.validFields, 13);
  ASSERT_EQ(in.records.size(), 2u);
  const ContactRecord c = Card();
  EXPECT_EQ(in.records[0].name, c.name);
  EXPECT_EQ(in.records[0].homePhone, c.homePhone);
  EXPECT_EQ(in.records[0].city, c.city);
  EXPECT_EQ(in.records[0].organisation, c.organisation);
  EXPECT_EQ(in.records[0].url, c.url);
  // Quotes and line breaks inside values keep the columns in place.
  EXPECT_EQ(in.records[1].street, "a  b");
  EXPECT_EQ(in.records[1].homePhone, c.homePhone);
  // The URL is the last column, so it shows a shift caused anywhere in the row.
  EXPECT_EQ(in.records[1].url, c.url);
}

}  // namespace
}  // namespace phonaria
