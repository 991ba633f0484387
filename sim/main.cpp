// phonesim: serves a simulated phone on a pty until killed.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/embedded.h"

namespace {

// The handler just stores the number here, since very little is allowed inside a signal handler;
// the main loop acts on it.
std::atomic<int> g_signal{0};
void OnSignal(int sig) { g_signal = sig; }

void Usage() {
  std::fprintf(stderr,
               "usage: phonesim [--image DIR] [--model S55|S35|6688|MODEM] [--throttle] [--persist]\n"
               "                [--obex-max BYTES]\n"
               "                [--transcript FILE] [--fault KIND[:ARG]]... [--link PATH] [--control SOCKET]\n"
               "prints the device path on its first line and serves until killed.\n"
               "SIGUSR1: serial BREAK; SIGUSR2: clear all faults.\n"
               "control socket lines: \"fault KIND[:ARG]\", \"clear\", \"break\".\n");
}

// Handles one control line; the answer is "ok" or "error".
bool Control(phonesim::Phone& phone, const std::string& line) {
  if (line == "clear") {
    phone.ClearFaults();
    return true;
  }
  if (line == "break") {
    phone.Break();
    return true;
  }
  // The six characters of "fault " are cut off, so "fault drop:100" passes "drop:100" to AddFault.
  if (line.rfind("fault ", 0) == 0) return phone.AddFault(line.substr(6));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  phonesim::Options options;
  std::string control_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument and moves i past it. When there is none it returns false, so
    // the option matches nothing below and falls through to Usage and exit code 2.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--image" && value(&options.image_dir)) continue;
    if (a == "--model" && value(&options.model)) continue;
    if (a == "--transcript" && value(&options.transcript_path)) continue;
    if (a == "--link" && value(&options.link_path)) continue;
    if (a == "--control" && value(&control_path)) continue;
    if (a == "--fault" && value(&v)) {
      options.faults.push_back(v);
      continue;
    }
    if (a == "--obex-max" && value(&v)) {
      // Base 0 accepts decimal, hexadecimal and octal: 2048, 0x800 and 04000 mean the same.
      options.obex_max_request = std::strtoul(v.c_str(), nullptr, 0);
      continue;
    }
    if (a == "--throttle") {
      options.throttle = true;
      continue;
    }
    if (a == "--persist") {
      options.persist = true;
      continue;
    }
    Usage();
    return 2;
  }
  std::string error;
  auto phone = phonesim::Phone::Start(options, &error);
  if (!phone) {
    std::fprintf(stderr, "phonesim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", phone->device_path().c_str());
  // Stdout is normally block-buffered on a pipe; without the flush a program reading the device
  // path would not see it while the phone serves.
  std::fflush(stdout);

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) sigaction(sig, &sa, nullptr);

  int listener = -1;
  if (!control_path.empty()) {
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The >= keeps one byte for the terminating zero that strcpy writes.
    if (control_path.size() >= sizeof addr.sun_path) {
      std::fprintf(stderr, "phonesim: control socket path too long\n");
      return 1;
    }
    std::strcpy(addr.sun_path, control_path.c_str());
    // A socket file left by an earlier run would make bind fail, so it goes first.
    unlink(control_path.c_str());
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 4) != 0) {
      std::fprintf(stderr, "phonesim: cannot listen on %s\n", control_path.c_str());
      return 1;
    }
  }
  while (true) {
    // Reading and clearing in one step means a signal arriving between the two cannot be wiped
    // out.
    int sig = g_signal.exchange(0);
    if (sig == SIGUSR1) phone->Break();
    else if (sig == SIGUSR2) phone->ClearFaults();
    else if (sig != 0) break;
    pollfd p{listener, POLLIN, 0};
    // Without a listener no descriptor is watched and this is a plain 200 ms sleep. A signal cuts
    // it short; one that lands just before the call waits for the timeout at most.
    if (poll(&p, listener >= 0 ? 1 : 0, 200) > 0 && (p.revents & POLLIN)) {
      int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string buffer;
      char chunk[256];
      ssize_t n;
      pollfd cp{c, POLLIN, 0};
      // Clients are served one at a time. The loop ends when the client closes, sends nothing for
      // two seconds, or a signal interrupts the poll.
      while (poll(&cp, 1, 2000) > 0 && (n = read(c, chunk, sizeof chunk)) > 0) {
        buffer.append(chunk, static_cast<size_t>(n));
        size_t nl;
        // One read may bring several lines or part of one; the unfinished rest stays in buffer for
        // the next read.
        while ((nl = buffer.find('\n')) != std::string::npos) {
          std::string line = buffer.substr(0, nl);
          buffer.erase(0, nl + 1);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          const char* answer = Control(*phone, line) ? "ok\n" : "error\n";
          if (write(c, answer, std::strlen(answer)) < 0) break;
        }
      }
      close(c);
    }
  }
  if (listener >= 0) {
    close(listener);
    unlink(control_path.c_str());
  }
  return 0;
}
