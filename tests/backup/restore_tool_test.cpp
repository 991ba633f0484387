// phonaria-tool's restore, run as a user runs it against phonesim: the plan, the one
// question, --only, and the exit statuses of a whole, a partial and a refused restore; and
// every shipped image through backup, restore onto a blank phone and backup again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "pages/backup/archive_manifest.h"
#include "tests/backup/round_trip_compare.h"
#include "sim/embedded.h"
#include "tests/support/run_program.h"
#include "tests/support/sim_image.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

class RestoreToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = test::PhonariaToolPath();
    ASSERT_FALSE(tool_.empty());
    ASSERT_TRUE(test::RequireProgram(tool_));
    ASSERT_TRUE(test::RequireProgram("script"));
    dir_ = test::FolderWithImageCopy("restore-tool", image_name());
    ASSERT_FALSE(dir_.empty());
  }
  virtual const char* image_name() const { return "test-small"; }
  void TearDown() override {
    phone_.reset();
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  // Exit status; standard output and error together in `output`. Without `typed` no terminal
  // is on input; with it, the tool runs on a terminal (script(1)) where `typed` is typed.
  int OnPhone(const std::string& arguments, std::string* output, const std::string& typed = "") {
    const std::string command = "XDG_CONFIG_HOME=/nonexistent ASAN_OPTIONS=detect_leaks=0 " + test::ShellQuote(tool_) +
                                " --device " + test::ShellQuote(phone_->device_path()) + " " + arguments;
    if (typed.empty()) return test::RunShell(command + " </dev/null 2>&1", output);
    const int status = test::RunShell("printf '%s\\n' " + test::ShellQuote(typed) + " | script -qec " +
                                          test::ShellQuote(command) + " /dev/null 2>&1",
                                      output);
    // The terminal ends its lines with CR LF.
    std::erase(*output, '\r');
    return status;
  }
  void StartPhone(const fs::path& image) {
    phonesim::Options options;
    options.image_dir = image.string();
    options.persist = true;
    std::string error;
    phone_ = phonesim::Phone::Start(options, &error);
    ASSERT_TRUE(phone_) << error;
  }
  // The files a persisted image holds, "Bitmap/a.bmp", without the empty-folder markers.
  static std::set<std::string> FilesOf(const fs::path& image) {
    std::set<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(image / "files", error), end; !error && it != end; it.increment(error))
      // The address book's and the calendar's own folder is not the files area's.
      if (it->is_regular_file() && it->path().filename() != ".keep" &&
          !it->path().lexically_relative(image / "files").generic_string().starts_with("telecom/"))
        files.insert(it->path().lexically_relative(image / "files").generic_string());
    return files;
  }

  std::string tool_;
  fs::path dir_;
  std::unique_ptr<phonesim::Phone> phone_;
};

