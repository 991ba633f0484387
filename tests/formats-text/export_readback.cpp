/*
 * Hands exported bytes to outside programs and turns their verdict into test results. Both
 * functions write the bytes to a TempFile and pass its path on; the file lives until the function
 * returns. ReadBack returns the JSON printed by the Python script, while XmllintAccepts looks only
 * at the exit status.
 */
#include "tests/formats-text/export_readback.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/run_program.h"

namespace phonaria::test {

namespace {

// The Debian interpreter, whatever python3 comes first on PATH: the readers are its packages.
constexpr const char* kPython = "/usr/bin/python3";

// A file of its own for each read, removed again.
class TempFile {
 public:
  // The process id keeps parallel test programs apart, the counter the reads within one process.
  explicit TempFile(const std::string& bytes) {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("phonaria-export-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // The unnamed stream closes at the end of this statement, so the bytes are on file before a
    // reader starts.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  // A copy would delete the file while the other object still needs it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

nlohmann::json ReadBack(std::string_view kind, const std::string& bytes) {
  if (::access(kPython, X_OK) != 0) {
    ADD_FAILURE() << kPython << " is missing: install it with scripts/install-deps.sh "
                  << "(Debian packages python3, python3-vobject)";
    // ADD_FAILURE does not stop the test, so callers check the type of the result before using it.
    return nullptr;
  }
  TempFile file(bytes);
  const std::string script =
      std::string(std::getenv("PHONARIA_SOURCE_DIR")) + "/tests/formats-text/export_readback.py";
  std::string out;
  const int status = RunProgram({kPython, script, std::string(kind), file.path()}, &out);
  if (status != 0) {
    std::string why;
    // Run a second time through the shell, only to catch the error output with 2>&1 for the
    // failure message.
    RunShell(ShellQuote(kPython) + " " + ShellQuote(script) + " " + std::string(kind) + " " +
                 ShellQuote(file.path()) + " 2>&1",
             &why);
    ADD_FAILURE() << "the " << kind << " reader refused the export (python3-vobject installed?):\n"
                  << why << "\n" << bytes;
    return nullptr;
  }
  // Without exceptions, unreadable output gives a discarded value, which is neither object nor
  // array.
  return nlohmann::json::parse(out, nullptr, false);
}

::testing::AssertionResult XmllintAccepts(const std::string& bytes) {
  if (auto found = RequireProgram("xmllint"); !found) return found;
  TempFile file(bytes);
  std::string out;
  if (RunProgram({"xmllint", "--noout", file.path()}, &out) != 0) {
    return ::testing::AssertionFailure() << "xmllint refused:\n" << bytes;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace phonaria::test
