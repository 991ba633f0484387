/*
 * Turns the page's commands into changes of the chosen target and of the media list's source and
 * page, from which Document builds the whole page again. Work on the phone runs in functions
 * handed to Reply::PhoneWork, which carry their own copies of the slot, address or cache path.
 * Sending and refreshing write the target's cache file, and for the standby picture and the screen
 * saver Document shows that file instead of asking the phone.
 */
#include "pages/pictures/pictures_page.h"

#include <filesystem>
#include <span>
#include <system_error>
#include <utility>

#include "app/util/files.h"
#include "formats/byte_view.h"
#include "formats/gif_reader.h"
#include "formats/media_kind.h"
#include "formats/png_to_bmp.h"
#include "pages/media/gallery_download.h"
#include "pages/media/gallery_fetch.h"
#include "pages/media/gallery_sources.h"
#include "pages/media/media_phone_folder.h"
#include "pages/media/media_sources.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

// The order matters: a local folder lists its .bmp files first, then .gif, then .png, and the
// pages are cut from that list.
constexpr std::string_view kPictureExtensions[] = {".bmp", ".gif", ".png"};
// The largest picture fetched to be sent (the phone's are a few kilobytes).
constexpr std::size_t kMaxPictureBytes = std::size_t{4} << 20;
// What a read of a picture slot may bring.
constexpr std::size_t kSlotCapacity = 10000;
constexpr PhoneMediaFolder kPhoneFolder = {"\\Bitmap", ".bmp", "图片"};
// The gallery menu's ids: this + the row.
constexpr int kMenuRowFirst = 4000;

// Gives the site's name without the category, so rows of the same site share one name. A number
// that is no gallery row gives nullopt.
std::optional<std::string> GalleryName(int row) {
  const std::optional<PictureRow> source = PictureSourceRow(row);
  if (!source) return std::nullopt;
  return std::string(PictureSiteName(source->site));
}

constexpr MediaList<PictureItem>::Kind kList = {
    .page_key = "logo",
    .own_folder = "Logo/",
    .settings_section = "Logo",
    .extensions = kPictureExtensions,
    .gallery_name = GalleryName,
    .read_gallery_page = FetchGalleryPage,
};

// file_size reports a failure as the largest possible value, which would pass the test for more
// than 0, so the error code has to be checked last.
bool NonEmptyFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

}  // namespace

// The nullopt for the folder also serves as a test: Refresh, Delete and Save do nothing without a
// slot, and Send writes into the phone's folder instead.
std::optional<int> PictureSlot(PictureTarget target) {
  switch (target) {
    case PictureTarget::kStandby: return 0;
    case PictureTarget::kScreenSaver: return 2;
    case PictureTarget::kBrowser: return 3;
    case PictureTarget::kFolder: break;
  }
  return std::nullopt;
}

std::vector<std::string> LocalPictureFiles(const std::string& folder) { return LocalMediaFiles(folder, kPictureExtensions); }

std::optional<std::string> PictureAsBmp(const std::string& bytes) {
  switch (MediaKindOf(bytes)) {
    case MediaKind::kBmp: return bytes;
    case MediaKind::kGif: {
      GifAnimation gif;
      if (gif.LoadFromBytes(BytesOf(bytes)) == 0) return std::nullopt;
      std::vector<std::uint8_t> bmp = gif.frames().front().EncodeBmp();
      return std::string(bmp.begin(), bmp.end());
    }
    case MediaKind::kPng: {
      auto bmp = PngBytesToBmp(BytesOf(bytes));
      if (!bmp) return std::nullopt;
      return std::string(bmp->begin(), bmp->end());
    }
    default: return std::nullopt;
  }
}

std::unique_ptr<PageModule> MakePicturesPage() { return std::make_unique<PicturesPage>(); }

// The file name is the target's enum value, so renumbering PictureTarget would attach existing
// cache files to other targets. Being static, it can be called from the phone work in Send, which
// has no page pointer.
std::string PicturesPage::CacheFile(PictureTarget target) {
  return SystemFolder() + "Logo/" + std::to_string(static_cast<int>(target)) + ".logo";
}

