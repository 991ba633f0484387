#include "pages/pictures/pictures_page.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>
#include <utility>

#include "app/util/files.h"
#include "app/util/safe_names.h"
#include "app/util/url.h"
#include "formats/gif_reader.h"
#include "formats/media_kind.h"
#include "formats/png_to_bmp.h"
#include "pages/media/gallery_download.h"
#include "pages/media/gallery_fetch.h"
#include "pages/media/gallery_sources.h"
#include "pages/media/media_folders.h"
#include "pages/media/media_paging.h"
#include "pages/media/media_phone_folder.h"
#include "pages/media/media_sources.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPictureExtensions[] = {".bmp", ".gif", ".png"};
// The largest picture fetched to be sent (the phone's are a few kilobytes).
constexpr std::size_t kMaxPictureBytes = std::size_t{4} << 20;
// What a read of a picture slot may bring.
constexpr std::size_t kSlotCapacity = 10000;
constexpr std::string_view kPhoneFolder = "\\Bitmap";
// The gallery menu's ids: this + the row.
constexpr int kMenuRowFirst = 4000;

// The ".bmp" files of the phone's picture folder, or nullopt when it cannot be opened.
std::optional<std::vector<std::string>> ListPhoneFolder(PhoneLink& link) { return PhoneFolderFiles(link, kPhoneFolder, ".bmp"); }

TransferProgress SaveProgress() { return SavingProgress("图片"); }

bool NonEmptyFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

}  // namespace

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
      if (gif.LoadFromBytes(TextBytes(bytes)) == 0) return std::nullopt;
      std::vector<std::uint8_t> bmp = gif.frames().front().EncodeBmp();
      return std::string(bmp.begin(), bmp.end());
    }
    case MediaKind::kPng: {
      auto bmp = PngBytesToBmp(TextBytes(bytes));
      if (!bmp) return std::nullopt;
      return std::string(bmp->begin(), bmp->end());
    }
    default: return std::nullopt;
  }
}

std::unique_ptr<PageModule> MakePicturesPage() { return std::make_unique<PicturesPage>(); }

std::string PicturesPage::CacheFile(PictureTarget target) {
  return SystemFolder() + "Logo/" + std::to_string(static_cast<int>(target)) + ".logo";
}

PicturesPage::PicturesPage() {
  std::error_code ec;
  fs::create_directories(SystemFolder() + "Logo", ec);
  show_file_names_ = Settings::Global().GetInt("Logo", "ShowFileName", 0) != 0;
  RegisterFolders();
  SetCommands({
      {"target=logo", "设置当前图片为待机画面", [this](std::string_view) { return ChooseTarget(PictureTarget::kStandby); }},
      {"target=screensaver", "设置当前图片为屏幕保护",
       [this](std::string_view) { return ChooseTarget(PictureTarget::kScreenSaver); }},
      {"target=browser", "选中的图片直接发送到手机图片浏览器",
       [this](std::string_view) { return ChooseTarget(PictureTarget::kBrowser); }},
      {"target=folder", "手机图片文件夹", [this](std::string_view) { return ListFolder(); }},
      {"class=", "选择图片来源", [this](std::string_view number) { return ChooseSource(number); }},
      {"page=first", "显示第一页", [this](std::string_view) { return Turn("first"); }},
      {"page=prev", "显示前一页", [this](std::string_view) { return Turn("prev"); }},
      {"page=next", "显示下一页", [this](std::string_view) { return Turn("next"); }},
      {"page=last", "显示最后一页", [this](std::string_view) { return Turn("last"); }},
      {"write=", "更换手机图片为选中图片", [this](std::string_view address) { return Send(address); }},
      {"refresh", "从手机更新图片", [this](std::string_view) { return Refresh(); }},
      {"save=", "保存当前的图片到文件", [this](std::string_view) { return Save(); }},
      {"delete", "删除当前图片", [this](std::string_view) { return Delete(); }},
      {"download=page", "下载当前页的图片", [this](std::string_view) { return Download(false); }},
      {"download=all", "下载当前类别的全部图片", [this](std::string_view) { return Download(true); }},
      {"help", "操作说明", [this](std::string_view) -> Reply {
         source_ = kSourceHelp;
         return Outcome::kRedraw;
       }},
      {"showfilename", "显示文件名", [this](std::string_view) -> Reply {
         show_file_names_ = !show_file_names_;
         Settings::Global().SetInt("Logo", "ShowFileName", show_file_names_ ? 1 : 0);
         return Outcome::kRedraw;
       }},
  });
}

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

