/*
 * Plays the host's end of the serial line for the simulator tests. Start launches a phone and
 * opens its pty; from then on bytes go out through Send and come back through the timed Read
 * calls, which return what they have when time runs out instead of failing. For BFB, an OBEX
 * packet is wrapped by DataFrame and cut up by Chunks, and ReadDataFrame joins the answer again.
 * EnterBfb has to succeed before Exchange is of use, since it switches the phone from AT commands
 * and opens the OBEX connection.
 */
#include "tests/sim/sim_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>


namespace simtest {

std::string ImageDir(const std::string& name) {
  const char* src = std::getenv("PHONARIA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/sim/images/" + name;
}

Host::Host(const std::string& device) {
  // O_NONBLOCK makes read and write return at once, leaving all waiting to poll and its limits.
  // O_NOCTTY keeps the pty from becoming the test's controlling terminal.
  fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return;
  termios t{};
  tcgetattr(fd_, &t);
  // Without raw mode the terminal layer would echo the phone's output back to it, hold input until
  // a line end and translate CR and LF, which breaks binary frames.
  cfmakeraw(&t);
  cfsetspeed(&t, B115200);
  tcsetattr(fd_, TCSANOW, &t);
}

void Host::SetSpeed(int bps) {
  termios t{};
  tcgetattr(fd_, &t);
  // Speeds other than 9600 and 57600 select 115200.
  cfsetspeed(&t, bps == 9600 ? B9600 : bps == 57600 ? B57600 : B115200);
  tcsetattr(fd_, TCSANOW, &t);
}

Host::~Host() {
  if (fd_ >= 0) close(fd_);
}

void Host::Send(const Bytes& b) {
  size_t pos = 0;
  while (pos < b.size()) {
    ssize_t n = write(fd_, b.data() + pos, b.size() - pos);
    if (n > 0) pos += static_cast<size_t>(n);
    else {
      // No progress usually means the pty's buffer is full, so wait up to 100 ms for room before
      // trying again.
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
}

static bool Contains(const Bytes& b, const std::string& pattern) {
  return std::string(b.begin(), b.end()).find(pattern) != std::string::npos;
}

Bytes Host::ReadUntil(const std::string& pattern, int timeout_ms) {
  Bytes out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The search covers everything read so far, so a pattern split across two reads is still found.
  // Bytes that arrived behind the pattern in the same read are returned with it.
  while (!Contains(out, pattern) && std::chrono::steady_clock::now() < end) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      uint8_t buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) out.insert(out.end(), buf, buf + n);
    }
  }
  return out;
}

Bytes Host::ReadCount(size_t count, int timeout_ms) {
  Bytes out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (out.size() < count && std::chrono::steady_clock::now() < end) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      uint8_t b;
      // Reading single bytes leaves whatever follows `count` in the pty for the next call.
      // ReadDataFrame depends on this to take a header and then exactly its body.
      if (read(fd_, &b, 1) == 1) out.push_back(b);
    }
  }
  return out;
}

Bytes Host::ReadFor(int ms) { return ReadUntil(std::string(1, '\x01') + "never-arrives", ms); }

Running Start(const std::string& image, const std::string& model, const std::vector<std::string>& faults,
              const std::string& transcript) {
  phonesim::Options o;
  o.image_dir = ImageDir(image);
  o.model = model;
  o.faults = faults;
  o.transcript_path = transcript;
  Running r;
  std::string error;
  r.phone = phonesim::Phone::Start(o, &error);
  // When the phone fails to start, both pointers stay null and the error text is dropped, so
  // callers must test `phone` before touching `host`.
  if (r.phone) r.host = std::make_unique<Host>(r.phone->device_path());
  return r;
}

// The host builds its frames on its own, so that the phone's codec is checked against them
// rather than against itself.
namespace {

// PPP's frame check sequence (CRC-16, reflected polynomial 0x8408), bit by bit.
uint16_t FcsUpdate(uint16_t fcs, const Bytes& bytes, size_t from) {
  for (size_t i = from; i < bytes.size(); ++i) {
    fcs ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) fcs = (fcs & 1) ? static_cast<uint16_t>((fcs >> 1) ^ 0x8408) : fcs >> 1;
  }
  return fcs;
}

}  // namespace

