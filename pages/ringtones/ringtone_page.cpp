/*
 * Drives the ringtone page: it maps the page's commands to actions on the phone, the local folders
 * and the galleries, and builds the document from the resulting state. Commands enter through the
 * table set in the constructor and return a Reply. For phone and sound work the Reply has a work
 * step, which uses only copied values, and in most cases a second step that receives the result
 * and updates the page. MediaList holds the source, the position and the items; the page itself
 * holds the target, the phone folder's names and the listening flag. Document reads all of this
 * afresh each time.
 */
#include "pages/ringtones/ringtone_page.h"

#include <filesystem>
#include <span>
#include <system_error>
#include <utility>

#include "app/kit/help_command.h"
#include "app/sound/midi_to_wav.h"
#include "app/util/files.h"
#include "app/util/safe_names.h"
#include "formats/ascii_case.h"
#include "formats/byte_view.h"
#include "formats/media_kind.h"
#include "pages/media/gallery_download.h"
#include "pages/media/gallery_fetch.h"
#include "pages/media/gallery_sources.h"
#include "pages/media/media_phone_folder.h"
#include "pages/media/media_sources.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRingtoneExtensions[] = {".mid"};
// The largest tune fetched to be sent or played (the phone's are a few kilobytes).
constexpr std::size_t kMaxTuneBytes = std::size_t{1} << 20;
// Shared by listing and uploading, so both work on the same phone folder.
constexpr PhoneMediaFolder kPhoneFolder = {"\\Ringing tone", ".mid", "铃声"};

// Looked up for each tune played rather than kept, with a default when the setting is absent.
std::string SoundFont() { return Settings::Global().GetString("RingTone", "SoundFont", kDefaultSoundFont); }
// The data folder's folder of the tunes played, served to the player.
constexpr std::string_view kPlayFolder = "temp~/";
std::string PlayFolder() { return SystemFolder() + std::string(kPlayFolder); }

// Adapter that gives the source name the optional string type the list's description asks for.
std::optional<std::string> GalleryName(int source) { return std::string(RingtoneSourceName(source)); }

// What makes the general MediaList a list of ringtones: its settings section, file types, folder
// and the function that reads a gallery page.
constexpr MediaList<RingtoneItem>::Kind kList = {
    .page_key = "ringtone",
    .own_folder = kPlayFolder,
    .settings_section = "RingTone",
    .extensions = kRingtoneExtensions,
    .gallery_name = GalleryName,
    .read_gallery_page = FetchRingtonePage,
};

}  // namespace

std::vector<std::string> LocalRingtoneFiles(const std::string& folder) {
  return LocalMediaFiles(folder, kRingtoneExtensions);
}

// Makes a row's name usable as a file name. "Song" becomes "Song.mid" and "Song.MID" stays as it
// is, so a result always ends in a four-character extension; Play relies on that.
std::optional<std::string> PlayFileName(std::string_view row_name) {
  std::optional<std::string> name = LocalNameFor(row_name);
  if (!name) return std::nullopt;
  if (!EndsWithNoCase(*name, ".mid")) *name += ".mid";
  return name;
}

std::unique_ptr<PageModule> MakeRingtonePage() { return std::make_unique<RingtonePage>(); }

RingtonePage::RingtonePage() : list_(kList) {
  list_.ServeFolders();
  // Entries ending in "=" hand the text after it to their handler; the others ignore the argument.
  SetCommands({
      {"target=current", "当前铃声", [this](std::string_view) -> Reply {
         target_ = RingtoneTarget::kCurrent;
         // The names belong to the folder target and would be stale under this one.
         folder_names_.clear();
         return Outcome::kRedraw;
       }},
      {"target=folder", "手机铃声文件夹", [this](std::string_view) { return ListFolder(); }},
      {"onoff", "听取铃声", [this](std::string_view) { return Toggle(); }},
      {"class=", "选择铃声来源", [this](std::string_view number) { return ChooseSource(number); }},
      {"page=first", "显示第一页", list_.TurnCommand("first")},
      {"page=prev", "显示前一页", list_.TurnCommand("prev")},
      {"page=next", "显示下一页", list_.TurnCommand("next")},
      {"page=last", "显示最后一页", list_.TurnCommand("last")},
      {"save", "保存当前的铃声到文件", [this](std::string_view) { return Save(); }},
      {"delete", "删除当前铃声", [this](std::string_view) { return Delete(); }},
      {"download=page", "下载当前页的铃声", [this](std::string_view) { return Download(false); }},
      {"download=all", "下载当前类别的全部铃声", [this](std::string_view) { return Download(true); }},
      {"write=", "上传铃声为当前铃声", [this](std::string_view address) { return Upload(address); }},
      HelpCommand(help_shown_),
      {"play=", "试听", [this](std::string_view row) { return Play(row); }},
  });
}

