#include "phone/bfb_channel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "formats/byte_view.h"
#include "phone/bfb_frame.h"
#include "phone/obex_packet.h"

namespace phonaria {
namespace {

// One sequence number for the whole program, as the phone expects it across
// links: reset by every CONNECT, advanced by every data frame.
std::uint8_t g_next_sequence = 0;
std::uint8_t g_last_sequence = 0;

constexpr std::string_view kEnterBfb = "at^sbfb=1\r";
constexpr std::string_view kLeaveBfb = "at^sbfb=0\r";
// ESC ends the data input a prompt ("> ") opened, without using what was typed.
constexpr std::string_view kCancelPrompt = "\x1b";
constexpr int kEnterTimeoutMs = 5000;
constexpr int kControlTimeoutMs = 500;   // interface check, speed change, leaving
constexpr int kRecoverTimeoutMs = 300;
constexpr int kSpeedSettleMs = 200;      // after each change of the line speed
constexpr int kLeaveSettleMs = 100;
constexpr int kRetryTimeoutMs = 5000;    // every attempt after the first
constexpr int kDrainTimeoutMs = 100;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// ---------------------------------------------------------------- frames on the line

bool BfbChannel::SendFrame(std::uint8_t type, std::span<const std::uint8_t> payload) {
  // All chunks of the frame in one write: the phone finds the whole frame on the line at once
  // rather than a chunk at a time.
  return port_.IsOpen() && port_.Write(BuildBfbChunks(type, payload));
}

bool BfbChannel::SendAck() { return SendFrame(kBfbData, ObexAckPayload()); }

std::optional<BfbChannel::Chunk> BfbChannel::ReadChunk(int timeout_ms) {
  std::array<std::uint8_t, 3> header{};
  if (!port_.ReadExact(header, timeout_ms)) {
    port_.Purge();
    return std::nullopt;
  }
  if (!BfbChunkHeaderValid(header[0], header[1], header[2])) return std::nullopt;
  Chunk chunk{header[0], std::vector<std::uint8_t>(header[1])};
  if (!port_.ReadExact(chunk.payload, timeout_ms)) {
    port_.Purge();
    return std::nullopt;
  }
  return chunk;
}

void BfbChannel::DrainLine() {
  std::array<std::uint8_t, kBfbChunkMax> block{};
  while (port_.ReadSome(block, kDrainTimeoutMs) > 0) {
  }
}

// ---------------------------------------------------------------- exchanges

std::optional<std::vector<std::uint8_t>> BfbChannel::ExchangeControl(
    std::uint8_t type, std::span<const std::uint8_t> payload, int timeout_ms) {
  if (!port_.IsOpen()) return std::nullopt;
  SendFrame(type, payload);  // a failed send shows as a missing answer
  auto chunk = ReadChunk(timeout_ms);
  if (!chunk || chunk->type != type) {
    line_failed_();
    return std::nullopt;
  }
  return std::move(chunk->payload);
}

bool BfbChannel::CheckInterface() {
  const std::vector<std::uint8_t> sent = InterfaceCheckPayload();
  auto answer = ExchangeControl(kBfbInterface, sent, kControlTimeoutMs);
  // The phone repeats the request and appends its "ready" byte.
  return answer && answer->size() == sent.size() + 1 && answer->back() == kBfbInterfaceOk &&
         std::equal(sent.begin(), sent.end(), answer->begin());
}

bool BfbChannel::RequestSpeed(int speed) {
  const std::vector<std::uint8_t> sent = BuildSpeedPayload(std::to_string(speed));
  auto answer = ExchangeControl(kBfbSpeed, sent, kControlTimeoutMs);
  // The phone repeats the request with its own first byte.
  return answer && answer->size() == sent.size() && !sent.empty() &&
         (*answer)[0] == kBfbSpeedAnswer && std::equal(sent.begin() + 1, sent.end(), answer->begin() + 1);
}

std::optional<std::string> BfbChannel::TransactAt(std::string_view command, std::string_view success,
                                                  int timeout_ms) {
  if (!port_.IsOpen()) return std::nullopt;
  SendFrame(kBfbAt, BytesOf(command));  // a failed send shows as a missing answer
  std::string answer;
  for (;;) {
    auto chunk = ReadChunk(timeout_ms);
    if (!chunk || chunk->type != kBfbAt || chunk->payload.size() > kMaxAnswerBytes - answer.size()) {
      line_failed_();
      return std::nullopt;
    }
    answer.append(chunk->payload.begin(), chunk->payload.end());
    const AtVerdict verdict = JudgeAtAnswer(answer, success);
    if (verdict == AtVerdict::kSuccess) return AnswerText(answer);
    if (verdict == AtVerdict::kError) return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> BfbChannel::ExchangeObex(std::span<const std::uint8_t> packet,
                                                                  int timeout_ms, int tries) {
  if (!port_.IsOpen()) return std::nullopt;
  if (!packet.empty() && packet[0] == kObexConnect) g_next_sequence = 0;
  g_last_sequence = g_next_sequence++;
  // A failed send shows as a missing answer.
  SendFrame(kBfbData, BuildObexDataPayload(packet, g_last_sequence));
  tries = std::max(tries, 1);
  for (int attempt = 0; attempt < tries; ++attempt) {
    if (attempt > 0) {
      DrainLine();
      timeout_ms = kRetryTimeoutMs;
    }
    ObexAnswerReceiver receiver(g_last_sequence, kMaxAnswerBytes);
    for (;;) {
      auto chunk = ReadChunk(timeout_ms);
      if (!chunk || chunk->type != kBfbData) break;
      const auto state = receiver.Feed(chunk->payload);
      if (state == ObexAnswerReceiver::State::kMore) continue;
      if (state == ObexAnswerReceiver::State::kFailed) break;
      std::vector<std::uint8_t> answer(receiver.packet().begin(), receiver.packet().end());
      SendAck();
      return answer;
    }
  }
  if (!port_.IsOpen()) return std::nullopt;
  if (tries > 1) SendAck();
  line_failed_();
  return std::nullopt;
}

// ---------------------------------------------------------------- mode switch

BfbChannel::Entry BfbChannel::Enter(bool keep_low_speed) {
  if (!at_.Transact(kEnterBfb, kAtOk, kEnterTimeoutMs) && !at_.Transact(kEnterBfb, kAtOk, kEnterTimeoutMs))
    return Entry::kRefused;
  port_.SetBaud(kBfbLowSpeed);
  SleepMs(kSpeedSettleMs);
  if (!CheckInterface()) return Entry::kNoInterface;
  if (!keep_low_speed) {
    RequestSpeed(kBfbHighSpeed);  // the phone changes its speed whatever it answers
    port_.SetBaud(kBfbHighSpeed);
    SleepMs(kSpeedSettleMs);
  }
  return Entry::kReady;
}

void BfbChannel::Leave(int baud) {
  TransactAt(kLeaveBfb, kAtOk, kControlTimeoutMs);  // the answer does not matter
  SleepMs(kLeaveSettleMs);
  if (port_.IsOpen()) port_.SetBaud(baud);
}

void BfbChannel::RecoverAtMode(int baud) {
  for (int speed : {kBfbHighSpeed, kBfbLowSpeed}) {
    port_.SetBaud(speed);
    if (TransactAt(kLeaveBfb, kAtOk, kRecoverTimeoutMs)) break;
    // A phone left waiting at a prompt (a transfer cut off before its data was sent) takes
    // the command as that data: ESC ends the prompt, and the phone is asked again.
    if (TransactAt(kCancelPrompt, kAtOk, kRecoverTimeoutMs) && TransactAt(kLeaveBfb, kAtOk, kRecoverTimeoutMs)) break;
  }
  SleepMs(kLeaveSettleMs);
  port_.SetBaud(baud);
  port_.Purge();
}

}  // namespace phonaria
