// A phonesim phone on a pty per test, the program's link connected to it
// through a recording host, and the bytes the link wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "phone/link_host.h"
#include "phone/phone_link.h"
#include "sim/embedded.h"

namespace phonaria::testing {

class RecordingHost : public LinkHost {
 public:
  explicit RecordingHost(ConnectionSettings settings) : settings_(std::move(settings)) {}
  void SetStatusText(std::string_view text) override {
    std::lock_guard lock(mutex_);
    statuses.emplace_back(text);
  }
  void SetPhoneStatusText(std::optional<std::string_view> text) override {
    std::lock_guard lock(mutex_);
    phone_texts.push_back(text ? std::string(*text) : std::string("<null>"));
  }
  MessageAnswer MessageBox(std::string_view text, MessageIcon, MessageButtons) override {
    std::lock_guard lock(mutex_);
    messages.emplace_back(text);
    return MessageAnswer::kOk;
  }
  ConnectionSettings Settings() override {
    std::lock_guard lock(mutex_);
    return settings_;
  }
  void SetSettings(ConnectionSettings settings) {
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
  }

  std::vector<std::string> statuses, phone_texts, messages;

 private:
  std::mutex mutex_;
  ConnectionSettings settings_;
};

// One OBEX packet the link sent in a data frame.
struct SentPacket {
  std::uint8_t kind = 0;
  std::uint8_t seq = 0;
  std::vector<std::uint8_t> packet;
};

// Reassembles the data frames (chunks of type 0x16) in bytes a link wrote.
inline std::vector<SentPacket> SentPacketsIn(const std::string& wire) {
  std::vector<std::uint8_t> stream;
  for (std::size_t pos = 0; pos + 3 <= wire.size();) {
    auto type = static_cast<std::uint8_t>(wire[pos]);
    auto length = static_cast<std::uint8_t>(wire[pos + 1]);
    auto check = static_cast<std::uint8_t>(wire[pos + 2]);
    if ((type ^ length) != check || length == 0 || length > 32 || pos + 3 + length > wire.size()) {
      ++pos;  // plain AT text between frames
      continue;
    }
    if (type == 0x16) stream.insert(stream.end(), wire.begin() + pos + 3, wire.begin() + pos + 3 + length);
    pos += 3 + length;
  }
  std::vector<SentPacket> packets;
  for (std::size_t pos = 0; pos < stream.size();) {
    if (stream[pos] == 0x01) {  // acknowledgement
      pos += 2;
      continue;
    }
    if (pos + 5 > stream.size()) break;
    std::size_t n = (static_cast<std::size_t>(stream[pos + 3]) << 8) | stream[pos + 4];
    if (pos + 7 + n > stream.size()) break;
    SentPacket p;
    p.kind = stream[pos];
    p.seq = stream[pos + 2];
    p.packet.assign(stream.begin() + pos + 5, stream.begin() + pos + 5 + n);
    packets.push_back(std::move(p));
    pos += 7 + n;
  }
  return packets;
}

class SimLinkTest : public ::testing::Test {
 protected:
  // Starts a phone of `model` (image test-small) and points the settings at it.
  void StartPhone(const std::string& model, const std::vector<std::string>& faults = {},
                  std::size_t obex_max_request = phonesim::Options{}.obex_max_request) {
    const char* source = std::getenv("PHONARIA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    phonesim::Options options;
    options.image_dir = std::string(source) + "/sim/images/test-small";
    options.model = model;
    options.faults = faults;
    options.obex_max_request = obex_max_request;
    {
      std::lock_guard lock(mutex_);
      written_.clear();
      bauds_.clear();
    }
    std::string error;
    phone_ = phonesim::Phone::Start(options, &error);
    ASSERT_TRUE(phone_) << error;
    ConnectionSettings settings;
    settings.port = 1;
    settings.com_devices[0] = phone_->device_path();
    settings.disconnect_on_error = 1;
    host_ = std::make_unique<RecordingHost>(settings);
    SetLinkHost(host_.get());
    GlobalPhoneLink().SetTranscript([this](char what, std::span<const std::uint8_t> bytes) {
      std::lock_guard lock(mutex_);
      if (what == 'w') written_.append(bytes.begin(), bytes.end());
      if (what == 'b') bauds_.emplace_back(bytes.begin(), bytes.end());
    });
  }

  PhoneLink* Connect(bool silent = false) { return ConnectPhone(silent); }

  void TearDown() override {
    DisconnectPhone();
    GlobalPhoneLink().SetTranscript(nullptr);
    SetLinkHost(nullptr);
    phone_.reset();
  }

  // Everything the link wrote, as it went on the wire.
  std::string WrittenRaw() {
    std::lock_guard lock(mutex_);
    return written_;
  }
  // What the link wrote with the AT frames unwrapped and other frames left out,
  // so that AT commands read the same in both modes.
  std::string Written() {
    const std::string wire = WrittenRaw();
    std::string text;
    for (std::size_t pos = 0; pos < wire.size();) {
      auto type = static_cast<std::uint8_t>(wire[pos]);
      if ((type == 0x01 || type == 0x02 || type == 0x06 || type == 0x16) && pos + 3 <= wire.size()) {
        auto length = static_cast<std::uint8_t>(wire[pos + 1]);
        auto check = static_cast<std::uint8_t>(wire[pos + 2]);
        if ((type ^ length) == check && length >= 1 && length <= 32 && pos + 3 + length <= wire.size()) {
          if (type == 0x06) text.append(wire, pos + 3, length);
          pos += 3 + length;
          continue;
        }
      }
      text.push_back(wire[pos++]);
    }
    return text;
  }
  std::vector<std::string> Bauds() {
    std::lock_guard lock(mutex_);
    return bauds_;
  }
  void ClearWritten() {
    std::lock_guard lock(mutex_);
    written_.clear();
  }

  // The OBEX packets in what the link wrote.
  std::vector<SentPacket> SentPackets() { return SentPacketsIn(WrittenRaw()); }

  std::unique_ptr<phonesim::Phone> phone_;
  std::unique_ptr<RecordingHost> host_;

 private:
  std::mutex mutex_;
  std::string written_;
  std::vector<std::string> bauds_;
};

inline std::vector<std::uint8_t> Bytes(std::string_view s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

}  // namespace phonaria::testing
