/*
 * Builds the address a help fragment is fetched from and turns the downloaded bytes into cleaned
 * UTF-8 HTML.
 */
#include "pages/help/news_fetch.h"

#include "app/util/html_sanitizer.h"
#include "formats/text_encoding.h"

namespace phonaria {

std::string HelpFetchAddress(std::string_view server, std::string_view topic) {
  std::string address(server);
  while (!address.empty() && address.back() == '/') address.pop_back();
  address += "/vextra/check.asp?check=";
  address += topic;
  address += "&version=1.84";
  return address;
}

std::string NewsFragmentFromDownload(std::string_view bytes) {
  std::string text = IsValidUtf8(bytes) ? std::string(bytes) : GbkToUtf8(bytes);
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') continue;
    // Only the CR of a CR LF pair is dropped; a lone CR stays in the text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    joined += text[i];
  }
  // Cleaning comes after joining, so a tag split across lines is judged whole.
  return SanitizeOutsideHtml(joined);
}

}  // namespace phonaria
