// PhoneLink: transport, AT transaction, BFB exchange and mode switch.
#include "phone/phone_link.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "phone/at_answers.h"
#include "phone/bfb_frame.h"
#include "phone/last_error.h"
#include "phone/link_host.h"
#include "phone/obex_packet.h"

namespace phonaria {
namespace {

// One sequence number for the whole program, as the phone expects it across
// links: reset by every CONNECT, advanced by every data frame.
std::uint8_t g_next_sequence = 0;
std::uint8_t g_last_sequence = 0;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------- opening

bool PhoneLink::Open(int port, int baud, int dtr) {
  port &= 0xFF;
  const std::string path = GetLinkHost().Settings().DevicePath(port);
  return OpenDevice(path, port == 0, baud, dtr);
}

bool PhoneLink::OpenDevice(const std::string& path, bool infrared, int baud, int dtr) {
  infrared_ = infrared;
  auto fail = [&] {
    LinkError error = GetLastLinkError();
    Close(true);
    SetLastLinkError(error);
    return false;
  };
  if (IsOpen()) {
    SetLastLinkError(LinkError::kGeneral);
    return fail();
  }
  if (!port_.Open(path, baud, dtr != 0)) return fail();
  buffer_.assign(kReceiveBufferSize, 0);
  baud_rate_ = baud;
  KeepLowSpeed = 0;
  ExtensionDisabled = 0;
  return true;
}

void PhoneLink::Close(bool abrupt) {
  if (!abrupt && bfb_mode_ && IsOpen()) LeaveBfbMode();
  bfb_mode_ = false;
  DisconnectOnError = 0;
  port_.Close();
  buffer_.clear();
  buffer_.shrink_to_fit();
  list_cursor_ = nullptr;
}

// ---------------------------------------------------------------- AT transaction

const char* PhoneLink::Transact(std::string_view command, const char* success, int timeout_ms) {
  if (!IsOpen()) return nullptr;
  const std::string_view pattern = success ? success : "OK";
  if (bfb_mode_) {
    std::size_t n = ExchangeFrame(
        kBfbAt, std::span(reinterpret_cast<const std::uint8_t*>(command.data()), command.size()),
        timeout_ms, success, 1);
    return n ? reinterpret_cast<const char*>(buffer_.data()) : nullptr;
  }
  if (!port_.Write(std::span(reinterpret_cast<const std::uint8_t*>(command.data()),
                             command.size())))
    return nullptr;
  std::size_t received = 0;
  buffer_[0] = 0;
  for (;;) {
    if (received >= kReceiveBufferSize - 1) return nullptr;  // no verdict in a full buffer
    const std::size_t chunk = std::min<std::size_t>(512, kReceiveBufferSize - 1 - received);
    long n = port_.ReadSome(buffer_.data() + received, chunk, timeout_ms);
    if (n <= 0) {
      // Time-out, or the device went away: give up on this reply.
      port_.Purge();
      if (DisconnectOnError) Close(true);
      return nullptr;
    }
    received += static_cast<std::size_t>(n);
    buffer_[received] = 0;
    std::string_view reply(reinterpret_cast<const char*>(buffer_.data()), received);
    if (Contains(reply, pattern)) break;
    if (Contains(reply, "ERROR")) return nullptr;
  }
  std::string_view reply(reinterpret_cast<const char*>(buffer_.data()), received);
  std::size_t echo = reply.find(command);
  const std::size_t start = echo == std::string_view::npos ? 0 : echo + command.size();
  return reinterpret_cast<const char*>(buffer_.data()) + start;
}

const char* PhoneLink::Command(std::string_view command, const char* success,
                               bool first_line_only, int timeout_ms) {
  const char* text = Transact(command, success, timeout_ms);
  if (!text) return nullptr;
  while (*text == '\r' || *text == '\n') ++text;
  if (first_line_only) {
    char* cr = const_cast<char*>(std::strchr(text, '\r'));
    if (cr) *cr = 0;
  }
  return text;
}

bool PhoneLink::Ping(int tries) {
  for (int i = 0; i < tries; ++i)
    if (Command("AT\r", nullptr, true, 300)) return true;
  return false;
}

// ---------------------------------------------------------------- BFB frames

bool PhoneLink::SendFrame(std::uint8_t type, std::span<const std::uint8_t> payload) {
  if (!IsOpen()) return false;
  for (std::size_t pos = 0; pos < payload.size(); pos += kBfbChunkMax) {
    auto part = payload.subspan(pos, std::min(kBfbChunkMax, payload.size() - pos));
    if (!port_.Write(BuildBfbChunks(type, part))) return false;
  }
  return true;
}

bool PhoneLink::SendObexAck() { return SendFrame(kBfbData, ObexAckPayload()); }

bool PhoneLink::ReadChunk(int timeout_ms, std::uint8_t* type, std::vector<std::uint8_t>* payload) {
  std::uint8_t header[3];
  if (!port_.ReadExact(header, 3, timeout_ms)) {
    port_.Purge();
    return false;
  }
  if (!BfbChunkHeaderValid(header[0], header[1], header[2])) return false;
  payload->resize(header[1]);
  if (!port_.ReadExact(payload->data(), header[1], timeout_ms)) {
    port_.Purge();
    return false;
  }
  *type = header[0];
  return true;
}

void PhoneLink::DrainLine() {
  std::uint8_t block[32];
  while (port_.ReadSome(block, sizeof block, 100) > 0) {
  }
}

std::size_t PhoneLink::ExchangeFrame(std::uint8_t type, std::span<const std::uint8_t> payload,
                                     int timeout_ms, const char* success, int tries) {
  if (!IsOpen()) return 0;
  // Keep the payload: it may point into the reply buffer that the answer overwrites.
  const std::vector<std::uint8_t> sent(payload.begin(), payload.end());
  SendFrame(type, sent);  // a failed send shows as a missing answer
  if (tries < 1) tries = 1;
  const bool data = type == kBfbData;
  const std::string_view pattern = success ? success : "OK";
  std::uint8_t chunk_type = 0;
  std::vector<std::uint8_t> chunk;
  for (int attempt = 0; attempt < tries && IsOpen(); ++attempt) {
    if (attempt > 0) {
      DrainLine();
      timeout_ms = 5000;
    }
    if (type == kBfbSpeed || type == kBfbInterface) {
      if (!ReadChunk(timeout_ms, &chunk_type, &chunk) || chunk_type != type) break;
      bool good;
      if (type == kBfbSpeed) {
        good = chunk.size() == sent.size() && !sent.empty() && chunk[0] == 0xCC &&
               std::equal(sent.begin() + 1, sent.end(), chunk.begin() + 1);
      } else {
        good = chunk.size() == sent.size() + 1 && chunk.back() == 0xAA &&
               std::equal(sent.begin(), sent.end(), chunk.begin());
      }
      if (!good) return 0;
      std::copy(chunk.begin(), chunk.end(), buffer_.begin());
      buffer_[chunk.size()] = 0;
      return chunk.size();
    }
    if (type == kBfbAt) {
      std::size_t length = 0;
      buffer_[0] = 0;
      bool failed = false;
      for (;;) {
        if (!ReadChunk(timeout_ms, &chunk_type, &chunk) || chunk_type != type ||
            chunk.size() > kReceiveBufferSize - 1 - length) {
          failed = true;
          break;
        }
        std::copy(chunk.begin(), chunk.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
        length += chunk.size();
        buffer_[length] = 0;
        std::string_view text(reinterpret_cast<const char*>(buffer_.data()), length);
        if (Contains(text, pattern)) return length;
        if (Contains(text, "ERROR")) return 0;
      }
      if (failed) break;
    }
    if (data) {
      ObexAnswerReceiver receiver(g_last_sequence, kReceiveBufferSize - 1);
      for (;;) {
        if (!ReadChunk(timeout_ms, &chunk_type, &chunk) || chunk_type != type) break;
        auto state = receiver.Feed(chunk);
        if (state == ObexAnswerReceiver::State::kMore) continue;
        if (state == ObexAnswerReceiver::State::kFailed) break;
        auto packet = receiver.packet();
        std::copy(packet.begin(), packet.end(), buffer_.begin());
        buffer_[packet.size()] = 0;
        SendObexAck();
        return packet.size();
      }
      continue;  // the next attempt waits for the phone to repeat its answer
    }
    break;
  }
  if (!IsOpen()) return 0;
  if (data && tries > 1) SendObexAck();
  if (DisconnectOnError) Close(true);
  return 0;
}

std::optional<std::span<const std::uint8_t>> PhoneLink::ObexRequest(
    const std::vector<std::uint8_t>& packet, int timeout_ms, int tries) {
  if (!IsOpen()) return std::nullopt;
  if (!packet.empty() && packet[0] == kObexConnect) g_next_sequence = 0;
  g_last_sequence = g_next_sequence++;
  std::vector<std::uint8_t> payload = BuildObexDataPayload(packet, g_last_sequence);
  std::size_t n = ExchangeFrame(kBfbData, payload, timeout_ms, nullptr, tries);
  if (n == 0 || !IsOpen()) return std::nullopt;
  return std::span<const std::uint8_t>(buffer_.data(), n);
}

bool PhoneLink::ObexRequestOk(const std::vector<std::uint8_t>& packet, int timeout_ms) {
  auto answer = ObexRequest(packet, timeout_ms, 5);
  return answer && answer->size() >= 3 && (*answer)[0] == kObexSuccess;
}

bool PhoneLink::EnterBfbMode() {
  if (ExtensionDisabled) return false;
  if (!Command("at^sbfb=1\r", "OK", true, 5000) && !Command("at^sbfb=1\r", "OK", true, 5000))
    return false;
  port_.SetBaud(57600);
  SleepMs(200);
  const std::vector<std::uint8_t> check = InterfaceCheckPayload();
  if (ExchangeFrame(kBfbInterface, check, 500, nullptr, 1) != 0) {
    if (!KeepLowSpeed) {
      ExchangeFrame(kBfbSpeed, BuildSpeedPayload("115200"), 500, nullptr, 1);
      port_.SetBaud(115200);
      SleepMs(200);
    }
    auto answer = ObexRequest(BuildObexConnect(), 5000, 5);
    if (answer && !answer->empty() && (*answer)[0] == kObexSuccess) {
      bfb_mode_ = true;
      return true;
    }
  }
  LeaveBfbMode();
  return false;
}

bool PhoneLink::LeaveBfbMode() {
  ObexRequest(BuildObexDisconnect(), 200, 1);
  static constexpr std::string_view kLeave = "at^sbfb=0\r";
  ExchangeFrame(kBfbAt, std::span(reinterpret_cast<const std::uint8_t*>(kLeave.data()), kLeave.size()),
                500, nullptr, 1);
  SleepMs(100);
  if (IsOpen()) port_.SetBaud(baud_rate_);
  bfb_mode_ = false;
  return true;
}

void PhoneLink::RecoverAtMode() {
  if (!IsOpen() || bfb_mode_) return;
  static constexpr std::string_view kLeave = "at^sbfb=0\r";
  const auto leave =
      std::span(reinterpret_cast<const std::uint8_t*>(kLeave.data()), kLeave.size());
  for (int speed : {115200, 57600}) {
    port_.SetBaud(speed);
    if (ExchangeFrame(kBfbAt, leave, 300, nullptr, 1) != 0) break;
  }
  SleepMs(100);
  port_.SetBaud(baud_rate_);
  port_.Purge();
}

}  // namespace phonaria
