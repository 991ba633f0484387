// What a host sees of the simulated phone's speed: AT round trips per second and OBEX file reads,
// unpaced and paced to 115200 baud, through the real pty.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/bfb_codec.h"
#include "sim/embedded.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Puts the terminal in raw mode so that carriage returns and binary frame bytes pass unchanged and
// nothing is echoed. The descriptor is non-blocking, so the read and write helpers below wait with
// poll.
int OpenRaw(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  cfsetspeed(&t, B115200);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

void WriteAll(int fd, const Bytes& b) {
  size_t pos = 0;
  while (pos < b.size()) {
    ssize_t n = write(fd, b.data() + pos, b.size() - pos);
    // A short write moves pos on by what was taken. With a full buffer the loop waits up to 50 ms
    // for room and tries again.
    if (n > 0) pos += static_cast<size_t>(n);
    else {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 50);
    }
  }
}

Bytes ReadN(int fd, size_t n) {
  Bytes out;
  auto end = Clock::now() + std::chrono::seconds(30);
  while (out.size() < n && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      uint8_t buf[4096];
      // Never asks for more than is still missing: further bytes belong to the next chunk, whose
      // header ReadAnswer reads separately. After 30 seconds the result may be shorter than n.
      ssize_t r = read(fd, buf, std::min(sizeof buf, n - out.size()));
      if (r > 0) out.insert(out.end(), buf, buf + r);
    }
  }
  return out;
}

std::string ReadUntilOk(int fd) {
  std::string text;
  auto end = Clock::now() + std::chrono::seconds(10);
  // Searches all text gathered so far, so an OK split between two reads is still found.
  while (text.find("OK\r\n") == std::string::npos && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buf[512];
      ssize_t r = read(fd, buf, sizeof buf);
      if (r > 0) text.append(buf, static_cast<size_t>(r));
    }
  }
  return text;
}

// One data-frame answer: chunk headers and payloads until the declared length is complete.
Bytes ReadAnswer(int fd) {
  Bytes payload;
  while (true) {
    Bytes head = ReadN(fd, 3);
    // A short header means the wait ran out; the empty answer ends the loop in ObexRead.
    if (head.size() < 3) return {};
    Bytes body = ReadN(fd, head[1]);
    payload.insert(payload.end(), body.begin(), body.end());
    // Bytes 3 and 4 hold the length, high byte first, and are read only once they have arrived.
    // The 7 are 5 bytes before the data and 2 after: a length of 0x0102 (258) needs 265 bytes.
    if (payload.size() >= 5 && payload.size() >= 7u + ((payload[3] << 8) | payload[4])) break;
  }
  WriteAll(fd, phonesim::EncodeChunks(0x16, Bytes{0x01, 0xFE}));
  return Bytes(payload.begin() + 5, payload.end() - 2);
}

Bytes Exchange(int fd, uint8_t& seq, const Bytes& packet) {
  // The caller's seq goes up by one with each packet and wraps from 255 to 0.
  WriteAll(fd, phonesim::EncodeChunks(0x16, phonesim::EncodeDataPayload(packet[0] == 0x80 ? 2 : 3, seq++, packet)));
  return ReadAnswer(fd);
}

