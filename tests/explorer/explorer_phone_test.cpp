// The explorer's recursive copy and delete workers over the real serial path,
// against the simulated phone on a pty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ui.h"
#include "pages/explorer/explorer_page.h"
#include "phone/phone_link.h"
#include "sim/embedded.h"
#include "tests/phone/sim_fixture.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class ExplorerPhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/explorer-phone-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* source = std::getenv("PHONARIA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fs::copy(fs::path(source) / "sim/images/demo-s55", dir_ / "image", fs::copy_options::recursive);
    fs::create_directories(dir_ / "pc");
    phonesim::Options options;
    options.image_dir = (dir_ / "image").string();
    std::string error;
    phone_ = phonesim::Phone::Start(options, &error);
    ASSERT_TRUE(phone_) << error;
    ASSERT_TRUE(link_.OpenDevice(phone_->device_path(), false, 115200, 0));
    ASSERT_TRUE(link_.ChangeFolder("\\", false));
    SetJobQuestion([this](std::string_view text) {
      questions_.emplace_back(text);
      return MessageAnswer::kAbort;
    });
  }

  void TearDown() override {
    link_.Close(true);
    phone_.reset();
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::optional<FolderEntryList> list;
    if (link_.ChangeFolder(folder, false) && (list = link_.ListFolder("", true)))
      for (const FolderEntry& e : *list) names.push_back(e.name + (e.is_folder ? "\\" : ""));
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::unique_ptr<phonesim::Phone> phone_;
  PhoneLink link_;
  std::vector<std::string> questions_;
};

TEST_F(ExplorerPhoneTest, FolderTreesCopyToThePcWithTheirNonAsciiNames) {
  const std::string pc = (dir_ / "pc").string() + "/";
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
  fs::create_directories(tree / "empty");
  WriteAll(tree / "a.txt", "alpha");
  WriteAll(tree / "空.txt", "");
  const std::string root = "\\";
  ASSERT_EQ(CopyPcItemToPhone(&link_, nullptr, &root, (dir_ / "pc").string() + "/", "树", true), 1);
  EXPECT_EQ(Names("\\树"), (std::vector<std::string>{"a.txt", "empty\\", "空.txt"}));
  ASSERT_TRUE(link_.ChangeFolder("\\树\\", false));
  const auto copy = link_.GetFile("a.txt", PagedBuffer::kFileCopyBytes);
  ASSERT_TRUE(copy);
  EXPECT_EQ(std::string(copy->begin(), copy->end()), "alpha");

  ASSERT_TRUE(link_.ChangeFolder("\\", false));
  ASSERT_EQ(DeletePhoneItem(&link_, nullptr, "\\", "树", true), 1);
  std::vector<std::string> left = Names("\\");
  EXPECT_EQ(std::count(left.begin(), left.end(), "树\\"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "Misc\\"), 1);
  EXPECT_TRUE(questions_.empty());
}

// What an OBEX request does, as far as deleting trees is concerned.
std::string Describe(const std::vector<std::uint8_t>& p) {
  auto name_at = [&p](std::size_t header) {
    std::string name;
    std::size_t length = (std::size_t{p[header + 1]} << 8) | p[header + 2];
    for (std::size_t i = header + 4; i + 1 < header + length && i < p.size(); i += 2) name.push_back(static_cast<char>(p[i]));
    if (!name.empty() && name.back() == '\0') name.pop_back();
    return name;
  };
  if (p.size() >= 8 && p[0] == 0x85) return name_at(5).empty() ? "cd \\" : "cd " + name_at(5);
  if (p.size() >= 3 && p[0] == 0x83) return "list";
  if (p.size() >= 6 && p[0] == 0x82 && p[3] == 0x01) return "rm " + name_at(3);
  return "?";
}

TEST_F(ExplorerPhoneTest, AFolderIsDeletedFilesFirstThenSubfoldersThenItself) {
  ASSERT_TRUE(link_.ChangeFolder("\\Tree\\Empty", true));
  ASSERT_TRUE(link_.ChangeFolder("\\Tree", false));
  const std::uint8_t byte = 'x';
  ASSERT_TRUE(link_.PutFile("a.txt", std::span(&byte, 1), nullptr));
  ASSERT_TRUE(link_.PutFile("b.txt", std::span(&byte, 1), nullptr));
  ASSERT_TRUE(link_.ChangeFolder("\\", false));

  std::string wire;
  link_.SetTranscript([&wire](char what, std::span<const std::uint8_t> bytes) {
    if (what == 'w') wire.append(bytes.begin(), bytes.end());
  });
  ASSERT_EQ(DeletePhoneItem(&link_, nullptr, "\\", "Tree", true), 1);
  link_.SetTranscript(nullptr);
  std::vector<std::string> steps;
  for (const auto& sent : testing::SentPacketsIn(wire)) steps.push_back(Describe(sent.packet));
  EXPECT_EQ(steps, (std::vector<std::string>{"cd Tree", "list", "rm a.txt", "rm b.txt", "cd Empty", "list",
                                             "cd \\", "cd Tree", "rm Empty", "cd \\", "rm Tree"}));
  std::vector<std::string> left = Names("\\");
  EXPECT_EQ(std::count(left.begin(), left.end(), "Tree\\"), 0);
}

TEST_F(ExplorerPhoneTest, UnpluggedDuringACopyLeavesThePcFileAsItWas) {
  // A file long enough to be cut in the middle of its transfer.
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(link_.ChangeFolder("\\Misc\\", false));
  ASSERT_TRUE(link_.PutFile("big.txt", std::span(reinterpret_cast<const std::uint8_t*>(big.data()), big.size()), nullptr));
  WriteAll(dir_ / "pc" / "big.txt", "the earlier copy");

  ASSERT_TRUE(phone_->AddFault("drop:4000"));
  EXPECT_EQ(CopyPhoneItemToPc(&link_, nullptr, "\\Misc\\", (dir_ / "pc").string() + "/", "big.txt", false), 0);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "拷贝文件失败\r\n\\Misc\\big.txt");
  EXPECT_EQ(ReadAll(dir_ / "pc" / "big.txt"), "the earlier copy");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "pc")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);  // no partial copy beside it
}

}  // namespace
}  // namespace phonaria