// Captions that depend on the page's state are chosen here; every other command falls through to
// the text in the table.
std::optional<std::string> RingtonePage::Label(std::string_view command) const {
  if (command == "onoff") return std::string(listening_ ? "关闭铃声" : "听取铃声");
  if (command.starts_with("write=") && target_ == RingtoneTarget::kFolder) return std::string("上传铃声到手机铃声文件夹");
  if (command.starts_with("help=") && help_shown_) return std::string("显示铃声");
  return PageModule::Label(command);
}

Reply RingtonePage::ListFolder() {
  return PhoneFolderTask(kPhoneFolder, "打开手机铃声文件夹失败",
                         [this](std::vector<std::string> names) { ShowFolder(std::move(names)); });
}

// Sets the names and the target together, so the folder target is shown with a listing just read.
// ListFolder and Upload both end here.
void RingtonePage::ShowFolder(std::vector<std::string> names) {
  folder_names_ = std::move(names);
  target_ = RingtoneTarget::kFolder;
}

// The phone's command only flips the state, so listening_ is flipped along with it, and only after
// the phone reported success.
Reply RingtonePage::Toggle() {
  return Reply::PhoneWork(
      [](PhoneLink& link) {
        const bool toggled = link.ToggleRingTone();
        SetStatusText(toggled ? "" : "操作失败");
        return toggled;
      },
      [this](bool toggled) {
        if (!toggled) return Outcome::kKeep;
        listening_ = !listening_;
        return Outcome::kRedraw;
      });
}

Reply RingtonePage::ChooseSource(std::string_view number) {
  // Accepts exactly one digit from 0 to kRingtoneSources; empty, longer or other text leaves the
  // page unchanged. The check works only while the source count is a single digit.
  if (number.size() != 1 || number[0] < '0' || number[0] > '0' + kRingtoneSources) return Outcome::kKeep;
  const int source = number[0] - '0';
  if (source == kSourceLocal) return list_.ChooseLocalFolder("选择铃声所在目录");
  return list_.ChooseGallery(source);
}

Reply RingtonePage::Download(bool whole_category) {
  // Only galleries can be downloaded; no source and the local folder are turned away.
  if (list_.source() <= kSourceLocal) return Outcome::kKeep;
  std::optional<std::string> folder = list_.ChooseDownloadFolder("选择铃声保存目录（程序会自动创建子目录）");
  if (!folder) return Outcome::kKeep;
  const std::string site(RingtoneSourceName(list_.source()));
  BulkDownloadPlan plan;
  plan.operation = "正在下载" + site + "铃声" + (whole_category ? "全部" : "当前页") + "...";
  plan.unit = "首";
  // Each site gets its own subfolder under the chosen one. The chosen path is joined as it is and
  // has to end in a separator.
  plan.folder = *folder + site + "/";
  plan.max_bytes = kMaxTuneBytes;
  plan.whole_category = whole_category;
  // The source is captured now, so the addresses keep to the gallery the download began with even
  // if another is chosen meanwhile.
  return list_.Download(std::move(plan), [source = list_.source()](const RingtoneItem& item) {
    return GalleryFile{RingtoneDownloadName(item), RingtoneAddress(source, item)};
  });
}

// Turns the list's items into rows, with one function for local files and one for gallery items.
// The order matters beyond display: Play receives a position in this list.
std::vector<RingtoneRow> RingtonePage::Rows() const {
  return list_.Rows<RingtoneRow>(
      [](const std::string& name, std::string address) { return RingtoneRow{name, std::move(address)}; },
      [source = list_.source()](const RingtoneItem& item) -> std::optional<RingtoneRow> {
        // A listed file that would leave the source's base is not shown.
        std::optional<std::string> address = RingtoneAddress(source, item);
        if (!address) return std::nullopt;
        return RingtoneRow{item.name, *address, item.number, item.author, item.email, item.note};
      });
}

Reply RingtonePage::Upload(std::string_view argument) {
  // Only a tune of the page shown, or a file of the page's own folder, is ever sent.
  std::optional<std::string> sendable = list_.SendableAddress(argument, Rows());
  if (!sendable) return Outcome::kKeep;
  // The target is copied into the work step, so choosing another target in the meantime does not
  // redirect the tune.
  return Reply::PhoneWork(
      [address = std::move(*sendable), target = target_](PhoneLink& link) -> PhoneSend {
        // Fetched under the size cap; a tune that cannot be had ends the work before anything is
        // written to the phone.
        std::optional<std::string> tune = ItemBytes(address, kMaxTuneBytes);
        // Bytes that are no MIDI tune are never sent.
        if (!tune || MediaKindOf(*tune) != MediaKind::kMidi) {
          SetStatusText("获取铃声失败");
          return {};
        }
        PhoneSend send;
        // The current ringtone is written as melody object 0, the one Save reads and Delete
        // clears. The folder target stores a file instead and may bring back a new listing.
        if (target == RingtoneTarget::kCurrent)
          send.sent = link.WriteMelodyObject(0, BytesOf(*tune), SavingProgress(kPhoneFolder.noun));
        else
          send = PutIntoPhoneFolder(link, kPhoneFolder, address, *tune);
        SetStatusText(send.sent ? "保存铃声成功" : "保存铃声失败");
        return send;
      },
      [this](PhoneSend send) {
        // A listing is shown even if the sending failed. After a failure the page is not redrawn,
        // though the new names are kept for the next drawing.
        if (send.folder_files) ShowFolder(std::move(*send.folder_files));
        return send.sent ? Outcome::kRedraw : Outcome::kKeep;
      });
}

