// phonaria-tool's picture and e-book commands: the conversions the pictures page makes
// before sending, and the e-book page's maker and reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/ebook_maker.h"
#include "formats/gif_reader.h"
#include "formats/image_file_io.h"
#include "formats/png_to_bmp.h"
#include "formats/wbxml_deck_reader.h"
#include "tools/phonaria-tool/commands.h"

namespace phonaria::tool {
namespace {

// image to-bmp IN OUT: a GIF becomes the BMP of its first frame, a PNG the BMP of its palette image.
int ImageToBmp(const std::vector<std::string>& args) {
  // The count includes "image" and "to-bmp", so IN is args[2] and OUT is args[3].
  if (args.size() != 4) {
    std::fputs("usage: phonaria-tool image to-bmp IN OUT\n", stderr);
    return 1;
  }
  std::vector<std::uint8_t> head;
  if (!ReadFileBytes(args[2], head)) {
    std::fprintf(stderr, "image: cannot read %s\n", args[2].c_str());
    return 1;
  }
  // The size is checked first because an empty or one-byte file has no head[1]. The content
  // decides, not the file's extension, and whatever does not start like a GIF is tried as a PNG.
  if (head.size() >= 2 && head[0] == 'G' && head[1] == 'I') {
    GifAnimation gif;
    // A count of 0 has to stop here, since front() on an empty list of frames is undefined.
    if (gif.LoadFromBytes(head) == 0) {
      std::fprintf(stderr, "image: %s holds no readable GIF frame\n", args[2].c_str());
      return 1;
    }
    if (!gif.frames().front().SaveAsBmp(args[3])) {
      std::fprintf(stderr, "image: cannot write %s\n", args[3].c_str());
      return 1;
    }
    return 0;
  }
  auto bmp = PngBytesToBmp(head);
  if (!bmp) {
    std::fprintf(stderr, "image: %s is not a GIF or a palette PNG of depth 1, 4 or 8\n", args[2].c_str());
    return 1;
  }
  if (!WriteFileBytes(args[3], *bmp)) {
    std::fprintf(stderr, "image: cannot write %s\n", args[3].c_str());
    return 1;
  }
  return 0;
}

// ebook make TEXTFILE [--line-limit N]: decks written beside the text.
int EbookMake(const std::vector<std::string>& args) {
  std::string text_file;
  int line_limit = 0;
  // Starts after "ebook make". The option and the file may come in either order: "--line-limit 40
  // book.txt" and "book.txt --line-limit 40" give the same result.
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--line-limit" && i + 1 < args.size()) {
      // The increment steps over the value, so it is not taken for the file name. Text that is not
      // a number gives 0, the same as leaving the option out.
      line_limit = std::atoi(args[++i].c_str());
    } else if (text_file.empty() && !args[i].starts_with("--")) {
      text_file = args[i];
    } else {
      // A second file name, an unknown option or --line-limit without a value ends up here. The
      // name is cleared to bring up the usage line, and the loop must stop, or a later argument
      // could fill it again.
      text_file.clear();
      break;
    }
  }
  if (text_file.empty()) {
    std::fputs("usage: phonaria-tool ebook make TEXTFILE [--line-limit N]\n", stderr);
    return 1;
  }
  EbookMakeResult result = MakeEbookFromFile(text_file, line_limit);
  switch (result.error) {
    case EbookMakeError::kNone:
      break;
    case EbookMakeError::kUnreadable:
      std::fprintf(stderr, "ebook: cannot read %s\n", text_file.c_str());
      return 1;
    case EbookMakeError::kEmpty:
      std::fprintf(stderr, "ebook: %s has no text\n", text_file.c_str());
      return 1;
    case EbookMakeError::kNameDeclined:
      // Ends with a failure status but prints nothing, unlike the other errors.
      return 1;
    case EbookMakeError::kCreateFailed:
      // The pages made so far are counted in result.pages, so after 2 pages the one that failed is
      // page 3.
      std::fprintf(stderr, "ebook: cannot create page %i in %s\n", result.pages + 1, result.folder.c_str());
      return 1;
  }
  // Only a warning: the decks are written, their paths are still listed and the status stays 0.
  if (!IsPlainAsciiName(result.base_name)) {
    std::fputs("ebook: warning: a book name with non-ASCII characters may not page on the phone\n", stderr);
  }
  // Pages are numbered from 1, and the last one is included.
  for (int page = 1; page <= result.pages; ++page) {
    std::printf("%s\n", (result.folder / EbookDeckFileName(result.base_name, page)).c_str());
  }
  return 0;
}

// ebook read DECK: the HTML the e-book page shows for the deck.
int EbookRead(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::fputs("usage: phonaria-tool ebook read DECK\n", stderr);
    return 1;
  }
  std::filesystem::path path(args[2]);
  std::string name = path.filename().string();
  std::filesystem::path folder = path.parent_path();
  // A bare file name has no parent path, so "book" alone is looked for in the current folder.
  if (folder.empty()) folder = ".";
  auto content = ReadEbookDeck(folder, name);
  if (!content) {
    std::fprintf(stderr, "ebook: cannot read the deck %s\n", args[2].c_str());
    return 1;
  }
  std::printf("%s\n", EbookReadHtml(name, *content).c_str());
  return 0;
}

}  // namespace

// The first word decides whether the command belongs here. After "image" or "ebook" a wrong second
// word gives the usage line and 1, not kNotMine, so main does not go on to report an unknown
// command.
int RunMediaFormatCommand(const std::vector<std::string>& args) {
  if (args.empty()) return kNotMine;
  if (args[0] == "image") {
    if (args.size() >= 2 && args[1] == "to-bmp") return ImageToBmp(args);
    std::fputs("usage: phonaria-tool image to-bmp IN OUT\n", stderr);
    return 1;
  }
  if (args[0] == "ebook") {
    if (args.size() >= 2 && args[1] == "make") return EbookMake(args);
    if (args.size() >= 2 && args[1] == "read") return EbookRead(args);
    std::fputs("usage: phonaria-tool ebook make TEXTFILE [--line-limit N] | ebook read DECK\n", stderr);
    return 1;
  }
  return kNotMine;
}

}  // namespace phonaria::tool
