#include "pages/ringtones/ringtone_page.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>
#include <utility>

#include "app/sound/midi_to_wav.h"
#include "app/util/files.h"
#include "app/util/safe_names.h"
#include "app/util/url.h"
#include "formats/ascii_case.h"
#include "formats/media_kind.h"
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

constexpr std::string_view kRingtoneExtensions[] = {".mid"};
// The largest tune fetched to be sent or played (the phone's are a few kilobytes).
constexpr std::size_t kMaxTuneBytes = std::size_t{1} << 20;
constexpr std::string_view kPhoneFolder = "\\Ringing tone";

std::string SoundFont() { return Settings::Global().GetString("RingTone", "SoundFont", kDefaultSoundFont); }
std::string PlayFolder() { return SystemFolder() + "temp~/"; }

// The ".mid" files of the phone's ringtone folder, or nullopt when it cannot be opened.
std::optional<std::vector<std::string>> ListPhoneFolder(PhoneLink& link) { return PhoneFolderFiles(link, kPhoneFolder, ".mid"); }

TransferProgress SaveProgress() { return SavingProgress("铃声"); }

}  // namespace

std::vector<std::string> LocalRingtoneFiles(const std::string& folder) {
  return LocalMediaFiles(folder, kRingtoneExtensions);
}

std::optional<std::string> PlayFileName(std::string_view row_name) {
  std::optional<std::string> name = LocalNameFor(row_name);
  if (!name) return std::nullopt;
  if (!EndsWithNoCase(*name, ".mid")) *name += ".mid";
  return name;
}

std::unique_ptr<PageModule> MakeRingtonePage() { return std::make_unique<RingtonePage>(); }

RingtonePage::RingtonePage() {
  RegisterFolders();
  auto turn = [this](std::string_view which) {
    return [this, which](std::string_view) {
      return LoadPage(TurnPage(which, shown_.position.current, shown_.position.pages).value_or(0));
    };
  };
  SetCommands({
      {"target=current", "当前铃声", [this](std::string_view) -> Reply {
         target_ = RingtoneTarget::kCurrent;
         folder_names_.clear();
         return Outcome::kRedraw;
       }},
      {"target=folder", "手机铃声文件夹", [this](std::string_view) { return ListFolder(); }},
      {"onoff", "听取铃声", [this](std::string_view) { return Toggle(); }},
      {"class=", "选择铃声来源", [this](std::string_view number) { return ChooseSource(number); }},
      {"page=first", "显示第一页", turn("first")},
      {"page=prev", "显示前一页", turn("prev")},
      {"page=next", "显示下一页", turn("next")},
      {"page=last", "显示最后一页", turn("last")},
      {"save", "保存当前的铃声到文件", [this](std::string_view) { return Save(); }},
      {"delete", "删除当前铃声", [this](std::string_view) { return Delete(); }},
      {"download=page", "下载当前页的铃声", [this](std::string_view) { return Download(false); }},
      {"download=all", "下载当前类别的全部铃声", [this](std::string_view) { return Download(true); }},
      {"write=", "上传铃声为当前铃声", [this](std::string_view address) { return Upload(address); }},
      {"help=", "操作说明", [this](std::string_view number) -> Reply {
         help_shown_ = number == "1";
         return Outcome::kRedraw;
       }},
      {"play=", "试听", [this](std::string_view row) { return Play(row); }},
  });
}

std::optional<std::string> RingtonePage::Label(std::string_view command) const {
  if (command == "onoff") return std::string(listening_ ? "关闭铃声" : "听取铃声");
  if (command.starts_with("write=") && target_ == RingtoneTarget::kFolder) return std::string("上传铃声到手机铃声文件夹");
  if (command.starts_with("help=") && help_shown_) return std::string("显示铃声");
  return PageModule::Label(command);
}

void RingtonePage::RegisterFolders() {
  ServeMediaFolders("ringtone", PlayFolder(), local_folder_);
}

Reply RingtonePage::ListFolder() {
  return PhoneFolderTask(std::string(kPhoneFolder), ".mid", "打开手机铃声文件夹失败",
                         [this](std::vector<std::string> names) { arrival_ = Arrival{.folder_names = std::move(names)}; });
}

Reply RingtonePage::Toggle() {
  return Reply::PhoneWork([this](PhoneLink& link) {
    if (!link.ToggleRingTone()) {
      SetStatusText("操作失败");
      return Outcome::kKeep;
    }
    SetStatusText("");
    arrival_ = Arrival{.toggled = true};
    return Outcome::kRedraw;
  });
}