TEST_F(RestoreToolTest, PlanQuestionAndExitStatuses) {
  StartPhone(dir_ / "image");
  std::string output;
  ASSERT_EQ(OnPhone("backup " + test::ShellQuote((dir_ / "backups").string()), &output), 0) << output;
  phone_.reset();
  std::string archive;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_ / "backups")) archive = entry.path().string() + "/";
  ASSERT_FALSE(archive.empty());
  const Manifest manifest = *ReadManifest(archive);
  const ArchiveEntry* bitmap = manifest.FindPhoneFile("files", "\\Bitmap\\a.bmp");
  const ArchiveEntry* tune = manifest.FindPhoneFile("files", "\\Ringing tone\\铃声.mid");
  ASSERT_TRUE(bitmap && tune);
  const std::string a = "\\Bitmap\\a.bmp (" + std::to_string(bitmap->size) + " bytes)";
  const std::string t = "\\Ringing tone\\铃声.mid (" + std::to_string(tune->size) + " bytes)";
  const std::set<std::string> both{"Bitmap/a.bmp", "Ringing tone/铃声.mid"};

  struct Case {
    const char* name;
    std::string arguments;  // after the archive folder
    std::string typed;      // the answer typed on a terminal; "" runs without one
    std::function<void(const fs::path& blank, const std::string& archive)> prepare;
    int status;
    std::vector<std::string> said;
    std::set<std::string> on_phone;
  };
  const std::vector<Case> cases = {
      // The files area alone, so that the counts are the files'.
      {"no terminal, no --yes", "--only files", "", nullptr, 1,
       {"files: 2 to write\n", "  " + a + ", to a free place\n", "  " + t + ", to a free place\n",
        "phonaria-tool: no terminal to ask on: give --yes to write this to the phone\n"},
       {}},
      {"yes on the terminal", "--only files", "y", nullptr, 0,
       {"files: 2 to write\n", "Write this to the phone? [y/N] ", "files: 2 written, 0 refused\n"}, both},
      {"no on the terminal", "--only files", "n", nullptr, 1,
       {"files: 2 to write\n", "Write this to the phone? [y/N] ", "phonaria-tool: restore cancelled; nothing was written"},
       {}},
      {"--yes", "--only files --yes", "", nullptr, 0,
       {"files: 2 to write\n", "files: 2 written, 0 refused\n", "  written: " + a + "\n", "  written: " + t + "\n",
        "files: 0/2 files, 0/", "restore complete: 2 items written\n"},
       both},
      {"unknown area", "--only files,bogus --yes", "", nullptr, 1,
       {"phonaria-tool: unknown area 'bogus' (areas: files, objects, address-book, phonebooks, calendar, messages)\n"}, {}},
      {"refused in part", "--only files --yes", "",
       // A folder of the file's name, not empty: the phone will not put a file in its place.
       [](const fs::path& blank, const std::string&) {
         fs::create_directories(blank / "files/Bitmap/a.bmp");
         std::ofstream(blank / "files/Bitmap/a.bmp/inner.txt") << "inner";
       },
       3,
       {"  " + a + ", replaces the folder \\Bitmap\\a.bmp\n", "files: 1 written, 1 refused\n",
        "  written: " + t + "\n", "  refused: " + a + ": the phone refused it\n",
        "phonaria-tool: the phone refused some items; 1 items were written (listed above)\n"},
       {"Bitmap/a.bmp/inner.txt", "Ringing tone/铃声.mid"}},
      {"damaged archive", "--yes", "",
       [](const fs::path&, const std::string& copy) { std::ofstream(copy + "files/Bitmap/a.bmp", std::ios::app) << "x"; },
       1, {"damaged: files/Bitmap/a.bmp\n", "is damaged: nothing was written\n"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path blank = dir_ / ("blank-" + std::to_string(&c - cases.data()));
    fs::create_directories(blank);
    fs::copy_file(dir_ / "image/phone.ini", blank / "phone.ini");
    const std::string copy = blank.string() + "-archive/";
    fs::copy(archive, copy, fs::copy_options::recursive);
    if (c.prepare) c.prepare(blank, copy);
    StartPhone(blank);
    EXPECT_EQ(OnPhone("restore " + test::ShellQuote(copy) + " " + c.arguments, &output, c.typed), c.status) << output;
    for (const std::string& text : c.said) EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
    ASSERT_TRUE(phone_->Settle());
    EXPECT_EQ(FilesOf(blank), c.on_phone) << output;
    phone_.reset();
  }
}

class ToolRoundTrip : public RestoreToolTest, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* image_name() const override { return GetParam(); }
  // The archive folder a backup made inside `into` (the only one there).
  std::string BackUp(const fs::path& into) {
    std::string output;
    EXPECT_EQ(OnPhone("backup " + test::ShellQuote(into.string()), &output), 0) << output;
    std::string archive;
    for (const fs::directory_entry& entry : fs::directory_iterator(into)) archive = entry.path().string() + "/";
    return archive;
  }
};

TEST_P(ToolRoundTrip, BackupRestoreOntoABlankPhoneAndBackupAgainGiveTheSameArchive) {
  StartPhone(dir_ / "image");
  const std::string first = BackUp(dir_ / "first");
  ASSERT_FALSE(first.empty());
  phone_.reset();

  const fs::path blank = dir_ / "blank";
  fs::create_directories(blank);
  fs::copy_file(dir_ / "image/phone.ini", blank / "phone.ini");
  StartPhone(blank);
  std::string output;
  const int status = OnPhone("restore " + test::ShellQuote(first) + " --yes", &output);
  // Only items the phone takes from no host are refused (status 3, each named).
  EXPECT_EQ(status, test::RefusableItems(first, dir_ / "image") > 0 ? 3 : 0) << output;
  const std::string second = BackUp(dir_ / "second");
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(test::RoundTripDifferences(first, second, dir_ / "image"), "");
}

INSTANTIATE_TEST_SUITE_P(ShippedImages, ToolRoundTrip,
                         ::testing::Values("demo-s55", "test-small", "hostile", "contacts-edge", "test-sms"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace phonaria
