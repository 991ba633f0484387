// The list a pictures or ringtones page shows: where it comes from (a local folder or a web
// gallery), the local folder the user chose (remembered in the settings and served to the
// browser beside the page's own folder), and the page of it shown, read off the UI thread
// and taken on it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_module.h"
#include "app/util/url.h"
#include "pages/media/gallery_download.h"
#include "pages/media/gallery_listing.h"
#include "pages/media/media_paging.h"
#include "pages/media/media_sources.h"

namespace phonaria {

// `Item` is a gallery's entry: PictureItem or RingtoneItem.
template <typename Item>
class MediaList {
 public:
  // What makes a page's list its own. The texts are the program's constants.
  struct Kind {
    std::string_view page_key;          // the page its folders are served for: "logo"
    std::string_view own_folder;        // the page's folder in the data folder, served too: "Logo/"
    std::string_view settings_section;  // where the folders chosen are remembered: "Logo"
    std::span<const std::string_view> extensions;  // of the local files listed
    // What the status bar calls gallery `source` while reading it; nullopt: there is none.
    std::optional<std::string> (*gallery_name)(int source);
    // Page `page` of gallery `source` (0: the first, with its footer); nullopt when it cannot
    // be read.
    std::optional<Listing<Item>> (*read_gallery_page)(int source, int page);
  };

  explicit MediaList(const Kind& kind) : kind_(kind) {}
  // Its tasks come back to this object.
  MediaList(const MediaList&) = delete;
  MediaList& operator=(const MediaList&) = delete;

  int source() const { return source_; }
  const std::string& local_folder() const { return local_folder_; }
  const ListPosition& position() const { return shown_.position; }

  // The help text shown in place of the list, and back to no list from it.
  void ShowHelp() { source_ = kSourceHelp; }
  void LeaveHelp() {
    if (source_ == kSourceHelp) source_ = kSourceNone;
  }

  // Serves the page's own folder and the local folder, if any; again at every drawing, as the
  // data folder may have moved.
  void ServeFolders() const;

  // The folder picker, opened at the remembered folder ("RecentFolder"); the folder chosen
  // becomes the source and its first page is read. Cancelled: nothing changes.
  Reply ChooseLocalFolder(const std::string& title);
  // Gallery `source` (from 1) becomes the source and its first page is read.
  Reply ChooseGallery(int source);
  // Reads the page a "page=" argument leads to; nothing when it would not change the page.
  Reply Turn(std::string_view which);
  // A command that turns the page by its argument-free "page=" key (`which`).
  std::function<Reply(std::string_view)> TurnCommand(std::string_view which) {
    return [this, which](std::string_view) { return Turn(which); };
  }

  // The folder picker of a download, opened at the remembered one ("RecentDownloadFolder");
  // the folder chosen is the local folder from then on (served, not listed); nullopt when
  // the user cancels.
  std::optional<std::string> ChooseDownloadFolder(const std::string& title);
  // The bulk download of the gallery shown: `plan` with the page shown and the gallery's
  // pages read afresh; `file_of` makes an item one file.
  Reply Download(BulkDownloadPlan plan, std::function<GalleryFile(const Item&)> file_of) const;

  // The rows of the page shown: from the local folder `local(name, address)`, from a gallery
  // `gallery(item)` (nullopt: the item is not shown); none while there is no list.
  template <typename Row, typename Local, typename Gallery>
  std::vector<Row> Rows(Local local, Gallery gallery) const {
    std::vector<Row> rows;
    if (source_ == kSourceLocal) {
      for (const std::string& name : shown_.names) rows.push_back(local(name, LocalItemAddress(local_folder_, name)));
    } else if (source_ > kSourceLocal) {
      for (const Item& item : shown_.items)
        if (std::optional<Row> row = gallery(item)) rows.push_back(std::move(*row));
    }
    return rows;
  }

  // The address a "write=" argument names, when it may be sent from the rows shown
  // (MaySendItem); nullopt for any other.
  template <typename Row>
  std::optional<std::string> SendableAddress(std::string_view argument, const std::vector<Row>& shown) const {
    std::string address = DecodeAddressPart(argument);
    if (!MaySendItem(address, source_, shown, local_folder_)) return std::nullopt;
    return address;
  }

 private:
  Reply LoadPage(int page);
  Reply LoadGalleryPage(int page);
  // `source` with nothing of it read yet.
  void Restart(int source);

  Kind kind_;
  int source_ = kSourceNone;
  std::string local_folder_;  // ends with "/"
  ShownPage<Item> shown_;
};

extern template class MediaList<PictureItem>;
extern template class MediaList<RingtoneItem>;

}  // namespace phonaria
