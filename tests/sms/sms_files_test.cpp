// The page's local files: lists saved and opened again, single message files, folders of
// them, and files that are not what they claim.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/sms_list_file.h"
#include "pages/sms/sms_cell.h"
#include "pages/sms/sms_files.h"
#include "tests/sms/sms_message_builder.h"
#include "tests/support/file_text.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;
using testing::At;
using testing::Fields;
using testing::Ucs2Deliver;

using test::ReadAll;

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// next call opens the file. Binary mode and a view with its own length keep zero bytes intact.
void WriteAll(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What a row shows of a message.
std::vector<std::string> Rows(const SmsList& list) {
  // Time and text go through the same formatting as the page, so two lists with equal rows look
  // alike to the user. Fields left out here, such as the reference, are not compared.
  std::vector<std::string> rows;
  for (const SmsMessage& m : list.messages())
    rows.push_back(std::to_string(m.index) + "|" + std::to_string(m.status) + "|" + m.number + "|" +
                   FormatDateTime(m.time) + "|" + MessageCellHtml(m) + "|" + m.name);
  return rows;
}

// Reads four bytes, lowest first. The caller must make sure that at + 3 lies inside the string.
std::uint32_t Word(const std::string& bytes, std::size_t at) {
  // The casts to an unsigned byte stop values above 0x7F from being sign-extended over the higher
  // bytes. The top byte is widened before its shift so that it cannot run into the sign bit of an
  // int.
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint8_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

// A message file of layout 0 holding `message`'s PDU.
std::string MessageFile(const SmsMessage& message) {
  // The explicit length is needed because the prefix contains zero bytes; read as a C string it
  // would end after two.
  std::string bytes("\x0B\x0B\x00\x00\x00\x00", 6);
  bytes.append(message.pdu.begin(), message.pdu.end());
  return bytes;
}

// Gives each test an empty directory of its own, so tests can count its entries and reuse file
// names.
class SmsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/sms-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed cleanup here instead of throwing out of
    // TearDown.
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  fs::path dir_;
};

TEST_F(SmsFilesTest, StorageListSavesAsVersion3AndOpensToTheSameRows) {
  SmsList list;
  list.source = SmsSource::kPhoneStorage;
  // The header marks this as part 1 of 2. The indexes 4 and 9 are deliberately not 1 and 2, so the
  // renumbering on opening shows.
  list.Add(Ucs2Deliver(u"你好<b>", {0x00, 0x03, 0x01, 0x02, 0x01}, SmsStatus::Unread, 4));
  list.Add(Ucs2Deliver(u"second", {}, SmsStatus::Read, 9));
  const std::string path = (dir_ / "list.sml").string();
  ASSERT_TRUE(SaveSmsList(path, list));
  const std::string bytes = ReadAll(path);
  // The checks below read up to byte 15, so a shorter file has to end the test here.
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(bytes.substr(0, 4), "FSML");
  EXPECT_EQ(Word(bytes, 4), kSmsListVersionPdu);
  EXPECT_EQ(Word(bytes, 8), 1u);
  EXPECT_EQ(Word(bytes, 12), 2u);
  OpenedSmsFile opened = OpenSmsFile(path);
  ASSERT_EQ(opened.result, OpenedSmsFile::Result::kOk);
  EXPECT_EQ(opened.announced, 2);
  EXPECT_EQ(opened.list.source, SmsSource::kLocalFiles);
  // Indexes are record positions in the file.
  SmsList expected;
  // Copies of the originals get the numbers that opening assigns, 4 becoming 1 and 9 becoming 2;
  // everything else in the rows must match unchanged.
  SmsMessage first = list.messages()[0], second = list.messages()[1];
  first.index = 1;
  second.index = 2;
  expected.Add(first);
  expected.Add(second);
  EXPECT_EQ(Rows(opened.list), Rows(expected));
}

TEST_F(SmsFilesTest, Version1ListSavesAsVersion1) {
  std::vector<SmsMessage> fields = {Fields(SmsStatus::Sent, 1, "10086", "text &amp; more", At(9, 9, 28, 14, 5, 0), 3)};
  // The file is built by the format writer rather than by SaveSmsList, so the version found after
  // saving again can only come from the opened list.
  const std::vector<std::uint8_t> file = WriteSmsListFile(fields, 1);
  const fs::path path = dir_ / "old.sml";
  WriteAll(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  OpenedSmsFile opened = OpenSmsFile(path.string());
  ASSERT_EQ(opened.result, OpenedSmsFile::Result::kOk);
  ASSERT_TRUE(SaveSmsList((dir_ / "again.sml").string(), opened.list));
  const std::string bytes = ReadAll(dir_ / "again.sml");
  EXPECT_EQ(Word(bytes, 4), kSmsListVersionFields);
  OpenedSmsFile again = OpenSmsFile((dir_ / "again.sml").string());
  ASSERT_EQ(again.result, OpenedSmsFile::Result::kOk);
  EXPECT_EQ(Rows(again.list), Rows(opened.list));
  // The stored text holds a literal "&amp;", which the cell escapes once more to "&amp;amp;". The
  // row ends in a bar because the name is empty.
  EXPECT_EQ(Rows(again.list)[0], "1|4|10086|09-09-28 14:05:00|text &amp;amp; more|");
}

TEST_F(SmsFilesTest, SavingReplacesTheWholeFile) {
  const fs::path path = dir_ / "list.sml";
  // The old content is much longer than the new list, so a save that only overwrote the beginning
  // would leave the size at 4096.
  WriteAll(path, std::string(4096, 'x'));
  SmsList list;
  list.Add(Fields(SmsStatus::Read, 1, "1", "a"));
  ASSERT_TRUE(SaveSmsList(path.string(), list));
  EXPECT_EQ(OpenSmsFile(path.string()).result, OpenedSmsFile::Result::kOk);
  EXPECT_LT(fs::file_size(path), 100u);
  // A target that cannot be replaced fails and leaves what is there; nothing is left beside it.
  fs::create_directories(dir_ / "taken.sml" / "inside");
  // The target is a directory with something in it, which a file cannot replace.
  EXPECT_FALSE(SaveSmsList((dir_ / "taken.sml").string(), list));
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.sml" / "inside"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
  // The two entries are list.sml and taken.sml; a third would be a temporary file left by the
  // failed save.
  EXPECT_EQ(entries, 2u);
}

TEST_F(SmsFilesTest, SingleMessageFileStartsAsSentAndTheContentDecides) {
  const fs::path path = dir_ / "in.smi";
  WriteAll(path, MessageFile(Ucs2Deliver(u"hi")));
  OpenedSmsFile opened = OpenSmsFile(path.string());
  ASSERT_EQ(opened.result, OpenedSmsFile::Result::kOk);
  ASSERT_EQ(opened.list.size(), 1u);
  // MessageFile writes a fixed prefix and the PDU but not the status given to Ucs2Deliver, so Read
  // has to be worked out on opening.
  EXPECT_EQ(opened.list.messages()[0].status, SmsStatus::Read);
  EXPECT_EQ(opened.list.messages()[0].index, 1);
  EXPECT_EQ(opened.list.messages()[0].name, "in.smi");
}

TEST_F(SmsFilesTest, UnknownTruncatedAndMissingFiles) {
  SmsList list;
  list.Add(Fields(SmsStatus::Read, 1, "1", "a"));
  list.Add(Fields(SmsStatus::Read, 2, "1", "b"));
  ASSERT_TRUE(SaveSmsList((dir_ / "whole.sml").string(), list));
  // A valid list of two messages serves as raw material: without its last three bytes the second
  // record is incomplete, and ten bytes end inside the third header word.
  const std::string whole = ReadAll(dir_ / "whole.sml");
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"junk.sml", "hello, world"},
      {"cut.sml", whole.substr(0, whole.size() - 3)},
      {"header.sml", whole.substr(0, 10)},
      {"version.sml", std::string("FSML\0\0\0\x07\0\0\0\0\0\0\0\0", 16)},
      {"short.smi", std::string("\x0B\x0B", 2)},
      {"empty.smi", ""},
  };
  for (const Case& c : cases) {
    WriteAll(dir_ / c.name, c.bytes);
    OpenedSmsFile opened = OpenSmsFile((dir_ / c.name).string());
    EXPECT_EQ(opened.result, OpenedSmsFile::Result::kReadFailed) << c.name;
    // A failed read hands back no messages at all, even where the first record of cut.sml is still
    // whole.
    EXPECT_TRUE(opened.list.empty()) << c.name;
  }
  EXPECT_EQ(OpenSmsFile((dir_ / "missing.sml").string()).result, OpenedSmsFile::Result::kOpenFailed);
}

