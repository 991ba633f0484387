// SMS list files; a list that reads must write and read back to as many messages.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/sms_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  phonaria::SmsListFile file;
  if (!phonaria::ReadSmsListFile(std::span<const std::uint8_t>(data, size), file)) return 0;
  auto again = phonaria::WriteSmsListFile(file.messages, file.source);
  phonaria::SmsListFile back;
  if (!phonaria::ReadSmsListFile(again, back) || back.messages.size() != file.messages.size()) {
    __builtin_trap();
  }
  return 0;
}
