// The explorer's transfers and jobs over the real serial path, against the simulated phone
// on a pty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ui.h"
#include "pages/explorer/explorer_jobs.h"
#include "pages/explorer/phone_transfers.h"
#include "phone/phone_link.h"
#include "sim/embedded.h"
#include "tests/phone/sim_fixture.h"
#include "tests/support/sim_image.h"
#include "tests/support/file_text.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

using test::ReadAll;

// Binary mode keeps the bytes as given, so the sizes and contents compared later are exact. An
// existing file is replaced.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Gives each test a simulated phone on its own copy of the demo image, with dir_/pc as the PC
// side. Tests may therefore change either side freely.
class ExplorerPhoneTest : public test::PhoneOnImageCopyTest {
 protected:
  void SetUp() override {
    // The copy has to exist before the phone is started on it.
    ASSERT_TRUE(UseImageCopy("explorer-phone", "demo-s55"));
    fs::create_directories(dir_ / "pc");
    StartPhone();
    // A question from a job is recorded and answered at once with answer_, so a job does not wait
    // for a user and the test can check the exact text.
    SetJobQuestion([this](std::string_view text) {
      questions_.emplace_back(text);
      return answer_;
    });
  }

  void StartPhone() {
    ASSERT_TRUE(StartPhoneOnCopy());
    ASSERT_TRUE(link_.ChangeFolder("\\", false));
  }

  // The phone starts again from its image (files put into it show up only so).
  void RestartPhone() {
    StopPhone();
    StartPhone();
  }

  // Folders get a trailing backslash to tell them from files, and sorting makes the result
  // independent of the phone's order. A folder that cannot be entered or listed also gives an
  // empty result. The link is left in the listed folder, so a test must change folder again before
  // it uses bare names.
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::optional<FolderEntryList> list;
    if (link_.ChangeFolder(folder, false) && (list = link_.ListFolder("", true)))
      for (const FolderEntry& e : *list) names.push_back(e.name + (e.is_folder ? "\\" : ""));
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> questions_;
  // Abort is the default so that an unexpected question ends the job and stays in questions_ for
  // the test to find.
  MessageAnswer answer_ = MessageAnswer::kAbort;  // to every question
};

TEST_F(ExplorerPhoneTest, FolderTreesCopyToThePcWithTheirNonAsciiNames) {
  const std::string pc = (dir_ / "pc").string() + "/";
  // There is no ChangeFolder between the two copies: the second starts with the link wherever the
  // first left it.
  for (const char* folder : {"Misc", "Ringing tone"})
    ASSERT_EQ(CopyPhoneItemToPc(&link_, nullptr, "\\", pc, folder, true), 1) << folder;
  const fs::path files = dir_ / "image/files";
  for (const char* file : {"Misc/readme.txt", "Misc/备忘录.txt", "Ringing tone/Ring1.mid", "Ringing tone/铃声.mid"}) {
    ASSERT_TRUE(fs::exists(dir_ / "pc" / file)) << file;
    EXPECT_EQ(ReadAll(dir_ / "pc" / file), ReadAll(files / file)) << file;
  }
  EXPECT_TRUE(questions_.empty());
}

TEST_F(ExplorerPhoneTest, AFolderTreeGoesToThePhoneAndIsDeletedWhole) {
  const fs::path tree = dir_ / "pc" / "树";
  // An empty folder and an empty file carry no data, yet both must arrive.
  fs::create_directories(tree / "empty");
  WriteAll(tree / "a.txt", "alpha");
  WriteAll(tree / "空.txt", "");
  const std::string root = "\\";
  ASSERT_EQ(CopyPcItemToPhone(&link_, nullptr, &root, (dir_ / "pc").string() + "/", "树", true), 1);
  EXPECT_EQ(Names("\\树"), (std::vector<std::string>{"a.txt", "empty\\", "空.txt"}));
  // GetFile takes a bare name, so the link has to be in the new folder first. The content is read
  // back from the phone, not from the PC copy.
  ASSERT_TRUE(link_.ChangeFolder("\\树\\", false));
  const auto copy = link_.GetFile("a.txt", PagedBuffer::kFileCopyBytes);
  ASSERT_TRUE(copy);
  EXPECT_EQ(std::string(copy->begin(), copy->end()), "alpha");

  ASSERT_TRUE(link_.ChangeFolder("\\", false));
  ASSERT_EQ(DeletePhoneItem(&link_, nullptr, "\\", "树", true), 1);
  std::vector<std::string> left = Names("\\");
  EXPECT_EQ(std::count(left.begin(), left.end(), "树\\"), 0);
  // Misc must still be there: the deletion took the named tree and nothing beside it.
  EXPECT_EQ(std::count(left.begin(), left.end(), "Misc\\"), 1);
  EXPECT_TRUE(questions_.empty());
}

