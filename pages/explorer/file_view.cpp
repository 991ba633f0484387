/*
 * Builds the JSON model the pane draws from the explorer listing, and turns the pane's requests
 * into edits, menus and commands of the explorer page. Update publishes the rows with the
 * listing's generation; later requests bring that generation back with the row ids, and both go to
 * the listing to find the entries. Handlers on the UI thread leave a choice or drop in the
 * listing, post the page command for a later turn and answer at once. Fetched files come back
 * through a promise handed to Choose. The token, drag and batch registries are shared with HTTP
 * threads under one mutex.
 */
#include "pages/explorer/file_view.h"


#include <limits>
#include <utility>

#include "app/event_hub.h"
#include "app/modal.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/ui_loop.h"
#include "app/util/files.h"
#include "app/util/random_token.h"
#include "app/view.h"
#include "pages/explorer/explorer_names.h"
#include "pages/explorer/explorer_page.h"
#include "pages/explorer/file_types.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// Without an icon the address stays empty, so the pane is not sent to "/icons/.png"; an icon
// "text" gives "/icons/text.png".
std::string IconAddress(const FileTypeInfo& info) { return info.icon.empty() ? std::string() : "/icons/" + info.icon + ".png"; }

bool Online() { return IsPhoneConnected() && IsBfbMode(); }

// Fields of a pane request, which is outside input: a field of another type counts as absent.
int IntField(const nlohmann::json& request, const char* key, int absent) {
  // The type is tested before get, which would throw on a string: a count of "3" or 3.0 yields
  // `absent`, a count of 3 yields 3.
  auto it = request.find(key);
  return it != request.end() && it->is_number_integer() ? it->get<int>() : absent;
}

// The listing generation the request's rows were drawn from; -1 (never current) when absent.
int VersionOf(const nlohmann::json& request) { return IntField(request, "version", -1); }

// Drops every word that is not an unsigned 32-bit number instead of failing the request: [5, -1,
// "7", 4294967296] gives [5]. The range is checked on 64 bits, before the narrowing could wrap a
// large id onto another row.
std::vector<std::uint32_t> RowWords(const nlohmann::json& words) {
  std::vector<std::uint32_t> rows;
  if (!words.is_array()) return rows;
  for (const auto& word : words)
    if (word.is_number_unsigned() && word.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
      rows.push_back(word.get<std::uint32_t>());
  return rows;
}

// Keeps the order of the request, on which Rename (first row) and Open (last to first) depend. No
// selection gives an empty vector.
std::vector<std::uint32_t> SelectedRows(const nlohmann::json& request) {
  auto it = request.find("selected");
  return it == request.end() ? std::vector<std::uint32_t>() : RowWords(*it);
}

PaneAnswer Answer(nlohmann::json body) {
  PaneAnswer answer;
  answer.body = std::move(body);
  return answer;
}

// Null while there is no explorer page. Callers ask again after a message box or a loop turn
// rather than keep the pointer, since the page may have changed meanwhile.
ExplorerListing* Listing() {
  ExplorerPage* page = ExplorerPage::Instance();
  return page ? &page->listing() : nullptr;
}

// Navigates the view on the next turn of the UI loop (after the pane's answer).
void NavigateLater(std::string address) {
  // The lambda owns the address, as the caller's string is gone when it runs, and the view is
  // looked up only then because it may have closed.
  UiLoop::Get().Post([address = std::move(address)] {
    if (View* view = View::Instance()) view->Navigate(address);
  });
}

// Runs a page command that works on what the pane left in the listing (a choice, a drop),
// on the next turn of the UI loop. What the command did not take, because it was refused,
// is let go: a waiting request is answered, uploaded copies are removed.
void RunPaneCommandLater(std::string command) {
  // The clean-up must come after Navigate, or the command would find its choice or drop already
  // taken. Taking an unused choice destroys the promise it holds, which wakes a waiting request
  // with a broken promise. An empty drop folder means that no drop was left over.
  UiLoop::Get().Post([address = "about:blank/explorer/" + command] {
    if (View* view = View::Instance()) view->Navigate(address);
    if (ExplorerListing* listing = Listing()) {
      listing->TakeChoice();
      if (ExplorerListing::Drop drop = listing->TakeDrop(); !drop.folder.empty()) DeleteFolderTree(drop.folder);
    }
  });
}

// One table serves both directions, so a name sent in a menu is accepted when it comes back. These
// are the pane's names; the page's own commands are spelled separately, as "copyTo" here and
// "copyto" there.
constexpr std::pair<PaneCommand, std::string_view> kPaneCommandNames[] = {
    {PaneCommand::Open, "open"},         {PaneCommand::CopyTo, "copyTo"},       {PaneCommand::Refresh, "refresh"},
    {PaneCommand::Delete, "delete"},     {PaneCommand::Rename, "rename"},       {PaneCommand::AddFiles, "addFiles"},
    {PaneCommand::NewFolder, "newFolder"}, {PaneCommand::SelectAll, "selectAll"},
};

}  // namespace

