// Drives a simulated phone through its pty as a host would: raw bytes out, bytes in with time-outs.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/embedded.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

std::string ImageDir(const std::string& name);  // sim/images/<name> in the source tree

class Host {
 public:
  explicit Host(const std::string& device);
  ~Host();
  bool ok() const { return fd_ >= 0; }
  void SetSpeed(int bps);
  void Send(const Bytes& b);
  void Send(const std::string& s) { Send(Bytes(s.begin(), s.end())); }
  // Reads until `pattern` has arrived (or `count` bytes, when pattern is empty) or the time-out passes.
  Bytes ReadUntil(const std::string& pattern, int timeout_ms = 5000);
  Bytes ReadCount(size_t count, int timeout_ms = 5000);
  // Whatever arrives within the time.
  Bytes ReadFor(int ms);

 private:
  int fd_ = -1;
};

struct Running {
  std::unique_ptr<phonesim::Phone> phone;
  std::unique_ptr<Host> host;
};
Running Start(const std::string& image = "test-small", const std::string& model = "S55",
              const std::vector<std::string>& faults = {}, const std::string& transcript = "");

// BFB helpers as a host builds them.
Bytes Chunks(uint8_t type, const Bytes& payload);
Bytes DataFrame(uint8_t kind, uint8_t seq, const Bytes& packet);
// True when a data-frame payload's two check bytes match everything from its sequence number on.
bool CheckBytesGood(const Bytes& payload);
Bytes Ack();
// Enters BFB mode (at^sbfb=1, interface check) and opens the OBEX connection; true on success.
bool EnterBfb(Host& host);
// Sends one OBEX packet in a data frame, reads the whole answer frame, acknowledges it; returns the packet.
Bytes Exchange(Host& host, uint8_t seq, const Bytes& packet, int timeout_ms = 5000);
// Reads one complete data frame answer (its chunk payloads joined); empty on time-out.
Bytes ReadDataFrame(Host& host, int timeout_ms);
std::string Text(const Bytes& b);
inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Hex(const std::string& hex);

}  // namespace simtest
