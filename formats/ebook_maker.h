// Turns a plain text into an e-book: a chain of WML decks in WBXML form, one file per
// page ("<base>_001.wmlc", ...), linked by NEXT and PREV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

// Largest line limit honoured; values outside 1..this mean "no limit".
inline constexpr int kMaxEbookLineLimit = 100;

// The source text as UTF-8: kept when it is valid UTF-8 (a leading byte-order mark is
// dropped), otherwise read as GBK.
std::string EbookSourceToUtf8(std::string_view bytes);

// Splits at line feeds, drops trailing white space and empty lines, and joins the rest
// with a single CR between lines. Zero bytes are left out.
std::string JoinEbookLines(std::string_view utf8);

// Forces a CR after every `limit` double-width characters (an ASCII character counts half
// of one); a CR right after a forced break is dropped, as is a trailing CR. A limit outside
// 1..kMaxEbookLineLimit leaves the text as it is.
std::string ApplyEbookLineLimit(std::string_view text, int limit);

// Text bytes a page may hold for this book name and page number.
int EbookTextBudget(std::string_view base_name_utf8, int page);

// Encodes one deck from the start of `rest` (the text from the current position), for the
// given page, into `deck`. Returns the number of text bytes the page took (at least one
// character; a UTF-8 sequence is never split).
std::size_t EncodeEbookDeck(std::string_view rest, std::string_view base_name_utf8, int page, std::string& deck);

// All decks of a prepared text (lines joined with CR), page 1 first.
std::vector<std::string> BuildEbookDecks(std::string_view text, std::string_view base_name_utf8);

// "<base>_<page:03>.wmlc", the file of one page.
std::string EbookDeckFileName(std::string_view base_name, int page);

// True when the name is 7-bit ASCII only (such names page reliably on the phone).
bool IsPlainAsciiName(std::string_view name);

enum class EbookMakeError { kNone, kUnreadable, kEmpty, kNameDeclined, kCreateFailed };

struct EbookMakeResult {
  EbookMakeError error = EbookMakeError::kNone;
  int pages = 0;                  // files written (also those before a failure)
  std::filesystem::path folder;   // where the decks are
  std::string base_name;          // the text file's name without extension, as on disk
};

// Makes the book of a text file beside it, pages "<base>_%03i.wmlc". When the base name
// is not plain ASCII, `confirm_name` (if given) is asked first; a false answer writes nothing.
EbookMakeResult MakeEbookFromFile(const std::filesystem::path& text_file, int line_limit,
                                  const std::function<bool()>& confirm_name = {});

}  // namespace phonaria
