// PhoneLink: opening and closing, the AT transaction in either mode, the BFB
// mode switch.
#include "phone/phone_link.h"

#include "phone/link_host.h"

namespace phonaria {

// ---------------------------------------------------------------- opening

bool PhoneLink::Open(int port, int baud, int dtr) {
  // Only the low byte selects the port: 0x103 opens port 3, and 256 becomes 0, the infrared
  // device.
  port &= 0xFF;
  const std::string path = GetLinkHost().Settings().DevicePath(port);
  return OpenDevice(path, port == 0, baud, dtr);
}

bool PhoneLink::OpenDevice(const std::string& path, bool infrared, int baud, int dtr) {
  infrared_ = infrared;
  // On an open link port_.Open is not tried; the error set here leads to Close(true) below, which
  // drops the existing connection without leaving BFB mode.
  last_error_ = IsOpen() ? LinkError::kDeviceFailed : port_.Open(path, baud, dtr != 0);
  if (last_error_ != LinkError::kNone) {
    Close(true);
    return false;
  }
  // Kept as the speed for AT mode: LeaveBfbMode and RecoverAtMode hand it to the BFB channel.
  baud_rate_ = baud;
  KeepLowSpeed = 0;
  ExtensionDisabled = 0;
  return true;
}

void PhoneLink::Close(bool abrupt) {
  // Must come before port_.Close, since leaving the mode needs the line.
  if (!abrupt && bfb_mode_ && IsOpen()) LeaveBfbMode();
  bfb_mode_ = false;
  DisconnectOnError = 0;
  port_.Close();
}

void PhoneLink::LineFailed() {
  // Both channels hold this as their callback, so the port may already be closed when a channel
  // call returns.
  if (DisconnectOnError) Close(true);
}

// ---------------------------------------------------------------- AT transaction

std::optional<std::string> PhoneLink::Transact(std::string_view command, std::string_view success,
                                               int timeout_ms) {
  if (!IsOpen()) return std::nullopt;
  return bfb_mode_ ? bfb_.TransactAt(command, success, timeout_ms)
                   : at_.Transact(command, success, timeout_ms);
}

std::optional<std::string> PhoneLink::Command(std::string_view command, std::string_view success,
                                              bool first_line_only, int timeout_ms) {
  std::optional<std::string> text = Transact(command, success, timeout_ms);
  if (!text) return std::nullopt;
  return std::string(AtAnswerBody(*text, first_line_only));
}

bool PhoneLink::Ping(int tries) {
  for (int i = 0; i < tries; ++i)
    if (Command("AT\r", kAtOk, true, 300)) return true;
  return false;
}

// ---------------------------------------------------------------- BFB mode

bool PhoneLink::EnterBfbMode() {
  if (ExtensionDisabled) return false;
  switch (bfb_.Enter(KeepLowSpeed != 0)) {
    // A refusal returns directly; the other failures go through LeaveBfbMode below to undo the
    // partial switch.
    case BfbChannel::Entry::kRefused:
      return false;
    case BfbChannel::Entry::kReady:
      // A ready channel is not enough: without an OBEX session the mode flag stays false.
      if (obex_.Connect()) {
        bfb_mode_ = true;
        return true;
      }
      break;
    case BfbChannel::Entry::kNoInterface:
      break;
  }
  LeaveBfbMode();
  return false;
}

bool PhoneLink::LeaveBfbMode() {
  // The session runs over the BFB channel, so it is ended before the channel is left.
  obex_.Disconnect();
  bfb_.Leave(baud_rate_);
  bfb_mode_ = false;
  return true;
}

void PhoneLink::RecoverAtMode() {
  if (!IsOpen() || bfb_mode_) return;
  bfb_.RecoverAtMode(baud_rate_);
}

}  // namespace phonaria