PicturesPage::PicturesPage() : list_(kList) {
  // The error code overload keeps a folder that cannot be created from throwing out of the
  // constructor.
  std::error_code ec;
  fs::create_directories(SystemFolder() + "Logo", ec);
  show_file_names_ = Settings::Global().GetInt("Logo", "ShowFileName", 0) != 0;
  list_.ServeFolders();
  // Commands ending in "=" carry an argument: class= hands its digit to ChooseSource, and write=
  // hands a picture's address to Send. Save ignores its argument, because it always works on the
  // current target.
  SetCommands({
      {"target=logo", "设置当前图片为待机画面", [this](std::string_view) { return ChooseTarget(PictureTarget::kStandby); }},
      {"target=screensaver", "设置当前图片为屏幕保护",
       [this](std::string_view) { return ChooseTarget(PictureTarget::kScreenSaver); }},
      {"target=browser", "选中的图片直接发送到手机图片浏览器",
       [this](std::string_view) { return ChooseTarget(PictureTarget::kBrowser); }},
      {"target=folder", "手机图片文件夹", [this](std::string_view) { return ListFolder(); }},
      {"class=", "选择图片来源", [this](std::string_view number) { return ChooseSource(number); }},
      {"page=first", "显示第一页", list_.TurnCommand("first")},
      {"page=prev", "显示前一页", list_.TurnCommand("prev")},
      {"page=next", "显示下一页", list_.TurnCommand("next")},
      {"page=last", "显示最后一页", list_.TurnCommand("last")},
      {"write=", "更换手机图片为选中图片", [this](std::string_view address) { return Send(address); }},
      {"refresh", "从手机更新图片", [this](std::string_view) { return Refresh(); }},
      {"save=", "保存当前的图片到文件", [this](std::string_view) { return Save(); }},
      {"delete", "删除当前图片", [this](std::string_view) { return Delete(); }},
      {"download=page", "下载当前页的图片", [this](std::string_view) { return Download(false); }},
      {"download=all", "下载当前类别的全部图片", [this](std::string_view) { return Download(true); }},
      {"help", "操作说明", [this](std::string_view) -> Reply {
         list_.ShowHelp();
         return Outcome::kRedraw;
       }},
      {"showfilename", "显示文件名", [this](std::string_view) -> Reply {
         // The setting is stored at each switch, as 0 or 1, and the constructor reads it back for
         // the next page object.
         show_file_names_ = !show_file_names_;
         Settings::Global().SetInt("Logo", "ShowFileName", show_file_names_ ? 1 : 0);
         return Outcome::kRedraw;
       }},
  });
}

// The texts depend on the target and on the file name switch, so they are worked out at each call.
// For write=, the standby and screen saver targets fall through to the base class.
std::optional<std::string> PicturesPage::Label(std::string_view command) const {
  if (command == "showfilename") return std::string(show_file_names_ ? "隐藏文件名" : "显示文件名");
  if (command.starts_with("write=")) {
    if (target_ == PictureTarget::kBrowser) return std::string("发送选中的图片到手机");
    if (target_ == PictureTarget::kFolder) return std::string("保存图片到手机图片文件夹");
  }
  // The slot commands do not exist for the folder.
  if (target_ == PictureTarget::kFolder && (command == "refresh" || command == "delete" || command.starts_with("save=")))
    return std::nullopt;
  return PageModule::Label(command);
}

// Nothing is read from the phone here: the left column shows what the target's cache file holds
// until Refresh is chosen. The folder target is set by ShowFolder instead, because this method
// clears the names.
Reply PicturesPage::ChooseTarget(PictureTarget target) {
  target_ = target;
  folder_names_.clear();
  SetStatusText("");
  list_.LeaveHelp();
  return Outcome::kRedraw;
}

Reply PicturesPage::ListFolder() {
  // The target changes in the callback and not here, so the folder becomes the target together
  // with its list of names.
  return PhoneFolderTask(kPhoneFolder, "打开手机图片文件夹失败",
                         [this](std::vector<std::string> names) { ShowFolder(std::move(names)); });
}

void PicturesPage::ShowFolder(std::vector<std::string> names) {
  folder_names_ = std::move(names);
  target_ = PictureTarget::kFolder;
  list_.LeaveHelp();
}

Reply PicturesPage::ChooseSource(std::string_view number) {
  // Accepts exactly one digit from 0 to 6, matching the seven source links of the view. An empty
  // or longer argument leaves the page as it is.
  if (number.size() != 1 || number[0] < '0' || number[0] > '6') return Outcome::kKeep;
  const int site = number[0] - '0';
  if (site == 0) return list_.ChooseLocalFolder("选择图片所在目录");
  if (std::optional<int> row = DirectPictureRow(site)) return list_.ChooseGallery(*row);
  // A site of several categories offers them in a menu (rows without one are separators).
  std::vector<MenuItem> menu;
  // Relies on PictureSourceRow knowing each row from 1 to kPictureRows, since source is read
  // without a test.
  for (int row = 1; row <= kPictureRows; ++row) {
    const std::optional<PictureRow> source = PictureSourceRow(row);
    if (source->site != site) continue;
    menu.push_back(source->category.empty() ? MenuItem::Separator()
                                            : MenuItem(kMenuRowFirst + row, std::string(source->category)));
  }
  // An id of 0 means that nothing was picked. Otherwise the id is the row plus 4000, so row 7
  // arrives as 4007 and OnMenuCommand takes the 4000 off again.
  const int id = Ui::PopupMenu(menu);
  return id ? OnMenuCommand(id) : Reply(Outcome::kKeep);
}