Bytes Chunks(uint8_t type, const Bytes& payload) {
  Bytes out;
  // A 40-byte payload becomes chunks of 32 and 8 bytes, with headers 16 20 36 and 16 08 1E for
  // type 0x16. An empty payload yields no chunk.
  for (size_t pos = 0; pos < payload.size(); pos += 32) {
    const size_t n = std::min<size_t>(32, payload.size() - pos);
    out.insert(out.end(), {type, static_cast<uint8_t>(n), static_cast<uint8_t>(type ^ n)});
    out.insert(out.end(), payload.begin() + static_cast<long>(pos), payload.begin() + static_cast<long>(pos + n));
  }
  return out;
}

Bytes DataFrame(uint8_t kind, uint8_t seq, const Bytes& packet) {
  Bytes payload{kind, static_cast<uint8_t>(~kind), seq, static_cast<uint8_t>(packet.size() >> 8),
                static_cast<uint8_t>(packet.size() & 0xFF)};
  payload.insert(payload.end(), packet.begin(), packet.end());
  // The check starts at index 2, leaving out the kind and its complement. It is sent inverted and
  // low byte first, while the length before it goes high byte first.
  const uint16_t check = static_cast<uint16_t>(~FcsUpdate(0xFFFF, payload, 2));
  payload.push_back(static_cast<uint8_t>(check & 0xFF));
  payload.push_back(static_cast<uint8_t>(check >> 8));
  return Chunks(0x16, payload);
}

// Running the sum over data plus its own inverted check always ends at F0B8, so the check bytes
// need not be split off. Seven is the size of a frame with an empty packet.
bool CheckBytesGood(const Bytes& payload) { return payload.size() >= 7 && FcsUpdate(0xFFFF, payload, 2) == 0xF0B8; }

Bytes Ack() { return Chunks(0x16, {0x01, 0xFE}); }

Bytes ReadDataFrame(Host& host, int timeout_ms) {
  Bytes payload;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    // The clock may pass the deadline between the loop test and this line, hence the floor of 1 ms
    // below.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    Bytes head = host.ReadCount(3, std::max(left, 1));
    if (head.size() < 3 || head[0] != 0x16 || (head[0] ^ head[1]) != head[2]) return {};
    Bytes body = host.ReadCount(head[1], 2000);
    payload.insert(payload.end(), body.begin(), body.end());
    // Seven covers the five leading and two check bytes: a 3-byte packet completes at 10. The
    // check bytes are not verified here, which lets tests receive a deliberately damaged frame and
    // call CheckBytesGood on it.
    if (payload.size() >= 5 && payload.size() >= size_t{7} + ((payload[3] << 8) | payload[4])) return payload;
  }
  return {};
}

bool EnterBfb(Host& host) {
  host.Send("at^sbfb=1\r");
  if (Text(host.ReadUntil("OK\r\n")).find("OK") == std::string::npos) return false;
  host.Send(Bytes{0x02, 0x01, 0x03, 0x14});
  if (host.ReadCount(5) != Bytes{0x02, 0x02, 0x00, 0x14, 0xAA}) return false;
  // An OBEX connect of 26 bytes (001A): seven fixed bytes, then a Target header of 19 (0013)
  // holding a 16-byte identifier. It uses sequence 0, and A0 in the answer means success.
  Bytes connect = Hex("80001A10004006460013" "6B01CB31410611D49A770050DA3F471F");
  Bytes answer = Exchange(host, 0, connect);
  return !answer.empty() && answer[0] == 0xA0;
}

Bytes Exchange(Host& host, uint8_t seq, const Bytes& packet, int timeout_ms) {
  // The packet must not be empty, as its first byte picks the kind: 2 for an OBEX connect, 3 for
  // the rest.
  host.Send(DataFrame(packet[0] == 0x80 ? 0x02 : 0x03, seq, packet));
  Bytes payload = ReadDataFrame(host, timeout_ms);
  if (payload.size() < 7) return {};
  // Unacknowledged answers are repeated by the phone and would sit in front of the next one.
  host.Send(Ack());
  return Bytes(payload.begin() + 5, payload.end() - 2);
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes Hex(const std::string& hex) {
  Bytes out;
  // Digits are taken in pairs; a single one left at the end is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace simtest
