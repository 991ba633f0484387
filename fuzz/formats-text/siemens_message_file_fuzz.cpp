// Phone message files (.smi / .smo) as read from disk or the phone's folder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/siemens_message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  (void)phonaria::IsSiemensMessageFile(bytes);
  for (int status : {phonaria::SmsStatus::Read, phonaria::SmsStatus::Sent}) {
    phonaria::SmsMessage msg;
    if (msg.FromBytes(bytes, status, phonaria::SmsLayout::SiemensFile)) {
      for (std::size_t i = 0; i < msg.parts.size(); ++i) (void)msg.ListUdhElements(i);
      (void)msg.JoinedText();
    }
  }
  return 0;
}
