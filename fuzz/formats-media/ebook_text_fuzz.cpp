// Any source text through the e-book maker and back through the deck reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/ebook_maker.h"
#include "formats/wbxml_deck_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const int limit = data[0] % 12;
  std::string text = phonaria::ApplyEbookLineLimit(phonaria::JoinEbookLines(phonaria::EbookSourceToUtf8(bytes)), limit);
  auto decks = phonaria::BuildEbookDecks(text, "fuzz");
  for (std::size_t i = 0; i < decks.size(); ++i) {
    if (decks[i].size() > 1400) std::abort();
    auto content = phonaria::DecodeEbookDeck({reinterpret_cast<const std::uint8_t*>(decks[i].data()), decks[i].size()});
    if (!content) std::abort();
    // Every page but the last links on, every page but the first links back.
    const bool next = content->links.find(">NEXT<") != std::string::npos;
    const bool prev = content->links.find(">PREV<") != std::string::npos;
    if (next != (i + 1 < decks.size()) || prev != (i > 0)) std::abort();
  }
  return 0;
}