Reply PicturesPage::OnMenuCommand(int id) {
  // An id that belongs to no row, or to a row without a category (a separator), changes nothing.
  const std::optional<PictureRow> row = PictureSourceRow(id - kMenuRowFirst);
  if (!row || row->category.empty()) return Outcome::kKeep;
  return list_.ChooseGallery(id - kMenuRowFirst);
}

Reply PicturesPage::Download(bool whole_category) {
  // With a gallery shown, the list's source is also its row number. The local folder, the help
  // text and an empty choice have no row, so there is nothing to download.
  const std::optional<PictureRow> row = PictureSourceRow(list_.source());
  if (!row) return Outcome::kKeep;
  std::optional<std::string> folder = list_.ChooseDownloadFolder("选择图片保存目录（程序会自动创建子目录）");
  if (!folder) return Outcome::kKeep;
  const std::string site(PictureSiteName(row->site));
  BulkDownloadPlan plan;
  plan.operation = "正在下载" + site + "-" + std::string(row->category) + (whole_category ? "全部" : "当前页") + "...";
  plan.unit = "张";
  // The chosen folder is joined without a separator, so it must already end with one. Each
  // category gets its own subfolder, named site-category.
  plan.folder = *folder + site + "-" + std::string(row->category) + "/";
  plan.max_bytes = kMaxPictureBytes;
  plan.whole_category = whole_category;
  // The row is copied into the function, which therefore does not depend on this call's local
  // variable.
  return list_.Download(std::move(plan), [row = *row](const PictureItem& item) {
    return GalleryFile{PictureDownloadName(item), PictureAddress(row, item)};
  });
}

// A cell has two addresses: the first is what a click sends back through write=, the second is
// what the browser loads as the image. They differ for local files and are the same for gallery
// pictures.
std::vector<PictureCell> PicturesPage::Cells() const {
  const std::optional<PictureRow> row = PictureSourceRow(list_.source());
  const std::string& folder = list_.local_folder();
  return list_.Rows<PictureCell>(
      [&folder](const std::string& name, std::string address) {
        return PictureCell{std::move(address), LocalFileAddress(folder + name), name};
      },
      [&row](const PictureItem& item) -> std::optional<PictureCell> {
        if (!row) return std::nullopt;
        // A listed path that would leave the row's base is not shown.
        std::optional<std::string> address = PictureAddress(*row, item);
        if (!address) return std::nullopt;
        std::string name = item.path;
        // Keeps what follows the last separator: "a/b.gif" becomes "b.gif". Without a separator
        // find_last_of gives npos, and npos + 1 wraps to 0, so the whole name stays.
        if (row->site == 5) name = name.substr(name.find_last_of("/\\") + 1);
        PictureCell cell{*address, *address, std::move(name)};
        if (row->site == 1) cell.maker = MakerLines{item.title, item.author, item.email, item.note};
        return cell;
      });
}

// Runs in two steps. The first function fetches, converts and sends using copies of the address
// and target, so choosing another target meanwhile does not redirect the picture; the second one
// updates the page from the result.
Reply PicturesPage::Send(std::string_view argument) {
  // Only a picture of the page shown, or a file of the page's own folder, is ever sent.
  std::optional<std::string> sendable = list_.SendableAddress(argument, Cells());
  if (!sendable) return Outcome::kKeep;
  return Reply::PhoneWork(
      [address = std::move(*sendable), target = target_](PhoneLink& link) -> PhoneSend {
        // The limit is 4 << 20 = 4194304 bytes; a larger item ends as a failed fetch.
        std::optional<std::string> bytes = ItemBytes(address, kMaxPictureBytes);
        if (!bytes) {
          SetStatusText("获取图片失败");
          return {};
        }
        // Bytes that are no picture are never sent.
        std::optional<std::string> bmp = PictureAsBmp(*bytes);
        if (!bmp) {
          SetStatusText("获取图片失败");
          return {};
        }
        // The cache is written before the phone, and a failure here stops the sending. If the
        // phone then refuses the picture, the file is removed below, so the page does not show a
        // picture that never arrived.
        const std::string cache = CacheFile(target);
        if (!WriteLocalFileWhole(cache, *bmp)) {
          SetStatusText("打开文件失败");
          return {};
        }
        PhoneSend send;
        if (std::optional<int> slot = PictureSlot(target))
          send.sent = link.WriteBitmapObject(*slot, BytesOf(*bmp), SavingProgress(kPhoneFolder.noun));
        else
          send = PutIntoPhoneFolder(link, kPhoneFolder, address, *bmp);
        SetStatusText(send.sent ? "保存图片成功" : "保存图片失败");
        if (!send.sent) {
          std::error_code ec;
          fs::remove(cache, ec);
        }
        return send;
      },
      [this](PhoneSend send) {
        // Returned folder names are stored even when sent is false, but the page is redrawn only
        // after a success.
        if (send.folder_files) ShowFolder(std::move(*send.folder_files));
        return send.sent ? Outcome::kRedraw : Outcome::kKeep;
      });
}