std::string_view PaneCommandName(PaneCommand command) {
  for (const auto& [known, name] : kPaneCommandNames)
    if (known == command) return name;
  return {};
}

// The match is exact and case-sensitive; nullopt makes OnAction answer with an empty object.
std::optional<PaneCommand> PaneCommandNamed(std::string_view name) {
  for (const auto& [command, known] : kPaneCommandNames)
    if (known == name) return command;
  return std::nullopt;
}

// A selection decides the menu first, and the link state matters only after that. With nothing
// selected, three items and no link, the menu is Refresh, a separator and Select all.
std::vector<PaneMenuItem> PaneContextMenu(int selected, int items, bool online) {
  std::vector<PaneMenuItem> menu;
  auto item = [&](PaneCommand command, std::string text) { menu.push_back({command, std::move(text)}); };
  // A default item has neither command nor text, which is what marks a separator.
  auto separator = [&] { menu.push_back({}); };
  if (selected > 0) {
    item(PaneCommand::Open, "打开(&O)");
    item(PaneCommand::CopyTo, "拷贝到(&C)...");
    separator();
    item(PaneCommand::Refresh, online ? "刷新(&R)" : "读出手机内容(&R)");
    separator();
    item(PaneCommand::Delete, "删除(&D)");
    item(PaneCommand::Rename, "重命名(&M)");
  } else if (online) {
    item(PaneCommand::AddFiles, "添加文件(&A)...");
    separator();
    item(PaneCommand::NewFolder, "新建文件夹(&N)");
    separator();
    item(PaneCommand::Refresh, "刷新(&R)");
  } else {
    item(PaneCommand::Refresh, "读出手机内容(&R)");
  }
  if (items > 0) {
    separator();
    item(PaneCommand::SelectAll, "全选(&S)");
  }
  return menu;
}

// Each row's id carries the entry's index in `entries`, not its place on screen, combined with a
// folder or file bit. A folder at entries[4] that is shown first still has the id 4 | kItemFolder,
// so sorting does not change which entry an id means.
nlohmann::json PaneModel(std::string_view folder_path, const FolderEntryList& entries, int version) {
  nlohmann::json rows = nlohmann::json::array();
  for (int index : PaneOrder(entries)) {
    const FolderEntry& entry = entries[index];
    const bool folder = entry.is_folder != 0;
    FileTypeInfo type = LookUpFileType(entry.name, folder);
    rows.push_back({{"id", static_cast<std::uint32_t>(index) | (folder ? kItemFolder : kItemFile)},
                    {"name", entry.name},
                    {"folder", folder},
                    {"size", PaneSizeText(entry.size)},
                    {"type", type.description},
                    {"mime", type.mime},
                    {"date", PaneDateText(entry.modified)},
                    {"icon", IconAddress(type)}});
  }
  // The folder type is sent apart from the rows, so the pane has it even when the listing holds no
  // folder.
  FileTypeInfo folder_type = LookUpFileType("", true);
  return {{"folder", std::string(folder_path)},
          {"version", version},
          {"items", rows},
          {"folderType", folder_type.description},
          {"folderIcon", IconAddress(folder_type)}};
}

FileView& FileView::Get() {
  static FileView view;
  return view;
}

// A new listing ends any pending new folder edit: with the flag cleared, a later "endedit" is
// taken as a rename.
void FileView::Update(const ExplorerListing& listing) {
  new_folder_flag_ = 0;
  EventHub::Get().SetSticky("filepane", "filepane",
                            JsonText(PaneModel(listing.folder(), listing.entries(), listing.generation())));
}

PaneAnswer FileView::OnAction(const nlohmann::json& request) {
  const auto action = request.find("action");
  // A missing or non-string action becomes "", which matches no branch and gets the empty answer.
  const std::string name = action != request.end() && action->is_string() ? action->get<std::string>() : "";
  if (name == "menu") {
    if (BusyFlag) return Answer({{"items", nlohmann::json::array()}});
    nlohmann::json items = nlohmann::json::array();
    const int selected = static_cast<int>(SelectedRows(request).size());
    for (const PaneMenuItem& item : PaneContextMenu(selected, IntField(request, "count", 0), Online())) {
      // A separator goes out as an entry with empty text and no "command" key.
      if (item.command) items.push_back({{"command", PaneCommandName(*item.command)}, {"text", item.text}});
      else items.push_back({{"text", ""}});
    }
    return Answer({{"items", items}});
  }
  if (name == "command") {
    const auto command = request.find("command");
    if (command == request.end() || !command->is_string()) return {};
    const std::optional<PaneCommand> known = PaneCommandNamed(command->get<std::string>());
    return known ? Command(*known, request) : PaneAnswer{};
  }
  if (name == "endedit") return EndLabelEdit(request);
  if (name == "drop") return Drop(request);
  if (name == "getfiles") return DragOut(request);
  return {};
}