Reply RingtonePage::ChooseSource(std::string_view number) {
  if (number.size() != 1 || number[0] < '0' || number[0] > '0' + kRingtoneSources) return Outcome::kKeep;
  const int source = number[0] - '0';
  shown_.position.Restart();
  if (source != kSourceLocal) {
    source_ = source;
    shown_.names.clear();
    shown_.items.clear();
    return LoadGalleryPage(0);
  }
  std::optional<std::string> folder = ChooseRememberedFolder("RingTone", "RecentFolder", "选择铃声所在目录");
  if (!folder) return Outcome::kKeep;
  local_folder_ = *folder;
  source_ = kSourceLocal;
  shown_.names.clear();
  shown_.items.clear();
  RegisterFolders();
  return LoadPage(1);
}

Reply RingtonePage::LoadPage(int page) {
  if (page < 1) return Outcome::kKeep;
  if (source_ > kSourceLocal) return LoadGalleryPage(page);
  if (source_ != kSourceLocal) return Outcome::kKeep;
  return Reply::Work([this, page, folder = local_folder_] {
    arrival_ = Arrival{.local_page = ReadLocalPage(folder, kRingtoneExtensions, page)};
    SetStatusText("");
    return Outcome::kRedraw;
  });
}

Reply RingtonePage::LoadGalleryPage(int page) {
  return Reply::Work([this, page, source = source_, site = std::string(RingtoneSourceName(source_))] {
    arrival_ = Arrival{.gallery = ReadListingWithStatus(site, [&] { return FetchRingtonePage(source, page); }),
                       .gallery_page = page};
    return Outcome::kRedraw;
  });
}

Reply RingtonePage::Download(bool whole_category) {
  if (source_ <= kSourceLocal) return Outcome::kKeep;
  std::optional<std::string> folder =
      ChooseRememberedFolder("RingTone", "RecentDownloadFolder", "选择铃声保存目录（程序会自动创建子目录）");
  if (!folder) return Outcome::kKeep;
  local_folder_ = *folder;
  RegisterFolders();
  const std::string site(RingtoneSourceName(source_));
  BulkDownloadPlan plan;
  plan.operation = "正在下载" + site + "铃声" + (whole_category ? "全部" : "当前页") + "...";
  plan.unit = "首";
  plan.folder = *folder + site + "/";
  plan.max_bytes = kMaxTuneBytes;
  plan.whole_category = whole_category;
  return BulkDownloadJob(WithGalleryPages(
      std::move(plan), shown_.items, shown_.position.pages,
      [source = source_](const RingtoneItem& item) {
        return GalleryFile{RingtoneDownloadName(item), RingtoneAddress(source, item)};
      },
      [source = source_](int page) { return FetchRingtonePage(source, page); }));
}

std::vector<RingtoneRow> RingtonePage::Rows() const {
  std::vector<RingtoneRow> rows;
  if (source_ == kSourceLocal) {
    for (const std::string& name : shown_.names) rows.push_back({name, LocalItemAddress(local_folder_, name)});
    return rows;
  }
  for (const RingtoneItem& item : shown_.items) {
    // A listed file that would leave the source's base is not shown.
    std::optional<std::string> address = RingtoneAddress(source_, item);
    if (!address) continue;
    rows.push_back({item.name, *address, item.number, item.author, item.email, item.note});
  }
  return rows;
}

Reply RingtonePage::Upload(std::string_view argument) {
  // Only a tune of the page shown, or a file of the page's own folder, is ever sent.
  const std::string address = DecodeAddressPart(argument);
  if (!MaySendItem(address, source_, Rows(), local_folder_)) return Outcome::kKeep;
  const RingtoneTarget target = target_;
  return Reply::PhoneWork([this, address, target](PhoneLink& link) {
    std::optional<std::string> tune = ItemBytes(address, kMaxTuneBytes);
    // Bytes that are no MIDI tune are never sent.
    if (!tune || MediaKindOf(*tune) != MediaKind::kMidi) {
      SetStatusText("获取铃声失败");
      return Outcome::kKeep;
    }
    bool ok = false;
    if (target == RingtoneTarget::kCurrent) {
      ok = link.WriteMelodyObject(0, TextBytes(*tune), SaveProgress());
    } else if (std::optional<std::string> name = PhoneNameFor(AddressTitle(address))) {
      ok = link.ChangeFolder(kPhoneFolder, true) && link.PutFile(*name + ".mid", TextBytes(*tune), SaveProgress());
      if (std::optional<std::vector<std::string>> names = ListPhoneFolder(link))
        arrival_ = Arrival{.folder_names = std::move(names)};
    }
    SetStatusText(ok ? "保存铃声成功" : "保存铃声失败");
    return ok ? Outcome::kRedraw : Outcome::kKeep;
  });
}

