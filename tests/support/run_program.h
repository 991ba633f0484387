// Running other programs from tests: peers such as gammu, obexftp or ImageMagick, and
// the project's own command-line tool.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phonaria::test {

struct RunOptions {
  bool c_locale = false;  // LC_ALL=C, for peers whose output is parsed by its English labels
};

// Runs a program without a shell (found on PATH unless the name holds a "/"), its
// standard output into `output`, standard error discarded. Returns the exit status,
// -1 when it could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, std::string* output, const RunOptions& options = {});

// Runs a shell command line; standard output into `output` when given. Exit status as above.
int RunShell(const std::string& command, std::string* output = nullptr);

// Success when `program` can be run: a name found on PATH, or a path (holding a "/") to an
// executable file. A test that needs a peer or the tool asserts this first, so that a
// missing one fails the test with what to install or build instead of passing unseen:
//   ASSERT_TRUE(test::RequireProgram("gammu"));
::testing::AssertionResult RequireProgram(const std::string& program);

// The path of the built phonaria-tool under PHONARIA_BINARY_DIR; "" when that is not set.
// A test asserts RequireProgram on it.
std::string PhonariaToolPath();

// `text` as one single-quoted shell word.
std::string ShellQuote(const std::string& text);

}  // namespace phonaria::test
