// Messages for the page's tests, built from PDUs as the phone would hold them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/sms_pdu.h"

namespace phonaria::testing {

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char pair[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    out += pair;
  }
  return out;
}

// The user data of a UCS-2 message: its length in octets, the user-data header (none when
// empty) and the text's units high octet first.
inline std::vector<std::uint8_t> Ucs2UserData(const std::vector<std::uint8_t>& header, const std::u16string& text) {
  std::vector<std::uint8_t> data;
  data.push_back(static_cast<std::uint8_t>((header.empty() ? 0 : header.size() + 1) + text.size() * 2));
  if (!header.empty()) {
    data.push_back(static_cast<std::uint8_t>(header.size()));
    data.insert(data.end(), header.begin(), header.end());
  }
  for (char16_t unit : text) {
    data.push_back(static_cast<std::uint8_t>(unit >> 8));
    data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  }
  return data;
}

// An SMS-DELIVER from "1234" in UCS-2 with the given user-data header (none when empty).
inline SmsMessage Ucs2Deliver(const std::u16string& text, const std::vector<std::uint8_t>& header = {},
                              int status = SmsStatus::Read, int index = 1) {
  std::vector<std::uint8_t> pdu = {0x00, static_cast<std::uint8_t>(header.empty() ? 0x04 : 0x44), 0x04, 0x81, 0x21, 0x43,
                                   0x00, 0x08, 0x90, 0x90, 0x82, 0x41, 0x50, 0x00, 0x23};
  const std::vector<std::uint8_t> data = Ucs2UserData(header, text);
  pdu.insert(pdu.end(), data.begin(), data.end());
  SmsMessage message;
  message.FromHex(Hex(pdu), status, index);
  return message;
}

// A message from fields: number, text, time (two-digit year ... second), reference.
inline SmsMessage Fields(int status, int index, std::string number, std::string text, SmsTime time = {},
                         std::uint8_t reference = 0, std::string name = {}) {
  SmsMessage message;
  message.FromFields(status, name, number, text, time, reference);
  message.index = index;
  return message;
}

inline SmsTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  SmsTime t;
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint16_t>(month);
  t.day = static_cast<std::uint16_t>(day);
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  t.second = static_cast<std::uint16_t>(second);
  return t;
}

}  // namespace phonaria::testing