void PicturesPage::RegisterFolders() {
  ServeMediaFolders("logo", SystemFolder() + "Logo/", local_folder_);
}

Reply PicturesPage::ChooseTarget(PictureTarget target) {
  target_ = target;
  folder_names_.clear();
  SetStatusText("");
  if (source_ == kSourceHelp) source_ = kSourceNone;
  return Outcome::kRedraw;
}

Reply PicturesPage::ListFolder() {
  return PhoneFolderTask(std::string(kPhoneFolder), ".bmp", "打开手机图片文件夹失败",
                         [this](std::vector<std::string> names) { arrival_ = Arrival{.folder_names = std::move(names)}; });
}

Reply PicturesPage::ChooseSource(std::string_view number) {
  if (number.size() != 1 || number[0] < '0' || number[0] > '6') return Outcome::kKeep;
  const int site = number[0] - '0';
  if (site == 0) {
    std::optional<std::string> folder = ChooseRememberedFolder("Logo", "RecentFolder", "选择图片所在目录");
    if (!folder) return Outcome::kKeep;
    local_folder_ = *folder;
    source_ = kSourceLocal;
    shown_.position.Restart();
    shown_.names.clear();
    shown_.items.clear();
    RegisterFolders();
    return LoadPage(1);
  }
  if (std::optional<int> row = DirectPictureRow(site)) return ChooseRow(*row);
  // A site of several categories offers them in a menu (rows without one are separators).
  std::vector<MenuItem> menu;
  for (int row = 1; row <= kPictureRows; ++row) {
    const std::optional<PictureRow> source = PictureSourceRow(row);
    if (source->site != site) continue;
    menu.push_back(source->category.empty() ? MenuItem::Separator()
                                            : MenuItem(kMenuRowFirst + row, std::string(source->category)));
  }
  const int id = Ui::PopupMenu(menu);
  return id ? OnMenuCommand(id) : Reply(Outcome::kKeep);
}

Reply PicturesPage::OnMenuCommand(int id) {
  const std::optional<PictureRow> row = PictureSourceRow(id - kMenuRowFirst);
  if (!row || row->category.empty()) return Outcome::kKeep;
  return ChooseRow(id - kMenuRowFirst);
}

Reply PicturesPage::ChooseRow(int row) {
  source_ = row;
  shown_.position.Restart();
  shown_.names.clear();
  shown_.items.clear();
  return LoadGalleryPage(0);
}

Reply PicturesPage::Turn(std::string_view which) {
  return LoadPage(TurnPage(which, shown_.position.current, shown_.position.pages).value_or(0));
}

Reply PicturesPage::LoadPage(int page) {
  if (page < 1) return Outcome::kKeep;
  if (source_ > kSourceLocal) return LoadGalleryPage(page);
  if (source_ != kSourceLocal) return Outcome::kKeep;
  return Reply::Work([this, page, folder = local_folder_] {
    arrival_ = Arrival{.local_page = ReadLocalPage(folder, kPictureExtensions, page)};
    SetStatusText("");
    return Outcome::kRedraw;
  });
}

