// Any PDU (both layouts) through the message cell: whatever its header says, the cell is
// escaped text with only the cell's own markup between the pieces.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pages/sms/sms_cell.h"

namespace {

// The cell with its own markup taken out: what is left must be escaped text.
bool OnlyEscapedText(std::string cell) {
  for (std::size_t at = 0; (at = cell.find('<', at)) != std::string::npos;) {
    const std::size_t end = cell.find('>', at);
    if (end == std::string::npos) return false;
    const std::string_view tag(cell.data() + at, end + 1 - at);
    const bool own = tag == "<sup>" || tag == "</sup>" || tag == "<br>" ||
                     (tag.starts_with("<img src='/res/bitmap/") && tag.ends_with(".png' border=0>") &&
                      tag.find_first_of("\"<&", 1) == std::string_view::npos);
    if (!own) return false;
    cell.erase(at, tag.size());
  }
  if (cell.find('>') != std::string::npos || cell.find('"') != std::string::npos || cell.find('\'') != std::string::npos)
    return false;
  for (std::size_t at = 0; (at = cell.find('&', at)) != std::string::npos; ++at) {
    const std::string_view rest(cell.data() + at, cell.size() - at);
    if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;") &&
        !rest.starts_with("&quot;") && !rest.starts_with("&#39;"))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const int status = 1 + data[0] % 6;
  for (auto layout : {phonaria::SmsLayout::Pdu, phonaria::SmsLayout::SiemensFile}) {
    phonaria::SmsMessage message;
    if (message.FromBytes(bytes, status, layout) && !OnlyEscapedText(phonaria::MessageCellHtml(message)))
      __builtin_trap();
  }
  return 0;
}
