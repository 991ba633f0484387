// The e-book page's document as a pure function of plain values: the phone folder column,
// the link bar, and the book being read (or the help text).
#pragma once

#include <string>
#include <vector>

namespace phonaria {

struct EbookPageState {
  bool help = false;
  std::string folder;                   // the e-book folder on the phone, below the root
  std::vector<std::string> phone_books;  // file names found there
  std::string book_html;                // the page being read, as the deck reader wrote it
};

std::string EbookPageHtml(const EbookPageState& state);

}  // namespace phonaria
