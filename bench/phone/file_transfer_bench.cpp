// File transfer over a throttled phonesim: put and get 256 KiB through the
// program's link and through phonaria-tool, and the same with obexftp when it
// is installed. Prints bytes per second, efficiency (payload bytes per second
// divided by line baud / 10) and CPU seconds per wall second.
//
// usage: file_transfer_bench [BUILD_DIR]   (default: $PHONARIA_BINARY_DIR or the
// build folder this program lives in)
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "phone/link_host.h"
#include "phone/phone_link.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kFileBytes = 256 * 1024;
constexpr int kLineBaud = 115200;
// obexftp stays at the 57600 baud of BFB mode. Its BFB writer reports the 32-byte frames it wrote
// where its OBEX library expects bytes, so the library sends every request packet again, less that
// many bytes, until nothing is left: some 30 times the bytes of each of its 1024-byte put packets
// cross the line. Its put of the whole file would take some 25 minutes (it does finish), so its
// put rate is taken from a smaller file.
constexpr int kObexftpBaud = 57600;
constexpr std::size_t kObexftpPutBytes = 16 * 1024;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

struct Phonesim {
  pid_t pid = -1;
  std::string device;
  ~Phonesim() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Starts the phonesim executable on a copy of an image; reads the device path it prints.
bool StartPhonesim(const fs::path& exe, const fs::path& image, const fs::path& transcript, Phonesim* sim) {
  int out[2];
  if (pipe(out) != 0) return false;
  sim->pid = fork();
  if (sim->pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(exe.c_str(), exe.c_str(), "--image", image.c_str(), "--throttle", "--transcript",
          transcript.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(out[0]);
  sim->device = line;
  return !line.empty();
}

struct RunResult {
  bool ok = false;
  bool finished = false;  // ran to its end, whatever its exit status
  double wall = 0;
  double cpu = 0;
};

// Runs a program to its end, or kills it after `limit_s` seconds.
RunResult RunChild(const std::vector<std::string>& argv, int limit_s = 300) {
  RunResult result;
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (Seconds(Clock::now() - start) > limit_s) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    usleep(20000);
  }
  result.wall = Seconds(Clock::now() - start);
  result.cpu = CpuSeconds(usage);
  result.finished = WIFEXITED(status);
  result.ok = result.finished && WEXITSTATUS(status) == 0;
  return result;
}

// Prints one run's figures; returns its rate in bytes per second (0 when it failed).
double Print(const char* what, bool ok, std::size_t bytes, double wall, double cpu, int baud) {
  if (!ok) {
    std::printf("%-38s FAILED (after %.1f s)\n", what, wall);
    return 0;
  }
  const double rate = static_cast<double>(bytes) / wall;
  std::printf("%-38s %7.2f KiB/s  efficiency %.3f  (line %d baud)  cpu/wall %.3f\n", what, rate / 1024,
              rate / (baud / 10.0), baud, cpu / wall);
  return rate;
}

// One direction side by side: each rate as a share of its own line (obexftp's line is slower).
void PrintBeside(const char* what, double link, double tool, double obexftp) {
  auto share = [](double rate, int baud) { return rate > 0 ? rate / (baud / 10.0) : 0.0; };
  std::printf("%-38s link %.3f  phonaria-tool %.3f  obexftp %.3f\n", what, share(link, kLineBaud),
              share(tool, kLineBaud), share(obexftp, kObexftpBaud));
}

void PrintRatio(const char* what, double ours, double theirs) {
  if (ours > 0 && theirs > 0) std::printf("%-38s %7.2f\n", what, ours / theirs);
  else std::printf("%-38s n/a\n", what);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(fa), {}) ==
         std::vector<char>(std::istreambuf_iterator<char>(fb), {});
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  fs::path build;
  if (argc > 1) build = argv[1];
  else if (const char* env = std::getenv("PHONARIA_BINARY_DIR")) build = env;
  else build = fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path();
  const fs::path phonesim = build / "sim/phonesim";
  const fs::path tool = build / "tools/phonaria-tool/phonaria-tool";
  const fs::path source = fs::path(PHONARIA_SOURCE_DIR);
  if (!fs::exists(phonesim)) {
    std::fprintf(stderr, "file_transfer_bench: %s not built\n", phonesim.c_str());
    return 1;
  }
  const fs::path work = fs::temp_directory_path() / ("phonaria-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  fs::copy(source / "sim/images/demo-s55", work / "image", fs::copy_options::recursive);
  std::vector<std::uint8_t> payload(kFileBytes);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  {
    std::ofstream out(work / "payload.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  }
  std::printf("file transfer of %zu bytes over phonesim throttled to the line speed\n", kFileBytes);

  double link_put = 0, link_get = 0, tool_put = 0, tool_get = 0, obexftp_put = 0, obexftp_get = 0;

  // 1. The program's link, transfer only (connection excluded).
  {
    Phonesim sim;
    if (!StartPhonesim(phonesim, work / "image", work / "link.transcript", &sim)) return 1;
    phonaria::ConnectionSettings settings;
    settings.com_devices[0] = sim.device;
    phonaria::StderrLinkHost host(settings);
    phonaria::SetLinkHost(&host);
    phonaria::PhoneLink* link = phonaria::ConnectPhone(true);
    if (!link || !link->ChangeFolder("\\eBook", false)) {
      std::printf("link: cannot connect\n");
      return 1;
    }
    const int baud = link->KeepLowSpeed ? 57600 : kLineBaud;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    auto start = Clock::now();
    bool ok = link->PutFile("bench.bin", payload, nullptr);
    double wall = Seconds(Clock::now() - start);
    getrusage(RUSAGE_SELF, &after);
    link_put = Print("link put", ok, kFileBytes, wall, CpuSeconds(after) - CpuSeconds(before), baud);

    getrusage(RUSAGE_SELF, &before);
    start = Clock::now();
    ok = link->GetFile("bench.bin", phonaria::PagedBuffer::kFileCopyBytes) == payload;
    wall = Seconds(Clock::now() - start);
    getrusage(RUSAGE_SELF, &after);
    link_get = Print("link get", ok, kFileBytes, wall, CpuSeconds(after) - CpuSeconds(before), baud);
    phonaria::DisconnectPhone();
    phonaria::SetLinkHost(nullptr);
  }

  // 2. phonaria-tool as its own process (connection and leaving BFB mode included).
  if (fs::exists(tool)) {
    Phonesim sim;
    if (!StartPhonesim(phonesim, work / "image", work / "tool.transcript", &sim)) return 1;
    RunResult put = RunChild({tool.string(), "--device", sim.device, "fs", "put",
                              (work / "payload.bin").string(), "/eBook/tool.bin"});
    tool_put = Print("phonaria-tool fs put (whole run)", put.ok, kFileBytes, put.wall, put.cpu, kLineBaud);
    RunResult get = RunChild({tool.string(), "--device", sim.device, "fs", "get", "/eBook/tool.bin",
                              (work / "tool.back").string()});
    get.ok = get.ok && SameFile(work / "payload.bin", work / "tool.back");
    tool_get = Print("phonaria-tool fs get (whole run)", get.ok, kFileBytes, get.wall, get.cpu, kLineBaud);
  }

  // 3. obexftp over the same kind of line, for comparison.
  if (system("command -v obexftp >/dev/null 2>&1") == 0) {
    // The file to get is in the phone's image from the start.
    fs::copy_file(work / "payload.bin", work / "image/files/eBook/payload.bin");
    Phonesim sim;
    if (!StartPhonesim(phonesim, work / "image", work / "obexftp.transcript", &sim)) return 1;
    const fs::path cwd = fs::current_path();
    fs::current_path(work);
    {
      std::vector<std::uint8_t> part(payload.begin(), payload.begin() + kObexftpPutBytes);
      std::ofstream out(work / "part.bin", std::ios::binary);
      out.write(reinterpret_cast<const char*>(part.data()), static_cast<std::streamsize>(part.size()));
    }
    RunResult put = RunChild({"obexftp", "-t", sim.device, "-c", "/eBook", "-p", "part.bin"}, 300);
    // obexftp's exit status says nothing (it exits with 255 after a good transfer): what
    // arrived is compared instead, the put's file fetched back.
    fs::create_directories(work / "obexftp-get");
    fs::current_path(work / "obexftp-get");
    RunResult check = RunChild({"obexftp", "-t", sim.device, "-c", "/eBook", "-g", "part.bin"}, 120);
    put.ok = put.finished && check.finished && SameFile(work / "part.bin", work / "obexftp-get/part.bin");
    obexftp_put = Print("obexftp -t put of 16 KiB (whole run)", put.ok, kObexftpPutBytes, put.wall, put.cpu,
                        kObexftpBaud);
    RunResult get = RunChild({"obexftp", "-t", sim.device, "-c", "/eBook", "-g", "payload.bin"}, 300);
    get.ok = get.finished && SameFile(work / "payload.bin", work / "obexftp-get/payload.bin");
    obexftp_get = Print("obexftp -t get (whole run)", get.ok, kFileBytes, get.wall, get.cpu, kObexftpBaud);
    fs::current_path(cwd);
  } else {
    std::printf("obexftp not installed: no comparison\n");
  }
  PrintBeside("put efficiency (0: failed or not run)", link_put, tool_put, obexftp_put);
  PrintBeside("get efficiency (0: failed or not run)", link_get, tool_get, obexftp_get);
  PrintRatio("put ratio phonaria-tool/obexftp", tool_put, obexftp_put);
  PrintRatio("get ratio phonaria-tool/obexftp", tool_get, obexftp_get);
  PrintRatio("put ratio link/obexftp", link_put, obexftp_put);
  PrintRatio("get ratio link/obexftp", link_get, obexftp_get);
  std::printf("transcripts in %s\n", work.c_str());
  return 0;
}