PaneAnswer FileView::Command(PaneCommand command, const nlohmann::json& request) {
  ExplorerListing* listing = Listing();
  switch (command) {
    case PaneCommand::Open:
      if (BusyFlag) return {};
      return Open(VersionOf(request), SelectedRows(request));
    case PaneCommand::CopyTo:
      // The busy test comes first so that a running job's choice is not replaced. Choose returning
      // 0 means no row was chosen, and then no command is posted.
      if (!BusyFlag && listing && listing->Choose(VersionOf(request), SelectedRows(request)) > 0)
        RunPaneCommandLater("copyto");
      return {};
    case PaneCommand::Refresh:
      SetStatusText("");
      NavigateLater("about:blank/explorer/refresh");
      return {};
    case PaneCommand::Delete: {
      if (BusyFlag || !listing) return {};
      // The choice is made before the question, so the number the user confirms is the number of
      // rows Choose accepted, not the number requested.
      const int count = listing->Choose(VersionOf(request), SelectedRows(request));
      if (count == 0) return {};
      const MessageAnswer answer = Ui::MessageBox("确实要删除选中的" + std::to_string(count) + "项吗？", MessageIcon::kQuestion,
                                        MessageButtons::kOkCancel);
      if (answer == MessageAnswer::kOk) {
        RunPaneCommandLater("delete");
      } else if ((listing = Listing())) {
        listing->TakeChoice();
      }
      return {};
    }
    case PaneCommand::Rename: {
      const std::vector<std::uint32_t> rows = SelectedRows(request);
      if (BusyFlag || rows.empty()) return {};
      // Only the first selected row is edited. Clearing the flag makes the "endedit" that follows
      // a rename, while NewFolder sets it to get a creation.
      new_folder_flag_ = 0;
      return Answer({{"edit", rows.front()}});
    }
    case PaneCommand::AddFiles:
      NavigateLater("about:blank/explorer/add");
      return {};
    case PaneCommand::NewFolder:
      if (BusyFlag) return {};
      new_folder_flag_ = 1;
      return Answer({{"newFolder", true}});
    case PaneCommand::SelectAll:
      if (BusyFlag) return {};
      return Answer({{"selectAll", true}});
    default:
      return {};
  }
}

PaneAnswer FileView::EndLabelEdit(const nlohmann::json& request) {
  const bool new_folder = new_folder_flag_ != 0;
  // The flag is read and cleared before any return, so one edit cannot turn the next one into a
  // new folder.
  new_folder_flag_ = 0;
  if (BusyFlag) return Answer({{"accept", false}});
  const auto text = request.find("text");
  // An empty name changes nothing on the phone: the edit closes, and the placeholder row goes if
  // it stood for a new folder.
  if (text == request.end() || !text->is_string() || text->get<std::string>().empty())
    return Answer({{"accept", true}, {"removePlaceholder", new_folder}});
  const std::string name = text->get<std::string>();
  if (HasRefusedNameCharacter(name)) {
    Ui::MessageBox("目录名不能包含以下字符：\r\n" + std::string(kRefusedNameCharacters), MessageIcon::kInformation,
                   MessageButtons::kOk);
    return Answer({{"accept", false}, {"removePlaceholder", new_folder}});
  }
  if (new_folder) {
    NavigateLater(NewFolderAddress(name));
    return Answer({{"accept", true}});
  }
  // The row being renamed, as the listing it was drawn from names it.
  const std::vector<std::uint32_t> row = RowWords(nlohmann::json::array({request.value("id", nlohmann::json())}));
  ExplorerListing* listing = Listing();
  // A missing or malformed id leaves `row` empty, and Row is then not asked. The old name comes
  // from the listing, not from the request's text.
  std::optional<FolderEntry> entry =
      listing && !row.empty() ? listing->Row(VersionOf(request), row.front()) : std::nullopt;
  if (!entry) return Answer({{"accept", false}});
  NavigateLater(RenameAddress(entry->name, name));
  return Answer({{"accept", true}});
}

