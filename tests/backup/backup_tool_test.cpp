// phonaria-tool's backup and archive verify, run as a user runs them against phonesim.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sim/embedded.h"
#include "tests/support/run_program.h"
#include "tests/support/sim_image.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// Gives each test its own image copy and simulated phone, and runs the tool as a separate process
// through the shell, so a test sees its exit status and printed text as a user would.
class BackupToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = test::PhonariaToolPath();
    ASSERT_FALSE(tool_.empty());
    ASSERT_TRUE(test::RequireProgram(tool_));
    dir_ = test::FolderWithImageCopy("backup-tool", "demo-s55");
    ASSERT_FALSE(dir_.empty());
    phonesim::Options options;
    options.image_dir = (dir_ / "image").string();
    std::string error;
    phone_ = phonesim::Phone::Start(options, &error);
    ASSERT_TRUE(phone_) << error;
  }
  void TearDown() override {
    // The phone stops before the folder it was started on is removed. The error_code overload
    // keeps a failed removal from throwing.
    phone_.reset();
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  // Exit status; standard output and error together in `output`.
  int Tool(const std::string& arguments, std::string* output) {
    // `arguments` reaches the shell as given, so callers quote their paths; archive folder names
    // contain spaces. The nonexistent config folder keeps a user's own settings out of the run,
    // and leak detection is off so that a leak report in a sanitizer build can't change the exit
    // status.
    return test::RunShell("XDG_CONFIG_HOME=/nonexistent ASAN_OPTIONS=detect_leaks=0 " + test::ShellQuote(tool_) + " " +
                              arguments + " 2>&1",
                          output);
  }
  int OnPhone(const std::string& arguments, std::string* output) {
    return Tool("--device " + test::ShellQuote(phone_->device_path()) + " " + arguments, output);
  }

  std::string tool_;
  fs::path dir_;
  std::unique_ptr<phonesim::Phone> phone_;
};

TEST_F(BackupToolTest, CutBackupSaysHowToResumeTheNextCompletesItAndVerifyChecksIt) {
  const std::string backups = (dir_ / "backups").string();
  std::string output;
  ASSERT_TRUE(phone_->AddFault("drop:1800"));
  EXPECT_EQ(OnPhone("backup " + test::ShellQuote(backups), &output), 3) << output;
  EXPECT_NE(output.find("phonaria-tool: the phone stopped answering; the archive " + backups + "/"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("is incomplete: run the same backup again to resume\n"), std::string::npos) << output;
  phone_->ClearFaults();

  ASSERT_EQ(OnPhone("backup " + test::ShellQuote(backups), &output), 0) << output;
  // The archive folder on its own line, progress lines for the area, then the summary.
  std::string archive;
  // Keeps the last folder seen, so the test counts on the second run having continued in the cut
  // run's folder instead of adding another.
  for (const fs::directory_entry& entry : fs::directory_iterator(backups)) archive = entry.path().string() + "/";
  ASSERT_FALSE(archive.empty());
  // "YYYY-MM-DD", the model, the IMEI's last six digits.
  const std::string name = fs::path(archive).parent_path().filename().string();
  // 10 characters of date and 11 of " S55 789012" make 21.
  EXPECT_EQ(name.size(), 21u) << name;
  EXPECT_EQ(name.substr(10), " S55 789012") << name;
  EXPECT_NE(output.find(archive + "\n"), std::string::npos) << output;
  EXPECT_NE(output.find("files: 0/"), std::string::npos) << output;
  EXPECT_NE(output.find(" left, "), std::string::npos) << output;
  EXPECT_NE(output.find("backup complete: "), std::string::npos) << output;

  EXPECT_EQ(Tool("archive verify " + test::ShellQuote(archive), &output), 0) << output;
  // The temporary stream closes at the end of the statement, so the added bytes are in the file
  // before verify reads it.
  std::ofstream(archive + "files/Misc/readme.txt", std::ios::app) << "changed";
  fs::remove(archive + "files/Ringing tone/Ring1.mid");
  // Both changes are expected from one run: verify goes on after the first problem it finds.
  EXPECT_EQ(Tool("archive verify " + test::ShellQuote(archive), &output), 1) << output;
  EXPECT_NE(output.find("damaged: files/Misc/readme.txt\n"), std::string::npos) << output;
  EXPECT_NE(output.find("missing: files/Ringing tone/Ring1.mid\n"), std::string::npos) << output;
}

TEST_F(BackupToolTest, VerifyOfAFolderWithoutManifestFails) {
  std::string output;
  // The test folder exists and holds the image copy, but no backup has put a manifest there.
  EXPECT_EQ(Tool("archive verify " + test::ShellQuote(dir_.string()), &output), 1);
  EXPECT_EQ(output, "phonaria-tool: no readable manifest in " + dir_.string() + "\n");
}

}  // namespace
}  // namespace phonaria
