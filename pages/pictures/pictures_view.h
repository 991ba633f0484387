// The pictures page's document as a pure function of what the page shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pages/media/media_sources.h"

namespace phonaria {

// The page's targets: the three picture slots of the phone, and its picture folder.
enum class PictureTarget { kStandby = 0, kScreenSaver = 1, kBrowser = 2, kFolder = 3 };


// The lines under a picture of the maker's gallery.
struct MakerLines {
  std::string title, author, email, note;
};

// One picture of the grid.
struct PictureCell {
  std::string address;  // what "write=" sends ("file://" + path for a local picture)
  std::string image;    // where the browser loads it from (a local or gallery address)
  std::string name;     // the file name, as found
  std::optional<MakerLines> maker = std::nullopt;
};

struct PicturesViewModel {
  PictureTarget target = PictureTarget::kStandby;
  int source = kSourceNone;
  bool show_file_names = false;
  // The local address of the target's picture read or sent last; none: the placeholder.
  std::optional<std::string> cached_picture;
  std::vector<std::string> folder_names;  // the ".bmp" files of the phone's picture folder
  std::vector<PictureCell> cells;
  int total = 0, pages = 0, current = 1;
  std::string source_name;  // "本地" for a local folder, else site "-" category
  // Galleries: the maker's upload page (shown instead of the download links), or the
  // texts of the download links.
  std::optional<std::string> upload_address;
  std::optional<std::string> download_all;  // site "-" category
};

std::string PicturesPageHtml(const PicturesViewModel& model);

}  // namespace phonaria
