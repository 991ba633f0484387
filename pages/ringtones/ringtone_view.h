// The ringtones page's document as a pure function of what the page shows.
#pragma once

#include <string>
#include <vector>

namespace phonaria {

// The page's targets: the phone's current ringtone, and its ringtone folder.
enum class RingtoneTarget { kCurrent = 0, kFolder = 1 };

// One row of the list.
struct RingtoneRow {
  std::string name;     // the file name, as found (a gallery's: the tune's name)
  std::string address;  // what "write=" sends ("file://" + path for a local file)
  std::string number = {};                  // galleries
  std::string author = {}, email = {}, note = {};  // the maker's gallery
};

// Which columns and links the list has.
enum class RingtoneListKind { kLocal, kMaker, kGallery };

struct RingtoneViewModel {
  RingtoneTarget target = RingtoneTarget::kCurrent;
  bool help_shown = false;
  bool listening = false;
  std::vector<std::string> folder_names;  // the ".mid" files of the phone's ringtone folder
  std::vector<RingtoneRow> rows;
  int total = 0, pages = 0, current = 1;
  RingtoneListKind kind = RingtoneListKind::kLocal;
  std::string source_name;  // "本地" for a local folder, else the gallery's name
  std::string upload_address;  // the maker's upload page
  std::string player_html;  // the floating player, written into every page
};

std::string RingtonePageHtml(const RingtoneViewModel& model);

}  // namespace phonaria
