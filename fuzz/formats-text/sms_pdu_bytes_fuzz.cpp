// Raw PDU bytes in both layouts, plus the encoder and splitter on the same bytes as text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/sms_pdu.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::span<const std::uint8_t> bytes(data + 1, size - 1);
  int status = 1 + data[0] % 6;
  for (auto layout : {phonaria::SmsLayout::Pdu, phonaria::SmsLayout::SiemensFile}) {
    phonaria::SmsMessage msg;
    if (msg.FromBytes(bytes, status, layout)) {
      for (std::size_t i = 0; i < msg.parts.size(); ++i) (void)msg.ListUdhElements(i);
    }
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  bool sevenBit = phonaria::IsSevenBitText(text);
  for (const auto& piece : phonaria::SplitForSending(text)) {
    // Every piece must fit one message.
    if (phonaria::EncodeSmsSubmit("+123", piece, data[0] & 1, data[0] % 7, sevenBit, data[0] & 2)
            .empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
