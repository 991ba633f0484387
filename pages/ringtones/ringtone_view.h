// The ringtones page's document as a pure function of what the page shows.
#pragma once

#include <string>
#include <vector>

namespace phonaria {

// The page's targets: the phone's current ringtone, and its ringtone folder.
enum class RingtoneTarget { kCurrent = 0, kFolder = 1 };

// One row of the list.
struct RingtoneRow {
  std::string name;     // the file name, as found
  std::string address;  // what "write=" sends ("file://" + path for a local file)
};

struct RingtoneViewModel {
  RingtoneTarget target = RingtoneTarget::kCurrent;
  bool help_shown = false;
  bool listening = false;
  std::vector<std::string> folder_names;  // the ".mid" files of the phone's ringtone folder
  std::vector<RingtoneRow> rows;
  int total = 0, pages = 0, current = 1;
  std::string source_name;  // "本地" for a local folder
  std::string player_html;  // the floating player, written into every page
};

std::string RingtonePageHtml(const RingtoneViewModel& model);

}  // namespace phonaria
