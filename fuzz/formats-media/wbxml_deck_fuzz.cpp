// Deck bytes through the WBXML deck reader into page HTML.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/text_encoding.h"
#include "formats/wbxml_deck_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto content = phonaria::DecodeEbookDeck({data, size});
  if (!content) return 0;
  std::string html = phonaria::EbookReadHtml("deck.wmlc", *content);
  // Whatever the deck holds, the page gets well-formed text and no markup of its own.
  if (!phonaria::IsValidUtf8(html)) std::abort();
  if (content->text.find('<') != std::string::npos) {
    std::string_view rest = content->text;
    while (!rest.empty()) {
      auto lt = rest.find('<');
      if (lt == std::string_view::npos) break;
      if (rest.substr(lt, 4) != "<br>") std::abort();
      rest.remove_prefix(lt + 4);
    }
  }
  return 0;
}