// What an OBEX request does, as far as deleting trees is concerned.
std::string Describe(const std::vector<std::uint8_t>& p) {
  // Reads an OBEX Name header: an id byte, a big-endian length that includes these three bytes,
  // then UTF-16 text, high byte first. Starting at header + 4 and stepping by two keeps the low
  // bytes, enough for ASCII names. For "a" the header is 01 00 07 00 61 00 00; the loop takes 61
  // and stops before the closing zero.
  auto name_at = [&p](std::size_t header) {
    std::string name;
    std::size_t length = (std::size_t{p[header + 1]} << 8) | p[header + 2];
    for (std::size_t i = header + 4; i + 1 < header + length && i < p.size(); i += 2) name.push_back(static_cast<char>(p[i]));
    if (!name.empty() && name.back() == '\0') name.pop_back();
    return name;
  };
  // Going up and going into a folder share the opcode 0x85, so the flag bit is tested first. The
  // headers of this request start at 5, after the flags and a constant byte; an empty name means
  // the root.
  if (p.size() >= 5 && p[0] == 0x85 && (p[3] & 0x01)) return "cd ..";
  if (p.size() >= 8 && p[0] == 0x85) return name_at(5).empty() ? "cd \\" : "cd " + name_at(5);
  if (p.size() >= 3 && p[0] == 0x83) return "list";
  // A PUT that starts with a name is taken for a delete without looking for a body. That holds
  // here because the recording contains no uploads.
  if (p.size() >= 6 && p[0] == 0x82 && p[3] == 0x01) return "rm " + name_at(3);
  return "?";
}

TEST_F(ExplorerPhoneTest, AFolderIsDeletedFilesFirstThenSubfoldersThenItself) {
  // true lets ChangeFolder create what is missing, here both Tree and Empty.
  ASSERT_TRUE(link_.ChangeFolder("\\Tree\\Empty", true));
  ASSERT_TRUE(link_.ChangeFolder("\\Tree", false));
  const std::uint8_t byte = 'x';
  ASSERT_TRUE(link_.PutFile("a.txt", std::span(&byte, 1), nullptr));
  ASSERT_TRUE(link_.PutFile("b.txt", std::span(&byte, 1), nullptr));
  ASSERT_TRUE(link_.ChangeFolder("\\", false));

  std::string wire;
  // Recording starts after the setup, so the uploads are not among the steps. 'w' marks bytes
  // written to the phone; its answers are left out.
  link_.SetTranscript([&wire](char what, std::span<const std::uint8_t> bytes) {
    if (what == 'w') wire.append(bytes.begin(), bytes.end());
  });
  ASSERT_EQ(DeletePhoneItem(&link_, nullptr, "\\", "Tree", true), 1);
  // Recording ends before Names lists the root, which would add steps of its own.
  link_.SetTranscript(nullptr);
  std::vector<std::string> steps;
  for (const auto& sent : testing::SentPacketsIn(wire)) steps.push_back(Describe(sent.packet));
  // Tree loses its files first, then Empty is entered, found to hold nothing, left and removed.
  // Each folder is left before it is removed by name from its parent.
  EXPECT_EQ(steps, (std::vector<std::string>{"cd Tree", "list", "rm a.txt", "rm b.txt", "cd Empty", "list",
                                             "cd ..", "rm Empty", "cd ..", "rm Tree"}));
  std::vector<std::string> left = Names("\\");
  EXPECT_EQ(std::count(left.begin(), left.end(), "Tree\\"), 0);
}

// A phone may list a folder whose name holds a backslash ("a\\b"). Copying or deleting it
// works on that folder alone, never on the folder "b" inside "a" that the name spells.
TEST_F(ExplorerPhoneTest, AFolderNamedWithABackslashIsThatFolderNotTheOneItsNameSpells) {
  const fs::path files = dir_ / "image/files/Misc";
  // Two different folders: b inside a, and one whose single name is a, backslash, b. The texts in
  // their files differ, so the copy shows which one was read.
  fs::create_directories(files / "a" / "b");
  fs::create_directories(files / "a\\b");
  WriteAll(files / "a" / "b" / "keep.txt", "another folder's file");
  WriteAll(files / "a\\b" / "keep.txt", "its own file");
  RestartPhone();
  const std::string pc = (dir_ / "pc").string() + "/";
  ASSERT_TRUE(link_.ChangeFolder("\\Misc", false));
  ASSERT_EQ(CopyPhoneItemToPc(&link_, nullptr, "\\Misc\\", pc, "a\\b", true), 1);
  // The backslash becomes "_" in the PC name, as LocalNameFor does it.
  EXPECT_EQ(ReadAll(dir_ / "pc" / "a_b" / "keep.txt"), "its own file");
  // Back in the folder it started in: a file of it is found by its name.
  EXPECT_TRUE(link_.GetFile("readme.txt", PagedBuffer::kFileCopyBytes));

  ASSERT_EQ(DeletePhoneItem(&link_, nullptr, "\\Misc\\", "a\\b", true), 1);
  EXPECT_EQ(Names("\\Misc\\a\\b"), std::vector<std::string>{"keep.txt"});
  std::vector<std::string> left = Names("\\Misc");
  EXPECT_EQ(std::count(left.begin(), left.end(), "a\\b\\"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "a\\"), 1);
  EXPECT_TRUE(questions_.empty());
}