Reply PicturesPage::Refresh() {
  const std::optional<int> slot = PictureSlot(target_);
  if (!slot) return Outcome::kKeep;
  return Reply::PhoneWork([cache = CacheFile(target_), slot = *slot](PhoneLink& link) {
    SetStatusText("读取图片...");
    std::optional<std::vector<std::uint8_t>> picture = link.ReadBitmapObject(slot, kSlotCapacity);
    std::error_code ec;
    if (!picture) {
      // The cached picture goes too, so a later drawing does not present it as the slot's content.
      SetStatusText("读取图片失败");
      fs::remove(cache, ec);
      return Outcome::kKeep;
    }
    // An empty slot leaves an empty cache file: the placeholder is shown.
    if (!WriteLocalFileWhole(cache, std::span<const std::uint8_t>(*picture))) {
      SetStatusText("读取图片失败");
      return Outcome::kKeep;
    }
    SetStatusText(picture->empty() ? "没有图片" : "读取图片成功");
    return Outcome::kRedraw;
  });
}

// The phone comes first: the cache file is removed only once the slot has been cleared, so a
// failed deletion keeps the picture on the page. Passing nullopt in place of bytes is what asks
// for the deletion.
Reply PicturesPage::Delete() {
  const std::optional<int> slot = PictureSlot(target_);
  if (!slot) return Outcome::kKeep;
  return Reply::PhoneWork([cache = CacheFile(target_), slot = *slot](PhoneLink& link) {
    SetStatusText("删除图片...");
    if (!link.WriteBitmapObject(slot, std::nullopt, {})) {
      SetStatusText("删除图片失败");
      return Outcome::kKeep;
    }
    std::error_code ec;
    fs::remove(cache, ec);
    SetStatusText("删除图片成功");
    return Outcome::kRedraw;
  });
}

// Saves the cached copy without asking the phone, reading with a cap of 10000 * 10 = 100000 bytes.
// Nothing on the page changes, so each path returns kKeep.
Reply PicturesPage::Save() {
  if (!PictureSlot(target_)) return Outcome::kKeep;
  FileChooser dialog(false, "bmp", "*.bmp", FileChooser::kOverwritePrompt, "BMP图片(*.bmp)|*.bmp||");
  if (dialog.ShowModal() != kIdOk) return Outcome::kKeep;
  // No picture copies nothing; a picture replaces the chosen file only once written whole.
  std::optional<std::string> picture = ReadFileCapped(CacheFile(target_), kSlotCapacity * 10);
  if (picture && !picture->empty()) WriteLocalFileWhole(dialog.ChosenPath(), *picture);
  return Outcome::kKeep;
}

void PicturesPage::OnPublished() {
  // The data folder may have moved since the last drawing.
  list_.ServeFolders();
}

std::string PicturesPage::Document() const {
  PicturesViewModel model;
  model.target = target_;
  model.source = list_.source();
  model.show_file_names = show_file_names_;
  // The browser target has a slot too, but the left column draws nothing for it, so its cache file
  // is not looked up. An empty cache file counts as no picture.
  if (PictureSlot(target_) && target_ != PictureTarget::kBrowser) {
    const std::string cache = CacheFile(target_);
    if (NonEmptyFile(cache)) model.cached_picture = LocalFileAddress(cache);
  }
  model.folder_names = folder_names_;
  model.cells = Cells();
  model.total = list_.position().total;
  model.pages = list_.position().pages;
  model.current = list_.position().current;
  model.source_name = "本地";
  // Only a gallery has a row; a local folder keeps the plain name set above and gets neither link.
  // Site 1 gets the upload link, and the other sites get the download links.
  if (const std::optional<PictureRow> row = PictureSourceRow(list_.source())) {
    model.source_name = std::string(PictureSiteName(row->site)) + "-" + std::string(row->category);
    if (row->site == 1) model.upload_address = MakerUploadAddress("logo");
    else model.download_all = model.source_name;
  }
  return PicturesPageHtml(model);
}

}  // namespace phonaria