Reply PicturesPage::LoadGalleryPage(int page) {
  const std::optional<PictureRow> row = PictureSourceRow(source_);
  if (!row) return Outcome::kKeep;
  return Reply::Work([this, page, number = source_, site = std::string(PictureSiteName(row->site))] {
    arrival_ = Arrival{.gallery = ReadListingWithStatus(site, [&] { return FetchGalleryPage(number, page); }),
                       .gallery_page = page};
    return Outcome::kRedraw;
  });
}

Reply PicturesPage::Download(bool whole_category) {
  const std::optional<PictureRow> row = PictureSourceRow(source_);
  if (!row) return Outcome::kKeep;
  std::optional<std::string> folder =
      ChooseRememberedFolder("Logo", "RecentDownloadFolder", "选择图片保存目录（程序会自动创建子目录）");
  if (!folder) return Outcome::kKeep;
  local_folder_ = *folder;
  RegisterFolders();
  const std::string site(PictureSiteName(row->site));
  BulkDownloadPlan plan;
  plan.operation = "正在下载" + site + "-" + std::string(row->category) + (whole_category ? "全部" : "当前页") + "...";
  plan.unit = "张";
  plan.folder = *folder + site + "-" + std::string(row->category) + "/";
  plan.max_bytes = kMaxPictureBytes;
  plan.whole_category = whole_category;
  return BulkDownloadJob(WithGalleryPages(
      std::move(plan), shown_.items, shown_.position.pages,
      [row = *row](const PictureItem& item) { return GalleryFile{PictureDownloadName(item), PictureAddress(row, item)}; },
      [number = source_](int page) { return FetchGalleryPage(number, page); }));
}

std::vector<PictureCell> PicturesPage::Cells() const {
  std::vector<PictureCell> cells;
  if (source_ == kSourceLocal) {
    for (const std::string& name : shown_.names)
      cells.push_back({LocalItemAddress(local_folder_, name), LocalFileAddress(local_folder_ + name), name});
    return cells;
  }
  const std::optional<PictureRow> row = PictureSourceRow(source_);
  if (!row) return cells;
  for (const PictureItem& item : shown_.items) {
    // A listed path that would leave the row's base is not shown.
    std::optional<std::string> address = PictureAddress(*row, item);
    if (!address) continue;
    std::string name = item.path;
    if (row->site == 5) name = name.substr(name.find_last_of("/\\") + 1);
    PictureCell cell{*address, *address, std::move(name)};
    if (row->site == 1) cell.maker = MakerLines{item.title, item.author, item.email, item.note};
    cells.push_back(std::move(cell));
  }
  return cells;
}

Reply PicturesPage::Send(std::string_view argument) {
  // Only a picture of the page shown, or a file of the page's own folder, is ever sent.
  const std::string address = DecodeAddressPart(argument);
  if (!MaySendItem(address, source_, Cells(), local_folder_)) return Outcome::kKeep;
  const PictureTarget target = target_;
  return Reply::PhoneWork([this, address, target](PhoneLink& link) {
    std::optional<std::string> bytes = ItemBytes(address, kMaxPictureBytes);
    if (!bytes) {
      SetStatusText("获取图片失败");
      return Outcome::kKeep;
    }
    // Bytes that are no picture are never sent.
    std::optional<std::string> bmp = PictureAsBmp(*bytes);
    if (!bmp) {
      SetStatusText("获取图片失败");
      return Outcome::kKeep;
    }
    const std::string cache = CacheFile(target);
    if (!WriteLocalFileWhole(cache, *bmp)) {
      SetStatusText("打开文件失败");
      return Outcome::kKeep;
    }
    bool ok = false;
    if (std::optional<int> index = PictureSlot(target)) {
      ok = link.WriteBitmapObject(*index, TextBytes(*bmp), SaveProgress());
    } else if (std::optional<std::string> name = PhoneNameFor(AddressTitle(address))) {
      ok = link.ChangeFolder(kPhoneFolder, true) && link.PutFile(*name + ".bmp", TextBytes(*bmp), SaveProgress());
      if (std::optional<std::vector<std::string>> names = ListPhoneFolder(link)) arrival_ = Arrival{.folder_names = std::move(names)};
    }
    SetStatusText(ok ? "保存图片成功" : "保存图片失败");
    if (!ok) {
      std::error_code ec;
      fs::remove(cache, ec);
    }
    return ok ? Outcome::kRedraw : Outcome::kKeep;
  });
}

