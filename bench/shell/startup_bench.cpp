// Start-up and idle memory of the program: time from process start to the first
// answered HTTP request, and resident memory when idle, before and after a headless
// browser has loaded the main window (the shell page).
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A plain handle without a destructor: whoever holds it must call Stop. The value -1 marks a
// process already collected or a pipe already closed.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

// The pointers lead into the given strings, so the vector must outlive them and stay unchanged.
// The closing null is how posix_spawn finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Copies the caller's environment but points the home, configuration, runtime and temporary
// folders into dir, so a run neither reads nor changes the user's own settings. Every XDG_
// variable is dropped, also those that get no new value here.
std::vector<std::string> Environment(const fs::path& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.starts_with("HOME=") || v.starts_with("XDG_") || v.starts_with("TMPDIR=")) continue;
    env.push_back(v);
  }
  env.push_back("HOME=" + (dir / "home").string());
  env.push_back("XDG_CONFIG_HOME=" + (dir / "home" / ".config").string());
  env.push_back("XDG_RUNTIME_DIR=" + (dir / "run").string());
  env.push_back("TMPDIR=" + (dir / "tmp").string());
  return env;
}

// Starts a program in its own process group with stdout on a pipe.
std::optional<Child> Spawn(std::vector<std::string> args, std::vector<std::string> env) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order they were added: stdout becomes the pipe's write
  // end, then the child's copy of the read end is closed.
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose number is its own pid; Stop relies on
  // this when it signals the negative pid.
  posix_spawnattr_setpgroup(&attr, 0);
  auto argv = Pointers(args);
  auto envp = Pointers(env);
  Child child;
  // posix_spawn does not search PATH, so the first argument has to be a path. It returns the error
  // number itself, with 0 for success.
  int rc = posix_spawn(&child.pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    return std::nullopt;
  }
  child.out = pipefd[0];
  return child;
}

// Asks the whole group to end, waits up to 5 seconds (100 times 50 ms), then kills it. Both fields
// end up as -1, so a second call does nothing.
void Stop(Child& child) {
  if (child.pid > 0) {
    ::kill(-child.pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(child.pid, nullptr, WNOHANG) == child.pid) {
        child.pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (child.pid > 0) {
      ::kill(-child.pid, SIGKILL);
      ::waitpid(child.pid, nullptr, 0);
      child.pid = -1;
    }
  }
  if (child.out >= 0) ::close(child.out);
  child.out = -1;
}

// Reads the child's stdout until it printed its start address.
std::optional<std::string> ReadAddress(const Child& child) {
  // Text is kept across reads because the address may arrive in pieces.
  std::string text;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(child.out, buf, sizeof buf);
    // Spawn closed the parent's copy of the write end, so a program that exits early brings end of
    // file here instead of an endless wait.
    if (n <= 0) return std::nullopt;
    text.append(buf, static_cast<std::size_t>(n));
    // The start address: "http://host:port/?token=..." followed by white space.
    std::size_t start = text.find("http://");
    if (start == std::string::npos) continue;
    std::size_t end = text.find_first_of(" \t\r\n", start);
    // Without white space after it the address may still be incomplete, so read on.
    if (end == std::string::npos) continue;
    std::string address = text.substr(start, end - start);
    if (address.find("?token=") != std::string::npos) return address;
  }
}

// Reads the kernel's figure for one process, without its children. From "VmRSS:    5124 kB" atol
// skips the spaces and gives 5124; -1 means that the process or the line was not found.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Run {
  Child child;
  std::string address;
  double first_answer_ms = 0;
};

// Creates the folders before the clock starts, so only the program's own start is timed. On
// success the caller takes over the child and has to stop it; the failure paths after Spawn stop
// it here.
std::optional<Run> StartProgram(const fs::path& dir) {
  for (const char* sub : {"home", "run", "tmp"}) fs::create_directories(dir / sub);
  auto t0 = Clock::now();
  auto child = Spawn({PHONARIA_BINARY, "--no-browser", "--config", (dir / "Phonaria.ini").string(), "--listen",
                      "127.0.0.1:0"},
                     Environment(dir));
  if (!child) return std::nullopt;
  Run run{*child, {}, 0};
  auto address = ReadAddress(run.child);
  if (!address) {
    Stop(run.child);
    return std::nullopt;
  }
  run.address = *address;
  const std::size_t host_start = 7;  // after "http://"
  const std::size_t colon = run.address.find(':', host_start);
  const int port = colon == std::string::npos ? 0 : std::atoi(run.address.c_str() + colon + 1);
  if (port <= 0) {
    Stop(run.child);
    return std::nullopt;
  }
  httplib::Client client(run.address.substr(host_start, colon - host_start), port);
  client.set_connection_timeout(0, 200000);
  // Any HTTP answer ends the wait, whatever its status. The pause of 1 ms between tries limits how
  // finely the time is measured.
  for (int attempt = 0; attempt < 5000; ++attempt) {
    if (auto res = client.Get("/")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.first_answer_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  return run;
}

}  // namespace

int main() {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
  char pattern[] = "/tmp/phonaria-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path root = pattern;

  std::vector<double> starts;
  for (int i = 0; i < 5; ++i) {
    // Each start gets its own empty folder, so none finds settings left by the one before.
    auto run = StartProgram(root / ("start" + std::to_string(i)));
    if (!run) {
      std::fprintf(stderr, "phonaria did not start\n");
      fs::remove_all(root);
      return 1;
    }
    starts.push_back(run->first_answer_ms);
    Stop(run->child);
  }
  std::printf("process start to first answered request: median %.1f ms, best %.1f ms (5 starts)\n", Median(starts),
              *std::min_element(starts.begin(), starts.end()));

  auto run = StartProgram(root / "idle");
  if (!run) return 1;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::printf("idle resident memory before the main window loads: %ld KiB\n", ResidentKiB(run->child.pid));

  const char* browser_path = "/usr/bin/chromium";
  if (::access(browser_path, X_OK) == 0) {
    fs::create_directories(root / "browser");
    // The browser gets the full address with its token and reuses the home folders that
    // StartProgram created, but keeps its profile in a folder of its own.
    auto browser = Spawn({browser_path, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                          "--disable-background-networking", "--user-data-dir=" + (root / "browser").string(),
                          run->address},
                         Environment(root / "idle"));
    if (browser) {
      // Let the shell page, its view document and event stream load, then settle.
      std::this_thread::sleep_for(std::chrono::seconds(10));
      long peak = 0;
      for (int i = 0; i < 5; ++i) {
        // Samples the program, not the browser, and keeps the largest of five readings; a failed
        // reading of -1 cannot replace the starting 0.
        peak = std::max(peak, ResidentKiB(run->child.pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
      }
      std::printf("idle resident memory with the main window loaded: %ld KiB\n", peak);
      Stop(*browser);
    }
  } else {
    std::printf("idle resident memory with the main window loaded: not measured (no %s)\n", browser_path);
  }
  // The program must be gone before its folders are removed, or it could still write into them.
  Stop(run->child);
  fs::remove_all(root);
  return 0;
}
