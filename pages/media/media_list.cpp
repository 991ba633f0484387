/*
 * Keeps a page's list in step with its source. Choosing a folder or gallery first empties the list
 * through Restart, then starts a read; the read runs in the first function of Reply::Work, and the
 * second stores the result in shown_ and asks for a redraw. Turning pages takes the same path
 * through LoadPage.
 */
#include "pages/media/media_list.h"

#include <utility>

#include "app/settings/settings.h"
#include "app/ui.h"
#include "pages/media/gallery_fetch.h"
#include "pages/media/media_folders.h"

namespace phonaria {

template <typename Item>
void MediaList<Item>::ServeFolders() const {
  ServeMediaFolders(kind_.page_key, SystemFolder() + std::string(kind_.own_folder), local_folder_);
}

template <typename Item>
Reply MediaList<Item>::ChooseLocalFolder(const std::string& title) {
  std::optional<std::string> folder = ChooseRememberedFolder(kind_.settings_section, "RecentFolder", title);
  if (!folder) return Outcome::kKeep;
  local_folder_ = *folder;
  Restart(kSourceLocal);
  ServeFolders();
  return LoadPage(1);
}

template <typename Item>
Reply MediaList<Item>::ChooseGallery(int source) {
  Restart(source);
  // Page 0, not 1: TakeGalleryPage takes the totals only for 0, and without them Turn would find
  // no pages to move between.
  return LoadGalleryPage(0);
}

template <typename Item>
void MediaList<Item>::Restart(int source) {
  source_ = source;
  // The page count drops to 0, so Turn does nothing until the new source's first page has arrived.
  shown_.position.Restart();
  shown_.names.clear();
  shown_.items.clear();
}

template <typename Item>
Reply MediaList<Item>::Turn(std::string_view which) {
  // 0 stands for "no move", which LoadPage answers by keeping the page.
  return LoadPage(TurnPage(which, shown_.position.current, shown_.position.pages).value_or(0));
}

template <typename Item>
Reply MediaList<Item>::LoadPage(int page) {
  if (page < 1) return Outcome::kKeep;
  if (source_ > kSourceLocal) return LoadGalleryPage(page);
  // What remains is no list or the help text, neither of which has pages.
  if (source_ != kSourceLocal) return Outcome::kKeep;
  return Reply::Work(
      [page, folder = local_folder_, extensions = kind_.extensions] {
        LocalPage read = ReadLocalPage(folder, extensions, page);
        SetStatusText("");
        return read;
      },
      [this](LocalPage read) {
        shown_.Take(std::move(read));
        return Outcome::kRedraw;
      });
}

template <typename Item>
Reply MediaList<Item>::LoadGalleryPage(int page) {
  std::optional<std::string> name = kind_.gallery_name(source_);
  if (!name) return Outcome::kKeep;
  return Reply::Work(
      [page, source = source_, name = std::move(*name), read = kind_.read_gallery_page] {
        return ReadListingWithStatus(name, [&] { return read(source, page); });
      },
      [this, page](Listing<Item> listing) {
        shown_.Take(std::move(listing), page);
        return Outcome::kRedraw;
      });
}

template <typename Item>
std::optional<std::string> MediaList<Item>::ChooseDownloadFolder(const std::string& title) {
  std::optional<std::string> folder = ChooseRememberedFolder(kind_.settings_section, "RecentDownloadFolder", title);
  if (!folder) return std::nullopt;
  local_folder_ = *folder;
  ServeFolders();
  return folder;
}

template <typename Item>
Reply MediaList<Item>::Download(BulkDownloadPlan plan, std::function<GalleryFile(const Item&)> file_of) const {
  // Source and reader are copied into the job, so later pages still come from this gallery if the
  // user switches to another.
  return BulkDownloadJob(WithGalleryPages(std::move(plan), shown_.items, shown_.position.pages, std::move(file_of),
                                          [source = source_, read = kind_.read_gallery_page](int page) {
                                            return read(source, page);
                                          }));
}

// The member definitions are visible only here and the header declares these instantiations
// extern, so a new item type needs a line in both places.
template class MediaList<PictureItem>;
template class MediaList<RingtoneItem>;

}  // namespace phonaria