Reply RingtonePage::Save() {
  FileChooser dialog(false, "mid", "*.mid", FileChooser::kOverwritePrompt, "铃声(*.mid)|*.mid||");
  if (dialog.ShowModal() != kIdOk) return Outcome::kKeep;
  // The phone is read first; the chosen file is written (whole, through a temporary file)
  // only when a ringtone arrived, so a failed or empty read leaves the user's file alone.
  return Reply::PhoneWork([path = dialog.ChosenPath()](PhoneLink& link) {
    // No value means the read failed, while an empty one means the phone has no ringtone; the two
    // get different messages.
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
    // Passing no tune is what deletes: it is the same call as in Upload, with nullopt in place of
    // the bytes.
    const bool ok = link.WriteMelodyObject(0, std::nullopt, {});
    SetStatusText(ok ? "删除铃声成功" : "删除铃声失败");
    return ok ? Outcome::kRedraw : Outcome::kKeep;
  });
}

// Plays the row at the given position: the tune is fetched into the play folder, rendered to a WAV
// file beside it, and the page's script is called with the address of that file.
Reply RingtonePage::Play(std::string_view row) {
  const std::vector<RingtoneRow> rows = Rows();
  std::size_t index = 0;
  for (char c : row) {
    // The bound is tested before each further digit, which keeps the number from overflowing. With
    // 5 rows, "123" reaches 12 and is refused at the "3".
    if (c < '0' || c > '9' || index > rows.size()) return Outcome::kKeep;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  // Empty text would otherwise count as row 0. A number such as "12" with 5 rows passes the loop
  // and is refused here.
  if (row.empty() || index >= rows.size()) return Outcome::kKeep;
  const std::string name = rows[index].name;
  const std::optional<std::string> file = PlayFileName(name);
  if (!file) return Outcome::kKeep;
  // The sound rendered, as the page's player loads it.
  return Reply::Work(
      [file = *file, address = rows[index].address]() -> std::optional<std::string> {
        std::error_code ec;
        fs::create_directories(PlayFolder(), ec);
        SetStatusText("检查链接...");
        const std::string midi = PlayFolder() + file;
        std::optional<std::string> tune = ItemBytes(address, kMaxTuneBytes);
        // The renderer takes a path, so the tune has to be on disk before it is called.
        if (!tune || !WriteLocalFileWhole(midi, *tune)) {
          SetStatusText("下载文件失败");
          return std::nullopt;
        }
        SetStatusText("准备播放...");
        // Cuts the four characters of the extension that PlayFileName guarantees: "Song.mid" gives
        // "Song.wav".
        const std::string wav = midi.substr(0, midi.size() - 4) + ".wav";
        const MidiRenderResult rendered = RenderMidiToWav(midi, wav, SoundFont());
        if (rendered.error) {
          SetStatusText(*rendered.error == MidiRenderError::kNoSoundFont ? "无法播放铃声：没有音色库" : "无法播放铃声");
          return std::nullopt;
        }
        SetStatusText("");
        return LocalFileAddress(wav);
      },
      [this, name](std::optional<std::string> sound) {
        // Without a sound the script is not called, and the status text set by the work step
        // remains as the explanation.
        if (sound) CallPageScript("playsound", *sound, name);
        return Outcome::kKeep;
      });
}

void RingtonePage::OnPublished() {
  // The data folder may have moved since the last drawing.
  list_.ServeFolders();
}

// Collects the state into a view model and lets RingtonePageHtml write the page; nothing is
// changed here.
std::string RingtonePage::Document() const {
  const int source = list_.source();
  RingtoneViewModel model;
  model.target = target_;
  model.help_shown = help_shown_;
  model.listening = listening_;
  model.folder_names = folder_names_;
  model.rows = Rows();
  model.total = list_.position().total;
  model.pages = list_.position().pages;
  model.current = list_.position().current;
  // A source below kSourceLocal, as when none is chosen, is shown under the local folder's name.
  model.source_name = std::string(RingtoneSourceName(source < kSourceLocal ? kSourceLocal : source));
  // Source 1 is the maker's gallery, which has an upload address; higher numbers are ordinary
  // galleries. For the local folder the kind keeps the model's default.
  if (source == 1) {
    model.kind = RingtoneListKind::kMaker;
    model.upload_address = MakerUploadAddress("ringtone");
  } else if (source > 1) {
    model.kind = RingtoneListKind::kGallery;
  }
  // If the player resource cannot be read, the page is still drawn, with an empty player.
  model.player_html = ReadHtmlResource("ringtone_player").value_or(std::string());
  return RingtonePageHtml(model);
}

}  // namespace phonaria
