/*
 * Runs programs for tests and collects their standard output, either directly through fork and
 * exec or through a shell with popen. Both ways read the output to its end before they collect the
 * exit status, and turn that status into a number the same way. The remaining functions prepare
 * such runs: they check that a program is there, locate the built tool, and quote text for a shell
 * command line.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string_view>

namespace phonaria::test {

namespace {

// A program ended by a signal has no exit status, so it gives -1.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* output, const RunOptions& options) {
  if (argv.empty()) return -1;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(fds[1], 1);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Set in the child only, so the test's own environment keeps its locale.
    if (options.c_locale) setenv("LC_ALL", "C", 1);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stream buffers copied from the test process, which exit
    // would run and flush a second time.
    _exit(127);
  }
  // The parent must drop its own write end, or read would never report the end of the output.
  close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading: a child that fills the pipe blocks until someone reads, and would
  // never end.
  waitpid(pid, &status, 0);
  if (output) *output = std::move(text);
  return ExitStatus(status);
}

int RunShell(const std::string& command, std::string* output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  int status = ::pclose(pipe);
  if (output) *output = std::move(text);
  return ExitStatus(status);
}

::testing::AssertionResult RequireProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    if (::access(program.c_str(), X_OK) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << program << " is not built: build it with scripts/build.sh test";
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  // Takes one entry per turn: "/usr/bin::/bin" gives /usr/bin, then ".", then /bin, and the entry
  // without a colon after it is the last.
  while (true) {
    const std::size_t colon = rest.find(':');
    // An empty entry of PATH is the current folder.
    const std::string_view folder = colon == 0 || rest.empty() ? std::string_view(".") : rest.substr(0, colon);
    const std::string candidate = std::string(folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return ::testing::AssertionSuccess();
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  // The Debian package of each peer the tests run; scripts/install-deps.sh installs them all.
  static const std::map<std::string, std::string, std::less<>> kPackages = {
      {"convert", "imagemagick"}, {"gammu", "gammu"},      {"obexftp", "obexftp"},
      {"ss", "iproute2"},         {"timeout", "coreutils"}, {"wbxml2xml", "libwbxml2-utils"},
      {"xmllint", "libxml2-utils"},
  };
  const auto package = kPackages.find(program);
  return ::testing::AssertionFailure()
         << "the peer program " << program << " is not on PATH: install it with scripts/install-deps.sh"
         << (package != kPackages.end() ? " (Debian package " + package->second + ")" : std::string());
}

std::string PhonariaToolPath() {
  const char* bin = std::getenv("PHONARIA_BINARY_DIR");
  return bin ? std::string(bin) + "/tools/phonaria-tool/phonaria-tool" : std::string();
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
    // added and the word reopened: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace phonaria::test
