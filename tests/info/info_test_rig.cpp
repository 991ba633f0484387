// Devices for the information page's browser tests, kept until stdin closes:
//   phone:MODEL[:FAULT]   a simulated phone (demo image)
//   slow:MODEL            a simulated phone behind a cable that only carries 57600
//   held                  a pty that another program holds exclusively
// Prints one device path per argument, in order, one per line, then "ready".
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "sim/embedded.h"
#include "tests/info/line_speed_relay.h"

int main(int argc, char** argv) {
  const char* source = std::getenv("PHONARIA_SOURCE_DIR");
  const std::string image = std::string(source ? source : ".") + "/sim/images/demo-s55";
  std::vector<std::unique_ptr<phonesim::Phone>> phones;
  std::vector<std::unique_ptr<phonaria::LineSpeedRelay>> relays;
  std::vector<int> held;
  std::vector<std::string> paths;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "held") {
      int master = -1, slave = -1;
      char name[128] = {};
      if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return 2;
      ::flock(slave, LOCK_EX | LOCK_NB);
      ::ioctl(slave, TIOCEXCL);
      held.push_back(master);
      held.push_back(slave);
      paths.push_back(name);
      continue;
    }
    const bool slow = arg.rfind("slow:", 0) == 0;
    if (!slow && arg.rfind("phone:", 0) != 0) {
      std::cerr << "unknown device " << arg << "\n";
      return 2;
    }
    std::string rest = arg.substr(arg.find(':') + 1);
    phonesim::Options options;
    options.image_dir = image;
    const std::size_t colon = rest.find(':');
    options.model = rest.substr(0, colon);
    if (colon != std::string::npos) options.faults.push_back(rest.substr(colon + 1));
    std::string error;
    auto phone = phonesim::Phone::Start(options, &error);
    if (!phone) {
      std::cerr << "phonesim: " << error << "\n";
      return 2;
    }
    if (slow) {
      auto relay = std::make_unique<phonaria::LineSpeedRelay>(phone->device_path(), 57600);
      if (!relay->ok()) return 2;
      paths.push_back(relay->path());
      relays.push_back(std::move(relay));
    } else {
      paths.push_back(phone->device_path());
    }
    phones.push_back(std::move(phone));
  }
  for (const std::string& path : paths) std::cout << path << "\n";
  std::cout << "ready" << std::endl;
  char buffer[256];
  while (::read(0, buffer, sizeof buffer) > 0) {
  }
  relays.clear();
  phones.clear();
  for (int fd : held) ::close(fd);
  return 0;
}
