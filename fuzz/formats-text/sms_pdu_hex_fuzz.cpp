// Hexadecimal PDU text as the phone's message listing delivers it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/sms_pdu.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  int status = 1 + data[0] % 6;
  std::string_view hex(reinterpret_cast<const char*>(data + 1), size - 1);
  phonaria::SmsMessage msg;
  if (msg.FromHex(hex, status, 1)) {
    if (msg.parts.empty()) __builtin_trap();  // a decoded PDU always shows something
    for (std::size_t i = 0; i < msg.parts.size(); ++i) (void)msg.ListUdhElements(i);
    (void)msg.JoinedText();
  }
  return 0;
}
