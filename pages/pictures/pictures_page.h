// The pictures page ("logo"): the phone's standby picture, screen saver and picture browser
// (binary objects) and its picture folder "\Bitmap", and pictures from a local folder or a
// web gallery in a grid of pages (a gallery page or category can be downloaded); a click on
// a picture converts it (GIF, PNG) and sends it to the chosen target. The target's picture
// read or sent last is kept in the data folder's "Logo/".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page.h"
#include "pages/media/gallery_listing.h"
#include "pages/media/media_list.h"
#include "pages/pictures/pictures_view.h"

namespace phonaria {

class PhoneLink;

// The phone's picture slot of a target (0, 2, 3); nullopt for the folder.
std::optional<int> PictureSlot(PictureTarget target);

// The pictures of a local folder, in the order they page.
std::vector<std::string> LocalPictureFiles(const std::string& folder);

// The bytes to send for a picture: a BMP as it is, a GIF's first frame or a PNG converted
// to BMP; nullopt for anything else or a picture that does not convert.
std::optional<std::string> PictureAsBmp(const std::string& bytes);

class PicturesPage : public PageModule {
 public:
  PicturesPage();
  std::string Document() const override;
  std::optional<std::string> Label(std::string_view command) const override;

  // The cache file of a target: the data folder's "Logo/<n>.logo".
  static std::string CacheFile(PictureTarget target);

 protected:
  Reply OnMenuCommand(int id) override;
  // The shown pictures are served from the folders the list reads now.
  void OnPublished() override;

 private:
  Reply ChooseTarget(PictureTarget target);
  Reply ListFolder();
  // The phone's picture folder, as listed, is the target.
  void ShowFolder(std::vector<std::string> names);
  Reply ChooseSource(std::string_view number);
  Reply Download(bool whole_category);
  // The grid's cells of the page shown.
  std::vector<PictureCell> Cells() const;
  Reply Send(std::string_view argument);
  Reply Refresh();
  Reply Delete();
  Reply Save();

  PictureTarget target_ = PictureTarget::kStandby;
  MediaList<PictureItem> list_;  // the local folder or gallery row shown, or the help text
  std::vector<std::string> folder_names_;
  bool show_file_names_ = false;
};

std::unique_ptr<PageModule> MakePicturesPage();

}  // namespace phonaria
