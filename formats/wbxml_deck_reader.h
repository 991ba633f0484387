// Reads an e-book deck (WML in WBXML form) back into the HTML the e-book page shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace phonaria {

struct EbookDeckContent {
  std::string text;   // the page text as HTML: escaped, line breaks as "<br>"
  std::string links;  // "<a href=\"/ebook/open=NAME\">LABEL</a>&nbsp;" per link of the deck
};

// Decodes deck bytes. Nothing when fewer than 4 bytes (no header) are given.
std::optional<EbookDeckContent> DecodeEbookDeck(std::span<const std::uint8_t> deck);

// The deck file a name stands for: its file-name part with ".wml" or ".wmlc" (any case)
// replaced by ".wmlc". Empty when the name has neither ending. Folders in the name are
// dropped, so the result always names a file directly inside the reading folder.
std::string EbookDeckFileFor(std::string_view name);

// Reads and decodes the deck `name` (see EbookDeckFileFor) in `folder`.
std::optional<EbookDeckContent> ReadEbookDeck(const std::filesystem::path& folder, std::string_view name);

// What the e-book page shows for a deck: name, "&nbsp;", links, "<br><br>", text.
std::string EbookReadHtml(std::string_view name, const EbookDeckContent& content);

}  // namespace phonaria