TEST_F(ExplorerPhoneTest, UnpluggedDuringACopyLeavesThePcFileAsItWas) {
  // A file long enough to be cut in the middle of its transfer.
  std::string big;
  // Each line has six characters plus its digits: 18,000 + 10,890 = 28,890 bytes in all.
  for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(link_.ChangeFolder("\\Misc\\", false));
  ASSERT_TRUE(link_.PutFile("big.txt", std::span(reinterpret_cast<const std::uint8_t*>(big.data()), big.size()), nullptr));
  WriteAll(dir_ / "pc" / "big.txt", "the earlier copy");

  // The fault is set after the upload, so that the copy back is what gets cut.
  ASSERT_TRUE(phone_->AddFault("drop:4000"));
  EXPECT_EQ(CopyPhoneItemToPc(&link_, nullptr, "\\Misc\\", (dir_ / "pc").string() + "/", "big.txt", false), 0);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "拷贝文件失败\r\n\\Misc\\big.txt");
  EXPECT_EQ(ReadAll(dir_ / "pc" / "big.txt"), "the earlier copy");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "pc")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);  // no partial copy beside it
}

// The names of the files the link asked the phone for (OBEX GET with a Name header; a
// folder listing is asked for by type alone).
std::vector<std::string> RequestedFiles(const std::string& wire) {
  std::vector<std::string> names;
  for (const auto& sent : testing::SentPacketsIn(wire)) {
    const std::vector<std::uint8_t>& p = sent.packet;
    // The mask removes the final bit, so both forms of GET, 0x03 and 0x83, are accepted. Headers
    // start at 3, after the opcode and the packet length.
    if (p.empty() || (p[0] & 0x7F) != 0x03) continue;
    for (std::size_t at = 3; at < p.size();) {
      const std::uint8_t id = p[at];
      // The top two bits of an OBEX header id give its form: 2 is a one-byte value, 2 bytes in
      // all; 3 is a four-byte value, 5 in all. The other two forms carry their own length.
      std::size_t length = (id >> 6) == 2 ? 2 : (id >> 6) == 3 ? 5 : 0;
      if (length == 0) {
        if (at + 3 > p.size()) break;
        length = (std::size_t{p[at + 1]} << 8) | p[at + 2];
        // The length counts its own three bytes, so a smaller one is malformed; a zero would keep
        // the loop on the same header for ever.
        if (length < 3) break;
      }
      if (id == 0x01) {
        std::string name;
        // Unlike the loop in Describe, this one also reads the closing zero, which is then
        // removed.
        for (std::size_t i = at + 4; i < at + length && i < p.size(); i += 2) name.push_back(static_cast<char>(p[i]));
        if (!name.empty() && name.back() == '\0') name.pop_back();
        names.push_back(name);
      }
      at += length;
    }
  }
  return names;
}

// ASSERT macros cannot be used in a function that returns a value, so a failure is noted with
// EXPECT or ADD_FAILURE and an empty entry is returned.
FolderEntry Listed(PhoneLink& link, const std::string& folder, const std::string& name) {
  std::optional<FolderEntryList> listed;
  EXPECT_TRUE(link.ChangeFolder(folder, false) && (listed = link.ListFolder("", true)));
  const FolderEntryList list = listed.value_or(FolderEntryList{});
  for (const FolderEntry& entry : list)
    if (entry.name == name) return entry;
  ADD_FAILURE() << name << " not listed in " << folder;
  return {};
}