Reply PicturesPage::Refresh() {
  const std::optional<int> index = PictureSlot(target_);
  if (!index) return Outcome::kKeep;
  return Reply::PhoneWork([cache = CacheFile(target_), index = *index](PhoneLink& link) {
    SetStatusText("读取图片...");
    std::optional<std::vector<std::uint8_t>> picture = link.ReadBitmapObject(index, kSlotCapacity);
    std::error_code ec;
    if (!picture) {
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

Reply PicturesPage::Delete() {
  const std::optional<int> index = PictureSlot(target_);
  if (!index) return Outcome::kKeep;
  return Reply::PhoneWork([cache = CacheFile(target_), index = *index](PhoneLink& link) {
    SetStatusText("删除图片...");
    if (!link.WriteBitmapObject(index, std::nullopt, {})) {
      SetStatusText("删除图片失败");
      return Outcome::kKeep;
    }
    std::error_code ec;
    fs::remove(cache, ec);
    SetStatusText("删除图片成功");
    return Outcome::kRedraw;
  });
}

Reply PicturesPage::Save() {
  if (!PictureSlot(target_)) return Outcome::kKeep;
  CFileDialogEx dialog(false, "bmp", "*.bmp", CFileDialogEx::kOverwritePrompt, "BMP图片(*.bmp)|*.bmp||");
  if (dialog.DoModal() != kIdOk) return Outcome::kKeep;
  // No picture copies nothing; a picture replaces the chosen file only once written whole.
  std::optional<std::string> picture = ReadFileCapped(CacheFile(target_), kSlotCapacity * 10);
  if (picture && !picture->empty()) WriteLocalFileWhole(dialog.GetPathName(), *picture);
  return Outcome::kKeep;
}

void PicturesPage::OnTaskDone(Outcome /*outcome*/) {
  std::optional<Arrival> arrival = std::exchange(arrival_, std::nullopt);
  if (!arrival) return;
  if (arrival->folder_names) {
    folder_names_ = std::move(*arrival->folder_names);
    target_ = PictureTarget::kFolder;
    if (source_ == kSourceHelp) source_ = kSourceNone;
  }
  if (arrival->local_page) shown_.Take(std::move(*arrival->local_page));
  if (arrival->gallery) shown_.Take(std::move(*arrival->gallery), arrival->gallery_page);
}

void PicturesPage::Render() {
  // The data folder may have moved since the last drawing.
  RegisterFolders();
  PicturesViewModel model;
  model.target = target_;
  model.source = source_;
  model.show_file_names = show_file_names_;
  if (PictureSlot(target_) && target_ != PictureTarget::kBrowser) {
    const std::string cache = CacheFile(target_);
    if (NonEmptyFile(cache)) model.cached_picture = LocalFileAddress(cache);
  }
  model.folder_names = folder_names_;
  model.cells = Cells();
  model.total = shown_.position.total;
  model.pages = shown_.position.pages;
  model.current = shown_.position.current;
  model.source_name = "本地";
  if (const std::optional<PictureRow> row = PictureSourceRow(source_)) {
    model.source_name = std::string(PictureSiteName(row->site)) + "-" + std::string(row->category);
    if (row->site == 1) model.upload_address = SiteWebAddress(1) + "/vextra/upload.asp?type=logo";
    else model.download_all = model.source_name;
  }
  BeginDocument();
  Write(PicturesPageHtml(model));
  EndDocument();
}

}  // namespace phonaria