PaneAnswer FileView::Open(int version, const std::vector<std::uint32_t>& rows) {
  PaneAnswer answer = Answer({{"open", nlohmann::json::array()}});
  ExplorerListing* listing = Listing();
  if (!listing) return answer;
  // From the last chosen row to the first: folders are browsed, files read and opened.
  std::vector<std::string> browse;
  std::vector<std::uint32_t> files;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    std::optional<FolderEntry> entry = listing->Row(version, *it);
    if (!entry) continue;
    if (entry->is_folder) browse.push_back(BrowseAddress(WithTrailingBackslash(listing->folder()) + entry->name));
    else files.push_back(*it);
  }
  // The future is taken before the promise moves into Choose, since afterwards `fetched` is empty.
  // It reaches the answer only if something was chosen; otherwise the caller would wait for a job
  // that was not posted.
  if (!files.empty()) {
    auto fetched = std::make_shared<std::promise<FetchedFiles>>();
    FetchFuture opening = fetched->get_future().share();
    if (listing->Choose(version, files, std::move(fetched)) > 0) {
      answer.opening = std::move(opening);
      RunPaneCommandLater("open");
    }
  }
  // Browsing is posted after the file job. With folders A and B selected in that order, B is
  // posted first and A last.
  for (std::string& address : browse) {
    SetStatusText("");
    NavigateLater(std::move(address));
  }
  return answer;
}

PaneAnswer FileView::Drop(const nlohmann::json& request) {
  const int batch = IntField(request, "batch", 0);
  ExplorerListing* listing = Listing();
  // A refused drop removes its uploaded copies here, as no page command will take them over. A
  // batch of 0 or less names no upload, so no folder is deleted for it.
  if (BusyFlag || !listing || batch <= 0) {
    if (batch > 0) DeleteFolderTree(DropFolder(batch));
    return Answer({{"ok", false}});
  }
  ExplorerListing::Drop drop;
  drop.folder = DropFolder(batch);
  if (auto names = request.find("names"); names != request.end() && names->is_array())
    for (const auto& name : *names)
      if (name.is_string())
        if (auto local = LocalNameFor(name.get<std::string>())) drop.files.push_back(drop.folder + *local);
  // From here the listing holds the drop; if the page command does not take it, the posted
  // clean-up deletes the folder.
  listing->SetDrop(std::move(drop));
  RunPaneCommandLater("ondrop");
  return Answer({{"ok", true}});
}

PaneAnswer FileView::DragOut(const nlohmann::json& request) {
  ExplorerListing* listing = Listing();
  if (BusyFlag || !listing) return Answer({{"drag", 0}});
  auto copied = std::make_shared<std::promise<FetchedFiles>>();
  FetchFuture copies = copied->get_future().share();
  if (listing->Choose(VersionOf(request), SelectedRows(request), std::move(copied)) == 0) return Answer({{"drag", 0}});
  int drag;
  {
    std::lock_guard lock(mutex_);
    // Ids start at 1, which leaves 0 to mean a refused drag. As they rise, the map's first entry
    // is the oldest: adding drag 9 drops drag 1. A request already holding that future keeps its
    // own copy.
    drag = ++last_drag_;
    drags_[drag] = std::move(copies);
    while (drags_.size() > 8) drags_.erase(drags_.begin());
  }
  RunPaneCommandLater("getfiles");
  return Answer({{"drag", drag}});
}

std::string FileView::Offer(const FetchedFile& file) {
  OpenedFile opened{file.path, LookUpFileType(file.name, false).mime, file.name};
  if (opened.mime.empty()) opened.mime = "application/octet-stream";
  const std::string token = RandomToken(12);
  {
    std::lock_guard lock(mutex_);
    // Only the token finds the file again; the name in the address is not looked up.
    opened_[token] = std::move(opened);
  }
  return "/file-pane/open/" + token + "/" + EscapeAddressPart(file.name);
}

std::optional<FileView::OpenedFile> FileView::TakeOpenedFile(std::string_view token) {
  // Finding and erasing under one lock lets just one of two simultaneous requests have the file.
  std::lock_guard lock(mutex_);
  auto it = opened_.find(token);
  if (it == opened_.end()) return std::nullopt;
  OpenedFile file = std::move(it->second);
  opened_.erase(it);
  return file;
}

std::optional<FetchFuture> FileView::DragCopies(int drag) {
  std::lock_guard lock(mutex_);
  auto it = drags_.find(drag);
  if (it == drags_.end()) return std::nullopt;
  // Returns a copy and keeps the entry, so the same drag can be asked for repeatedly, unlike an
  // opened file.
  return it->second;
}

std::string FileView::DropFolder(int batch) { return SystemFolder() + "temp~/drop/" + std::to_string(batch) + "/"; }

int FileView::NewDropBatch() {
  std::lock_guard lock(mutex_);
  // Batches start at 1, so Drop can treat an absent batch, read as 0, as invalid.
  return ++drop_batch_;
}

}  // namespace phonaria