TEST_F(ExplorerPhoneTest, AFileOverTheCopyLimitIsRefusedByItsListedSizeBeforeAnyTransfer) {
  {
    // The file is created empty and then stretched to one byte over the limit, without writing its
    // contents.
    std::ofstream(dir_ / "image/files/Misc/huge.bin");
    fs::resize_file(dir_ / "image/files/Misc/huge.bin", kFileCopyCapacity + 1);
  }
  RestartPhone();
  const FolderEntry huge = Listed(link_, "\\Misc", "huge.bin");
  ASSERT_EQ(huge.size, static_cast<long long>(kFileCopyCapacity) + 1);
  ASSERT_TRUE(link_.ChangeFolder("\\", false));
  const std::string pc = (dir_ / "pc").string() + "/";

  std::string wire;
  link_.SetTranscript([&wire](char what, std::span<const std::uint8_t> bytes) {
    if (what == 'w') wire.append(bytes.begin(), bytes.end());
  });
  // Chosen in its folder, inside a folder tree (where it comes first and Abort ends the
  // tree), and chosen to be opened.
  CopyEntriesToPc(link_, nullptr, "\\Misc", pc, {huge});
  ASSERT_TRUE(link_.ChangeFolder("\\", false));
  EXPECT_EQ(CopyPhoneItemToPc(&link_, nullptr, "\\", pc, "Misc", true), 0);
  EXPECT_TRUE(FetchForOpening(link_, "\\Misc", pc + "opened/", {huge}).empty());
  EXPECT_EQ(RequestedFiles(wire), std::vector<std::string>{});
  // Three attempts bring two questions; the fetch for opening must also come back empty.
  EXPECT_EQ(questions_, (std::vector<std::string>(2, "拷贝文件失败\r\n\\Misc\\huge.bin")));
  EXPECT_FALSE(fs::exists(dir_ / "pc" / "huge.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "pc" / "Misc" / "huge.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "pc" / "opened"));

  // A file within the limit is asked for by its name (the transcript shows it).
  wire.clear();
  ASSERT_TRUE(link_.ChangeFolder("\\Misc", false));
  // Shows that RequestedFiles does see a request by name; otherwise the empty result above would
  // prove little.
  EXPECT_EQ(CopyPhoneItemToPc(&link_, nullptr, "\\Misc\\", pc, "readme.txt", false, 10), 1);
  link_.SetTranscript(nullptr);
  EXPECT_EQ(RequestedFiles(wire), std::vector<std::string>{"readme.txt"});
}

TEST_F(ExplorerPhoneTest, AddAndDropPutEmptyFilesAndAskTheSameQuestionWhenThePhoneRefuses) {
  using Job = TaskEnd (*)(PhoneLink&, ProgressDialog*, const std::string&, const std::vector<std::string>&);
  // The refused file stands between two good ones. Ignore goes on to after.txt; Abort stops there
  // but keeps empty.txt, which was already sent.
  struct Case {
    const char* way;
    Job job;
    MessageAnswer answer;
    std::vector<std::string> listed;  // name and size, as the phone lists them afterwards
  } cases[] = {
      {"add", AddPcFiles, MessageAnswer::kIgnore, {"after.txt 5", "empty.txt 0"}},
      {"drop", CopyDroppedFiles, MessageAnswer::kIgnore, {"after.txt 5", "empty.txt 0"}},
      {"add-abort", AddPcFiles, MessageAnswer::kAbort, {"empty.txt 0"}},
      {"drop-abort", CopyDroppedFiles, MessageAnswer::kAbort, {"empty.txt 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // Larger than the phone's whole memory: refused.
    const fs::path local = dir_ / "pc" / c.way;
    // Each case has its own folder on the PC and on the phone, so the listings do not mix.
    fs::create_directories(local);
    WriteAll(local / "empty.txt", "");
    WriteAll(local / "refused.bin", std::string(500 * 1024, 'x'));
    WriteAll(local / "after.txt", "after");
    const std::string folder = std::string("\\") + c.way;
    ASSERT_TRUE(link_.ChangeFolder(folder, true));
    // The cases share one fixture, so questions from the case before must go.
    questions_.clear();
    answer_ = c.answer;

    TaskEnd end = c.job(link_, nullptr, folder,
                        {(local / "empty.txt").string(), (local / "refused.bin").string(), (local / "after.txt").string()});
    EXPECT_EQ(questions_, std::vector<std::string>{"拷贝文件失败\r\n" + (local / "refused.bin").string()});
    // An ASSERT, because reading is dereferenced below. It is the listing the job itself brings
    // back, so the test needs no further request.
    ASSERT_TRUE(end.reading);
    EXPECT_EQ(end.outcome, Outcome::kRedraw);
    EXPECT_EQ(end.reading->folder, folder);
    std::vector<std::string> listed;
    for (const FolderEntry& entry : end.reading->entries) listed.push_back(entry.name + " " + std::to_string(entry.size));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.listed);
  }
}

}  // namespace
}  // namespace phonaria
