// The ringtones page ("ringtone"): the phone's current ringtone (a binary object) and its
// ringtone folder "\Ringing tone", MIDI files from a local folder or a web gallery in pages
// (a gallery page or all its pages can be downloaded), uploaded to the
// chosen target or played in the page's floating player (rendered to WAV first, the browser
// cannot play MIDI); the phone can also play, save and delete its current ringtone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page.h"
#include "pages/media/gallery_listing.h"
#include "pages/media/media_list.h"
#include "pages/ringtones/ringtone_view.h"

namespace phonaria {

// The MIDI files of a local folder, in the order they page.
std::vector<std::string> LocalRingtoneFiles(const std::string& folder);

// The name of the local copy a row is played from, inside the data folder's "temp~/": the
// row's name as one plain name, with ".mid" added unless it ends so; nullopt when the name
// cannot be one.
std::optional<std::string> PlayFileName(std::string_view row_name);

class RingtonePage : public PageModule {
 public:
  RingtonePage();
  std::string Document() const override;
  std::optional<std::string> Label(std::string_view command) const override;

 protected:
  // The shown tunes are served from the folders the list reads now.
  void OnPublished() override;

 private:
  Reply ListFolder();
  // The phone's ringtone folder, as listed, is the target.
  void ShowFolder(std::vector<std::string> names);
  Reply Toggle();
  Reply ChooseSource(std::string_view number);
  Reply Download(bool whole_category);
  // The list's rows of the page shown.
  std::vector<RingtoneRow> Rows() const;
  Reply Upload(std::string_view argument);
  Reply Save();
  Reply Delete();
  Reply Play(std::string_view row);

  RingtoneTarget target_ = RingtoneTarget::kCurrent;
  MediaList<RingtoneItem> list_;  // the local folder or gallery shown
  std::vector<std::string> folder_names_;
  bool help_shown_ = false;
  bool listening_ = false;
};

std::unique_ptr<PageModule> MakeRingtonePage();

}  // namespace phonaria