Reply RingtonePage::Save() {
  CFileDialogEx dialog(false, "mid", "*.mid", CFileDialogEx::kOverwritePrompt, "铃声(*.mid)|*.mid||");
  if (dialog.DoModal() != kIdOk) return Outcome::kKeep;
  // The phone is read first; the chosen file is written (whole, through a temporary file)
  // only when a ringtone arrived, so a failed or empty read leaves the user's file alone.
  return Reply::PhoneWork([path = dialog.GetPathName()](PhoneLink& link) {
    std::optional<std::vector<std::uint8_t>> tune = link.ReadMelodyObject(0);
    if (!tune) SetStatusText("保存铃声失败");
    else if (tune->empty()) SetStatusText("没有铃声");
    else SetStatusText(WriteLocalFileWhole(path, std::span<const std::uint8_t>(*tune)) ? "保存铃声成功" : "保存铃声失败");
    return Outcome::kKeep;
  });
}

Reply RingtonePage::Delete() {
  return Reply::PhoneWork([](PhoneLink& link) {
    SetStatusText("删除当前铃声...");
    const bool ok = link.WriteMelodyObject(0, std::nullopt, {});
    SetStatusText(ok ? "删除铃声成功" : "删除铃声失败");
    return ok ? Outcome::kRedraw : Outcome::kKeep;
  });
}

Reply RingtonePage::Play(std::string_view row) {
  const std::vector<RingtoneRow> rows = Rows();
  std::size_t index = 0;
  for (char c : row) {
    if (c < '0' || c > '9' || index > rows.size()) return Outcome::kKeep;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  if (row.empty() || index >= rows.size()) return Outcome::kKeep;
  const std::string name = rows[index].name;
  const std::optional<std::string> file = PlayFileName(name);
  if (!file) return Outcome::kKeep;
  return Reply::Work([this, name, file = *file, address = rows[index].address] {
    std::error_code ec;
    fs::create_directories(PlayFolder(), ec);
    SetStatusText("检查链接...");
    const std::string midi = PlayFolder() + file;
    std::optional<std::string> tune = ItemBytes(address, kMaxTuneBytes);
    if (!tune || !WriteLocalFileWhole(midi, *tune)) {
      SetStatusText("下载文件失败");
      return Outcome::kKeep;
    }
    SetStatusText("准备播放...");
    const std::string wav = midi.substr(0, midi.size() - 4) + ".wav";
    const MidiRenderResult rendered = RenderMidiToWav(midi, wav, SoundFont());
    if (rendered.error) {
      SetStatusText(*rendered.error == MidiRenderError::kNoSoundFont ? "无法播放铃声：没有音色库" : "无法播放铃声");
      return Outcome::kKeep;
    }
    SetStatusText("");
    arrival_ = Arrival{.play_address = LocalFileAddress(wav), .play_name = name};
    return Outcome::kKeep;
  });
}

void RingtonePage::OnTaskDone(Outcome /*outcome*/) {
  std::optional<Arrival> arrival = std::exchange(arrival_, std::nullopt);
  if (!arrival) return;
  if (arrival->folder_names) {
    folder_names_ = std::move(*arrival->folder_names);
    target_ = RingtoneTarget::kFolder;
  }
  if (arrival->local_page) shown_.Take(std::move(*arrival->local_page));
  if (arrival->gallery) shown_.Take(std::move(*arrival->gallery), arrival->gallery_page);
  if (arrival->toggled) listening_ = !listening_;
  if (arrival->play_address) CallPageScript("playsound", *arrival->play_address, arrival->play_name);
}

void RingtonePage::Render() {
  // The data folder may have moved since the last drawing.
  RegisterFolders();
  RingtoneViewModel model;
  model.target = target_;
  model.help_shown = help_shown_;
  model.listening = listening_;
  model.folder_names = folder_names_;
  model.rows = Rows();
  model.total = shown_.position.total;
  model.pages = shown_.position.pages;
  model.current = shown_.position.current;
  model.source_name = std::string(RingtoneSourceName(source_ < kSourceLocal ? kSourceLocal : source_));
  if (source_ == 1) {
    model.kind = RingtoneListKind::kMaker;
    model.upload_address = SiteWebAddress(1) + "/vextra/upload.asp?type=ringtone";
  } else if (source_ > 1) {
    model.kind = RingtoneListKind::kGallery;
  }
  model.player_html = ReadHtmlResource("ringtone_player").value_or(std::string());
  BeginDocument();
  Write(RingtonePageHtml(model));
  EndDocument();
}

}  // namespace phonaria