// The files are created out of order and with mixed-case suffixes. They all hold a received
// message, so the suffix alone puts the .smo files first, and case affects neither the match nor
// the order.
TEST_F(SmsFilesTest, FolderListsSentFilesFirstInNameOrder) {
  SmsMessage sent = Ucs2Deliver(u"sent");
  WriteAll(dir_ / "b.SMI", MessageFile(Ucs2Deliver(u"received b")));
  WriteAll(dir_ / "a.smi", MessageFile(Ucs2Deliver(u"received a")));
  WriteAll(dir_ / "z.smo", MessageFile(sent));
  WriteAll(dir_ / "a.SmO", MessageFile(sent));
  WriteAll(dir_ / "junk.txt", "junk");
  // This has the right suffix but only one byte. Like the directory named folder.smi below, it
  // must be left out without being reported as a problem.
  WriteAll(dir_ / "tiny.smi", "\x0B");
  fs::create_directories(dir_ / "folder.smi");
  SmsFolderReading reading = ReadSmsFolderFiles(dir_.string() + "/");
  std::vector<std::string> names;
  for (const SmsMessage& m : reading.list.messages()) names.push_back(std::to_string(m.index) + " " + m.name);
  // Numbering runs on across both groups, after sorting.
  EXPECT_EQ(names, (std::vector<std::string>{"1 a.SmO", "2 z.smo", "3 a.smi", "4 b.SMI"}));
  EXPECT_TRUE(reading.problems.empty());
  EXPECT_TRUE(ReadSmsFolderFiles((dir_ / "nothing").string()).list.empty());
}

}  // namespace
}  // namespace phonaria
