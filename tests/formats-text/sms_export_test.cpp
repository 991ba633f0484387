// The short-message export: the exact XML list and CSV file of small inputs,
// and every tricky message read back intact by xmllint, Python's XML reader
// and Python's csv module.
#include "formats/sms_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/formats-text/export_readback.h"
#include "tests/formats-text/text_fixtures.h"

namespace phonaria {
namespace {

using testing_text::At;

// Message times are the phone's local times: the tests run in China's zone (UTC+8, no
// summer time) and put the zone back afterwards.
class SmsExportTest : public ::testing::Test {
 protected:
  // saved_ stays without a value when TZ was not set, so TearDown can tell that from an empty TZ
  // and remove the variable again. The text is copied because setenv may invalidate what getenv
  // returned.
  void SetUp() override {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// One received, unread message full of characters that need escaping, and one sent message without
// contact or service centre. The exact XML and CSV are both built from this pair.
std::vector<SmsExportRecord> SmallList() {
  SmsExportRecord in;
  in.number = "+8613912345678";
  // 18:30:05 in UTC+8 is 10:30:05 UTC, which gives the 1254133805000 milliseconds expected below.
  in.time = At(2009, 9, 28, 18, 30, 5);
  in.text = "你好, \"朋友\"\n<明天> & 见";
  in.read = false;
  in.contactName = "张三";
  in.serviceCentre = "+8613800100500";
  SmsExportRecord out;
  out.number = "10086";
  // One second after the epoch in this zone, so the date is 1000.
  out.time = At(1970, 1, 1, 8, 0, 1);
  out.text = "CXYE";
  out.sent = true;
  out.read = false;  // a sent message counts as read
  return {in, out};
}

// The line break in the body must be written as &#10;, since an XML reader turns a bare one inside
// an attribute into a blank. Missing values get a placeholder here: "null" for the service centre
// and "(Unknown)" for the contact.
TEST_F(SmsExportTest, WritesTheBackupXml) {
  EXPECT_EQ(WriteSmsBackupXml(SmallList()),
            "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n"
            "<smses count=\"2\">\n"
            "  <sms protocol=\"0\" address=\"+8613912345678\" date=\"1254133805000\" type=\"1\" "
            "subject=\"null\" body=\"你好, &quot;朋友&quot;&#10;&lt;明天&gt; &amp; 见\" toa=\"null\" "
            "sc_toa=\"null\" service_center=\"+8613800100500\" read=\"0\" status=\"-1\" locked=\"0\" "
            "date_sent=\"0\" readable_date=\"2009-09-28 18:30:05\" contact_name=\"张三\" />\n"
            "  <sms protocol=\"0\" address=\"10086\" date=\"1000\" type=\"2\" subject=\"null\" "
            "body=\"CXYE\" toa=\"null\" sc_toa=\"null\" service_center=\"null\" read=\"1\" "
            "status=\"-1\" locked=\"0\" date_sent=\"0\" readable_date=\"1970-01-01 08:00:01\" "
            "contact_name=\"(Unknown)\" />\n"
            "</smses>\n");
  // An empty list still gives the root element, with a count of 0.
  EXPECT_EQ(WriteSmsBackupXml({}),
            "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<smses count=\"0\">\n</smses>\n");
}

// Only the body needs quotes, for its comma, quotes and line break; inner quotes are doubled. Rows
// end with CRLF while the body keeps its own LF, and missing values stay empty, unlike in the XML.
TEST_F(SmsExportTest, WritesTheCsv) {
  EXPECT_EQ(WriteSmsCsv(SmallList()),
            "type,address,contact_name,date,readable_date,body,read,service_center\r\n"
            "1,+8613912345678,张三,1254133805000,2009-09-28 18:30:05,"
            "\"你好, \"\"朋友\"\"\n<明天> & 见\",0,+8613800100500\r\n"
            "2,10086,,1000,1970-01-01 08:00:01,CXYE,1,\r\n");
}

TEST_F(SmsExportTest, TrickyMessagesReadBackIntact) {
  struct Case {
    SmsExportRecord record;
    std::string text;  // the body as a reader must see it
  };
  // Built with a length, because a zero byte within a literal would end the string.
  const std::string nul(1, '\0');
  // The first record has neither time nor text. The last one holds what XML cannot carry: bell,
  // NUL and U+FFFF are dropped and the stray byte FF becomes U+FFFD, while the tab stays. The CSV
  // must show the same cleaned body.
  std::vector<Case> cases = {
      {{"", {}, "", false, true, "", ""}, ""},
      {{"10086", At(2012, 2, 29, 23, 59, 59), "a,b;c\\d\"e'f", true, true, "O'Neil, Jim", "+86138"},
       "a,b;c\\d\"e'f"},
      {{"+49 (0) 30", At(2000, 1, 1, 0, 0), "one\r\ntwo\nthree\rfour\n", false, false, "Zürich", ""},
       "one\r\ntwo\nthree\rfour\n"},
      {{"13800138000", At(2024, 7, 1, 12, 0), std::string(200, 'x') + "中文长信息😀🎉👍🏽 emoji", false,
        true, "欧阳修", "+8613800100500"},
       std::string(200, 'x') + "中文长信息😀🎉👍🏽 emoji"},
      {{"555", At(2024, 7, 1, 12, 0), "tab\there, bell\a, NUL" + nul + ", bad \xff byte, \xEF\xBF\xBF end",
        true, true, "", ""},
       "tab\there, bell, NUL, bad \xEF\xBF\xBD byte,  end"},
  };
  std::vector<SmsExportRecord> records;
  for (const Case& c : cases) records.push_back(c.record);

  const std::string xml = WriteSmsBackupXml(records);
  EXPECT_TRUE(test::XmllintAccepts(xml));
  const nlohmann::json list = test::ReadBack("xml", xml);
  ASSERT_TRUE(list.is_object());
  EXPECT_EQ(list["tag"], "smses");
  EXPECT_EQ(list["count"], std::to_string(cases.size()));
  // The sizes are asserted before the loop, which indexes messages and rows by the number of the
  // case.
  ASSERT_EQ(list["messages"].size(), cases.size());

  const nlohmann::json rows = test::ReadBack("csv", WriteSmsCsv(records));
  ASSERT_TRUE(rows.is_array());
  // One row more than there are messages, for the header; message i is therefore row i + 1.
  ASSERT_EQ(rows.size(), cases.size() + 1);
  EXPECT_EQ(rows[0], nlohmann::json::parse(R"(["type","address","contact_name","date",
      "readable_date","body","read","service_center"])"));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const SmsExportRecord& r = cases[i].record;
    SCOPED_TRACE("message " + std::to_string(i));
    // The expected date comes from the export's own helper, so this loop shows that both files
    // agree with it; the exact numbers are fixed by the two tests of SmallList.
    const std::string date = r.time.IsSet() ? std::to_string(SmsExportEpochMs(r.time)) : "";
    const std::string type = r.sent ? "2" : "1";
    // A sent message is written as read whatever its own flag says.
    const std::string read = r.sent || r.read ? "1" : "0";
    const std::string readable = SmsExportReadableDate(r.time);
    const nlohmann::json& m = list["messages"][i];
    EXPECT_EQ(m["address"], r.number);
    EXPECT_EQ(m["body"], cases[i].text);
    EXPECT_EQ(m["type"], type);
    EXPECT_EQ(m["read"], read);
    // A message without a time has the date 0 in the XML but an empty field in the CSV.
    EXPECT_EQ(m["date"], date.empty() ? "0" : date);
    EXPECT_EQ(m["readable_date"], readable);
    EXPECT_EQ(m["contact_name"], r.contactName.empty() ? "(Unknown)" : r.contactName);
    EXPECT_EQ(m["service_center"], r.serviceCentre.empty() ? "null" : r.serviceCentre);
    EXPECT_EQ(m["protocol"], "0");
    EXPECT_EQ(m["subject"], "null");

    const nlohmann::json& row = rows[i + 1];
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(row[0], type);
    EXPECT_EQ(row[1], r.number);
    EXPECT_EQ(row[2], r.contactName);
    EXPECT_EQ(row[3], date);
    EXPECT_EQ(row[4], readable);
    EXPECT_EQ(row[5], cases[i].text);
    EXPECT_EQ(row[6], read);
    EXPECT_EQ(row[7], r.serviceCentre);
  }
}

}  // namespace
}  // namespace phonaria
