// SMS list files; a list that reads must write and read back to as many messages, with the same
// texts.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/sms_list_file.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  phonaria::SmsListFile file;
  if (!phonaria::ReadSmsListFile(std::span<const std::uint8_t>(data, size), file)) return 0;
  auto again = phonaria::WriteSmsListFile(file.messages, file.source);
  phonaria::SmsListFile back;
  Check(phonaria::ReadSmsListFile(again, back));
  Check(back.messages.size() == file.messages.size());
  for (std::size_t i = 0; i < back.messages.size(); ++i)
    Check(back.messages[i].JoinedText() == file.messages[i].JoinedText());
  return 0;
}