// Reads the file of `size` bytes from the phone's root; returns bytes per second.
double ObexRead(bool throttle, const std::string& image, size_t size) {
  phonesim::Options o;
  o.image_dir = image;
  o.throttle = throttle;
  std::string error;
  auto phone = phonesim::Phone::Start(o, &error);
  if (!phone) return 0;
  int fd = OpenRaw(phone->device_path());
  WriteAll(fd, Bytes{'A', 'T', '^', 'S', 'B', 'F', 'B', '=', '1', '\r'});
  // The command's answer must be read off first, or its text would be taken for a chunk header.
  ReadUntilOk(fd);
  uint8_t seq = 0;
  // OBEX Connect: the length 0x001A is the packet's 26 bytes, and the Target header's 0x0013 is 3
  // bytes plus a 16-byte identifier.
  Exchange(fd, seq, Bytes{0x80, 0x00, 0x1A, 0x10, 0x00, 0x40, 0x06, 0x46, 0x00, 0x13, 0x6B, 0x01, 0xCB,
                          0x31, 0x41, 0x06, 0x11, 0xD4, 0x9A, 0x77, 0x00, 0x50, 0xDA, 0x3F, 0x47, 0x1F});
  // OBEX Get with a Name header; both lengths are filled in below.
  Bytes get{0x83, 0x00, 0x00, 0x01, 0x00, 0x00};
  // Names travel as two-byte characters, high byte first, with a two-byte zero at the end.
  // "big.bin" takes 16 bytes, so the packet length is 22 and the header length 19. Only the low
  // length bytes are set, so the packet must stay under 256 bytes.
  for (char c : std::string("big.bin")) get.insert(get.end(), {0, static_cast<uint8_t>(c)});
  get.insert(get.end(), {0, 0});
  get[2] = static_cast<uint8_t>(get.size());
  get[5] = static_cast<uint8_t>(get.size() - 3);
  // The clock starts after the connect, so only the file transfer is timed.
  auto t0 = Clock::now();
  size_t received = 0;
  Bytes answer = Exchange(fd, seq, get);
  while (!answer.empty()) {
    received += answer.size() > 6 ? answer.size() - 6 : 0;  // body bytes, about
    // 0x90 is OBEX Continue, answered with an empty Get for the next part; another code ends the
    // transfer.
    if (answer[0] != 0x90) break;
    answer = Exchange(fd, seq, Bytes{0x83, 0x00, 0x03});
  }
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  close(fd);
  // A transfer that broke off counts as speed 0, not as a fast short one.
  if (received < size) return 0;
  return static_cast<double>(size) / seconds;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  fs::path image = fs::temp_directory_path() / ("sim_bench_" + std::to_string(getpid()));
  fs::create_directories(image / "files");
  std::ofstream(image / "phone.ini") << "manufacturer = SIEMENS\nmodel = S55\nmemory_total = 4194304\n";
  const size_t big = 256 * 1024, small = 32 * 1024;
  {
    // The inner block closes the stream, so the file is complete on disk before a phone reads it.
    std::ofstream out(image / "files" / "big.bin", std::ios::binary);
    for (size_t i = 0; i < big; ++i) out.put(static_cast<char>(i));
  }

  phonesim::Options o;
  o.image_dir = image.string();
  std::string error;
  auto phone = phonesim::Phone::Start(o, &error);
  if (!phone) {
    std::fprintf(stderr, "cannot start: %s\n", error.c_str());
    return 1;
  }
  int fd = OpenRaw(phone->device_path());
  const int rounds = 2000;
  auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    WriteAll(fd, Bytes{'A', 'T', '+', 'C', 'S', 'Q', '\r'});
    ReadUntilOk(fd);
  }
  double at_rate = rounds / std::chrono::duration<double>(Clock::now() - t0).count();
  close(fd);
  // Ends this phone before ObexRead starts its own on the same image.
  phone.reset();
  std::printf("AT+CSQ round trips, unpaced:            %10.0f per second\n", at_rate);
  std::printf("OBEX GET of 256 KiB, unpaced:           %10.0f bytes per second\n", ObexRead(false, image.string(), big));
  {
    // A smaller file for the paced run: at 11520 bytes per second, 256 KiB would take about 23
    // seconds, 32 KiB about 3.
    std::ofstream out(image / "files" / "big.bin", std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < small; ++i) out.put(static_cast<char>(i));
  }
  std::printf("OBEX GET of 32 KiB, paced to 115200:    %10.0f bytes per second (line limit 11520)\n",
              ObexRead(true, image.string(), small));
  std::error_code ec;
  fs::remove_all(image, ec);
  return 0;
}
