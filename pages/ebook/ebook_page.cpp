/*
 * Holds the e-book page's state and answers its commands. Making and reading finish inside their
 * handlers, while phone work is returned as a pair of functions: the first gets copies of the
 * folder and paths, the second takes the result and updates the members. read_folder_ links the
 * reading steps: Make or a file chosen in Read sets it, and page links are then looked up there.
 * The phone folder and the line limit are loaded from the settings on construction and saved when
 * changed.
 */
#include "pages/ebook/ebook_page.h"

#include <filesystem>
#include <utility>

#include "app/kit/help_command.h"
#include "app/util/files.h"
#include "app/util/safe_names.h"
#include "app/util/text.h"
#include "app/util/url.h"
#include "formats/byte_view.h"
#include "formats/ebook_maker.h"
#include "formats/wbxml_deck_reader.h"
#include "app/input_dialog.h"
#include "pages/ebook/ebook_view.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSection = "Book";
constexpr int kMenuFolder = 4001;
constexpr int kMenuLineLimit = 4002;
constexpr int kFixedLineLimit = 8;
constexpr std::string_view kDefaultFolder = "eBook";

// The folder is stored with a trailing "/" and handed to the file choosers without it: "/home/a/"
// becomes "/home/a". The root "/" stays, because the loop stops at one character.
std::string RecentFolder() {
  std::string folder = Settings::Global().GetString(kSection, "RecentFolder");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void SetRecentFolder(const std::string& folder) { Settings::Global().SetString(kSection, "RecentFolder", folder); }

// The result ends in "/" so that a file name can follow directly: "/a/b.wmlc" gives "/a/", and
// "/b.wmlc" gives "/" without doubling it. A bare name would also give "/", which is why Read
// insists on an absolute path before calling this.
std::string FolderOf(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The phone's e-book folder made current (created when missing) and its books listed.
std::optional<std::vector<std::string>> ListBooks(PhoneLink& link, const std::string& folder) {
  if (!link.ChangeFolder("\\" + folder, true)) return std::nullopt;
  std::optional<FolderEntryList> entries = link.ListFolder(".wmlc", false);
  // nullopt means that entering or listing the folder failed; a listing without entries gives an
  // empty vector instead, so callers can tell the two apart.
  if (!entries) return std::nullopt;
  std::vector<std::string> names;
  for (const FolderEntry& entry : *entries) names.push_back(entry.name);
  return names;
}

// What putting books on the phone did: whether every file went (and at least one), and the
// phone's books listed afterwards when they could be.
struct AddedBooks {
  bool ok = false;
  std::optional<std::vector<std::string>> books;
};

// Stops at the first failure and does not take back what was already put. Of three files with the
// second unreadable, the first stays on the phone, the third is not tried, and ok is false, so the
// folder is not listed either.
AddedBooks PutBooks(const std::vector<std::string>& paths, const std::string& folder) {
  PhoneLink* link = ConnectPhone(false);
  // ok carries the null check: the loop and the listing at the end use link only while ok is true.
  bool ok = link && link->ChangeFolder("\\" + folder, true);
  int put = 0;
  for (std::size_t i = 0; ok && i < paths.size(); ++i) {
    const std::string name = fs::path(paths[i]).filename().string();
    // A name the phone would read as a path or that holds control characters is refused.
    if (PhoneNameFor(name) != name) {
      ok = false;
      break;
    }
    std::optional<std::string> bytes = ReadWholeFile(paths[i]);
    if (!bytes) {
      ok = false;
      break;
    }
    // An empty file is passed over without failing the others. If all are empty, put stays 0 and
    // the whole result is not ok.
    if (bytes->empty()) continue;
    SetStatusText("添加 " + name + "...");
    ok = link->PutFile(name, BytesOf(*bytes), {});
    put += ok;
  }
  // Nothing put is no success: the recent folder stays as it was.
  AddedBooks added{.ok = ok && put > 0, .books = std::nullopt};
  if (added.ok) added.books = ListBooks(*link, folder);
  return added;
}

}  // namespace

std::unique_ptr<PageModule> MakeEbookPage() { return std::make_unique<EbookPage>(); }

EbookPage::EbookPage() {
  Settings& settings = Settings::Global();
  folder_ = std::string(TrimBlanks(settings.GetString(kSection, "DefaultFolder")));
  if (folder_.empty()) folder_ = kDefaultFolder;
  line_limit_ = settings.GetInt(kSection, "LineLimit", 0);
  // A stored limit outside the range is dropped to 0, meaning no fixed limit, rather than moved to
  // the nearest bound.
  if (line_limit_ < 0 || line_limit_ > kMaxEbookLineLimit) line_limit_ = 0;
  BuildCommands();
}

void EbookPage::BuildCommands() {
  labels_help_ = help_;
  SetCommands({
      {"mobile", "列出手机中的电子书", [this](std::string_view) { return ListPhone(); }},
      {"add=", "添加电子书到手机目录", [this](std::string_view) { return AddToPhone(); }},
      {"open=", "阅读电子书", [this](std::string_view name) { return Read(name); }},
      {"make", "制作电子书", [this](std::string_view) { return Make(); }},
      HelpCommand(help_),
      {"setting", "设置", [this](std::string_view) { return SettingsMenu(); }},
  });
}

std::string EbookPage::Document() const {
  EbookPageState state;
  state.help = help_;
  state.folder = folder_;
  state.phone_books = phone_books_;
  state.book_html = book_html_;
  return EbookPageHtml(state);
}

void EbookPage::OnPublished() {
  if (labels_help_ != help_) BuildCommands();
}

// When the deck cannot be read, book_html_ and the recent folder keep their values, so the page
// read before is not lost.
bool EbookPage::ShowDeck(const std::string& name) {
  std::optional<EbookDeckContent> content = ReadEbookDeck(read_folder_, name);
  SetStatusText("");
  if (!content) return false;
  SetRecentFolder(read_folder_);
  book_html_ = EbookReadHtml(fs::path(name).filename().string(), *content);
  return true;
}

Reply EbookPage::Make() {
  FileChooser dialog(true, "*.txt", {}, FileChooser::kFileMustExist, "文本文件(*.txt)|*.txt||");
  dialog.title = "请选择要制作成电子书的文本文件";
  dialog.initial_folder = RecentFolder();
  if (dialog.ShowModal() != kIdOk) {
    SetStatusText("");
    return Outcome::kKeep;
  }
  const std::string path = dialog.ChosenPath();
  const EbookMakeResult result = MakeEbookFromFile(path, line_limit_, [] {
    return Ui::MessageBox("电子书的文件名如果包含中文字符，\r\n可能会导致在手机上阅读时无法正常翻页，是否继续？",
                          MessageIcon::kQuestion, MessageButtons::kYesNo) == MessageAnswer::kYes;
  });
  SetStatusText("");
  switch (result.error) {
    case EbookMakeError::kUnreadable:
      Ui::MessageBox("无法读取文件" + path, MessageIcon::kInformation, MessageButtons::kOk);
      return Outcome::kKeep;
    case EbookMakeError::kEmpty:
      Ui::MessageBox("指定的文件没有内容", MessageIcon::kInformation, MessageButtons::kOk);
      return Outcome::kKeep;
    // The user has just answered the question passed to the maker, so declining ends without a
    // further message, unlike the other errors.
    case EbookMakeError::kNameDeclined: return Outcome::kKeep;
    case EbookMakeError::kCreateFailed:
      Ui::MessageBox("创建文件失败", MessageIcon::kInformation, MessageButtons::kOk);
      return Outcome::kKeep;
    case EbookMakeError::kNone: break;
  }
  std::string folder = result.folder.string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  Ui::MessageBox("制作电子书成功，共" + std::to_string(result.pages) + "个文件。\r\n电子书文件已保存到以下目录:\r\n" + folder,
                 MessageIcon::kInformation, MessageButtons::kOk);
  // Has to be set before ShowDeck, which looks for the first page's file in this folder.
  read_folder_ = folder;
  SetRecentFolder(folder);
  // While help is on, the view shows the help text in place of the book, so the new book would
  // stay hidden.
  help_ = false;
  ShowDeck(EbookDeckFileName(result.base_name, 1));
  return Outcome::kRedraw;
}

// An empty argument asks for a file; any other is a page name, normally from a link in the book.
// Choosing "/b/x1.wmlc" sets read_folder_ to "/b/" and shows "x1.wmlc"; a link to "x2.wmlc" then
// reads "/b/x2.wmlc".
Reply EbookPage::Read(std::string_view argument) {
  std::string name = DecodeAddressPart(argument);
  if (name.empty()) {
    FileChooser dialog(true, "*.wmlc", {}, FileChooser::kFileMustExist, "电子书(*.wmlc)|*.wmlc||");
    dialog.title = "请选择要阅读的电子书文件";
    dialog.initial_folder = RecentFolder();
    if (dialog.ShowModal() != kIdOk) {
      SetStatusText("");
      return Outcome::kKeep;
    }
    name = dialog.ChosenPath();
    // Makes the block below take the folder from the chosen file. Otherwise its name would be
    // looked up in the folder of the book read before.
    read_folder_.clear();
  }
  if (read_folder_.empty()) {
    // A bare name with no book open has no folder to be read in.
    if (!fs::path(name).is_absolute()) return Outcome::kKeep;
    read_folder_ = FolderOf(name);
  }
  // A link names a page beside the one shown: only its file name counts, so "../" and
  // folders in a deck's links never leave the book's folder.
  name = fs::path(name).filename().string();
  help_ = false;
  return ShowDeck(name) ? Outcome::kRedraw : Outcome::kKeep;
}

Reply EbookPage::ListPhone() {
  // Emptied before the phone is asked, so phone_books_ does not keep an old list when the listing
  // fails.
  phone_books_.clear();
  return Reply::PhoneWork([folder = folder_](PhoneLink& link) { return ListBooks(link, folder); },
                          [this](std::optional<std::vector<std::string>> books) {
                            if (!books) {
                              SetStatusText("打开电子书目录失败");
                              return Outcome::kKeep;
                            }
                            phone_books_ = std::move(*books);
                            SetStatusText("");
                            return Outcome::kRedraw;
                          });
}

Reply EbookPage::AddToPhone() {
  FileChooser dialog(true, "*.wmlc", {}, FileChooser::kAllowMultiSelect | FileChooser::kFileMustExist,
                       "电子书(*.wmlc)|*.wmlc||");
  dialog.title = "请选择要传送到手机的电子书文件";
  dialog.initial_folder = RecentFolder();
  if (dialog.ShowModal() != kIdOk) {
    SetStatusText("");
    return Outcome::kKeep;
  }
  std::vector<std::string> paths = dialog.ChosenPaths();
  // Plain Work, not PhoneWork, because PutBooks connects to the phone itself and reports a missing
  // link as a failed add.
  return Reply::Work([paths, folder = folder_] { return PutBooks(paths, folder); },
                     [this, paths](AddedBooks added) {
                       if (added.ok) {
                         // ok implies that at least one file was put, so paths has a last element.
                         SetRecentFolder(FolderOf(paths.back()));
                         // If only the listing afterwards failed, the add still counts as done and
                         // the earlier list stays.
                         if (added.books) phone_books_ = std::move(*added.books);
                       }
                       SetStatusText(added.ok ? "添加电子书成功" : "添加电子书失败");
                       return added.ok ? Outcome::kRedraw : Outcome::kKeep;
                     });
}

Reply EbookPage::SettingsMenu() {
  std::vector<MenuItem> items;
  items.emplace_back(kMenuFolder, "更改缺省文件夹");
  items.push_back(MenuItem::Separator());
  items.emplace_back(kMenuLineLimit, "制作时固定每行8个汉字", false, line_limit_ != 0);
  return OnMenuCommand(Ui::PopupMenu(items));
}

Reply EbookPage::OnMenuCommand(int id) {
  if (id == kMenuFolder) return ChangeFolder();
  if (id == kMenuLineLimit) return ToggleLineLimit();
  // An id that matches neither entry changes nothing.
  return Outcome::kKeep;
}

Reply EbookPage::ChangeFolder() {
  // The shell's input dialog gives a trimmed plain name: no separators, never empty.
  std::optional<std::string> answer = AskForName("电子书目录", "请输入新的电子书目录:", folder_);
  if (!answer) return Outcome::kKeep;
  folder_ = *answer;
  Settings::Global().SetString(kSection, "DefaultFolder", folder_);
  // The folder's name is part of the document, so the page is drawn again.
  return Outcome::kRedraw;
}

// Any non-zero limit counts as on: a 5 taken from the settings goes to 0 first and becomes 8 only
// at the next toggle. The document does not show the limit, so nothing is redrawn; the next Make
// uses it.
Reply EbookPage::ToggleLineLimit() {
  line_limit_ = line_limit_ == 0 ? kFixedLineLimit : 0;
  Settings::Global().SetInt(kSection, "LineLimit", line_limit_);
  return Outcome::kKeep;
}

}  // namespace phonaria
