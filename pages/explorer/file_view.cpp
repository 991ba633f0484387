#include "pages/explorer/file_view.h"

#include <sys/random.h>

#include <filesystem>

#include "app/event_hub.h"
#include "app/http_server.h"
#include "app/modal.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/ui_loop.h"
#include "app/util/files.h"
#include "app/view.h"
#include "pages/explorer/explorer_names.h"
#include "pages/explorer/explorer_page.h"
#include "pages/explorer/file_pane_routes.h"
#include "pages/explorer/file_types.h"
#include "phone/paged_buffer.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {


std::string RandomToken() {
  unsigned char bytes[12] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(++counter * 131u);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

std::string IconAddress(const FileTypeInfo& info) { return info.icon.empty() ? std::string() : "/icons/" + info.icon + ".png"; }

bool Online() { return IsPhoneConnected() && IsBfbMode(); }

}  // namespace

void NavigateLater(std::string address) {
  UiLoop::Get().Post([address = std::move(address)] {
    if (View* view = View::Instance()) view->Navigate(address);
  });
}

std::vector<MenuItem> PaneContextMenu(int selected, int items, bool online) {
  std::vector<MenuItem> menu;
  auto item = [&](int id, std::string text) {
    MenuItem entry;
    entry.id = id;
    entry.text = std::move(text);
    menu.push_back(std::move(entry));
  };
  if (selected > 0) {
    item(kPaneOpen, "打开(&O)");
    item(kPaneCopyTo, "拷贝到(&C)...");
    menu.push_back(MenuItem::Separator());
    item(kPaneRefresh, online ? "刷新(&R)" : "读出手机内容(&R)");
    menu.push_back(MenuItem::Separator());
    item(kPaneDelete, "删除(&D)");
    item(kPaneRename, "重命名(&M)");
  } else if (online) {
    item(kPaneAddFiles, "添加文件(&A)...");
    menu.push_back(MenuItem::Separator());
    item(kPaneNewFolder, "新建文件夹(&N)");
    menu.push_back(MenuItem::Separator());
    item(kPaneRefresh, "刷新(&R)");
  } else {
    item(kPaneRefresh, "读出手机内容(&R)");
  }
  if (items > 0) {
    menu.push_back(MenuItem::Separator());
    item(kPaneSelectAll, "全选(&S)");
  }
  return menu;
}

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
  FileTypeInfo folder_type = LookUpFileType("", true);
  return {{"folder", std::string(folder_path)},
          {"version", version},
          {"items", rows},
          {"folderType", folder_type.description},
          {"folderIcon", IconAddress(folder_type)}};
}

CFileView& CFileView::Get() {
  static CFileView view;
  return view;
}

void CFileView::Update(std::string_view folder_path, const FolderEntryList& entries) {
  folder_path_ = std::string(folder_path);
  new_folder_flag_ = 0;
  ++version_;
  EventHub::Get().SetSticky("filepane", "filepane", JsonText(PaneModel(folder_path_, entries, version_)));
}

int CFileView::CollectSelection(const nlohmann::json& words) {
  ExplorerPage* page = ExplorerPage::Instance();
  if (!page) return 0;
  page->selection.clear();
  if (!words.is_array()) return 0;
  for (const auto& word : words) {
    if (!word.is_number_unsigned()) continue;
    std::uint32_t w = word.get<std::uint32_t>();
    int index = static_cast<int>(w & kItemIndexMask);
    if (index < static_cast<int>(page->entries.size())) page->selection.push_back(index);
  }
  return static_cast<int>(page->selection.size());
}

nlohmann::json CFileView::OnAction(const nlohmann::json& request) {
  const std::string action = request.value("action", "");
  const nlohmann::json selected = request.contains("selected") ? request["selected"] : nlohmann::json::array();
  if (action == "menu") {
    if (BusyFlag) return {{"items", nlohmann::json::array()}};
    int count = selected.is_array() ? static_cast<int>(selected.size()) : 0;
    nlohmann::json items = nlohmann::json::array();
    for (const MenuItem& item : PaneContextMenu(count, request.value("count", 0), Online()))
      items.push_back({{"id", item.id}, {"text", item.text}});
    return {{"items", items}};
  }
  if (action == "command") return Command(request.value("id", 0), request);
  if (action == "endedit") return EndLabelEdit(request);
  if (action == "drop") {
    int batch = request.value("batch", 0);
    ExplorerPage* page = ExplorerPage::Instance();
    if (BusyFlag || !page || batch <= 0) {
      if (batch > 0) DeleteFolderTree(DropFolder(batch));
      return {{"ok", false}};
    }
    page->dropped_files.clear();
    if (request.contains("names") && request["names"].is_array())
      for (const auto& name : request["names"])
        if (name.is_string())
          if (auto local = LocalNameFor(name.get<std::string>())) page->dropped_files.push_back(DropFolder(batch) + *local);
    page->dropped_folder = DropFolder(batch);
    NavigateLater("about:blank/explorer/ondrop");
    return {{"ok", true}};
  }
  if (action == "getfiles") {
    ExplorerPage* page = ExplorerPage::Instance();
    if (BusyFlag || !page || CollectSelection(selected) == 0) return {{"generation", 0}};
    auto event = std::make_shared<GetFilesEvent>();
    int generation;
    {
      std::lock_guard lock(mutex_);
      generation = ++get_files_generation_;
      get_files_[generation] = event;
      while (get_files_.size() > 8) get_files_.erase(get_files_.begin());
    }
    page->get_files_event = event;
    NavigateLater("about:blank/explorer/getfiles");
    return {{"generation", generation}};
  }
  return nlohmann::json::object();
}

nlohmann::json CFileView::Command(int id, const nlohmann::json& request) {
  const nlohmann::json selected = request.contains("selected") ? request["selected"] : nlohmann::json::array();
  switch (id) {
    case kPaneOpen:
      if (BusyFlag) return nlohmann::json::object();
      return Open(selected);
    case kPaneCopyTo:
      if (CollectSelection(selected) > 0) NavigateLater("about:blank/explorer/copyto");
      return nlohmann::json::object();
    case kPaneRefresh:
      SetStatusText("");
      NavigateLater("about:blank/explorer/refresh");
      return nlohmann::json::object();
    case kPaneDelete: {
      if (BusyFlag) return nlohmann::json::object();
      int count = CollectSelection(selected);
      if (count == 0) return nlohmann::json::object();
      MessageAnswer answer = Ui::MessageBox("确实要删除选中的" + std::to_string(count) + "项吗？", MessageIcon::kQuestion,
                                  MessageButtons::kOkCancel);
      if (answer == MessageAnswer::kOk) {
        NavigateLater("about:blank/explorer/delete");
      } else if (ExplorerPage* page = ExplorerPage::Instance()) {
        page->selection.clear();
      }
      return nlohmann::json::object();
    }
    case kPaneRename:
      if (BusyFlag || !selected.is_array() || selected.empty()) return nlohmann::json::object();
      new_folder_flag_ = 0;
      return {{"edit", selected[0]}};
    case kPaneAddFiles:
      NavigateLater("about:blank/explorer/add");
      return nlohmann::json::object();
    case kPaneNewFolder:
      if (BusyFlag) return nlohmann::json::object();
      new_folder_flag_ = 1;
      return {{"newFolder", true}};
    case kPaneSelectAll:
      if (BusyFlag) return nlohmann::json::object();
      return {{"selectAll", true}};
    default:
      return nlohmann::json::object();
  }
}

nlohmann::json CFileView::EndLabelEdit(const nlohmann::json& request) {
  const bool new_folder = new_folder_flag_ != 0;
  new_folder_flag_ = 0;
  if (BusyFlag) return {{"accept", false}};
  const nlohmann::json& text = request.contains("text") ? request["text"] : nlohmann::json();
  if (!text.is_string() || text.get<std::string>().empty()) return {{"accept", true}, {"removePlaceholder", new_folder}};
  const std::string name = text.get<std::string>();
  if (HasRefusedNameCharacter(name)) {
    Ui::MessageBox("目录名不能包含以下字符：\r\n" + std::string(kRefusedNameCharacters), MessageIcon::kInformation,
                   MessageButtons::kOk);
    return {{"accept", false}, {"removePlaceholder", new_folder}};
  }
  if (new_folder) {
    NavigateLater(NewFolderAddress(name));
    return {{"accept", true}};
  }
  ExplorerPage* page = ExplorerPage::Instance();
  std::uint32_t word = request.value("id", 0u);
  std::size_t index = word & kItemIndexMask;
  if (!page || index >= page->entries.size()) return {{"accept", false}};
  NavigateLater(RenameAddress(page->entries[index].name, name));
  return {{"accept", true}};
}

nlohmann::json CFileView::Open(const nlohmann::json& words) {
  ExplorerPage* page = ExplorerPage::Instance();
  nlohmann::json opened = nlohmann::json::array();
  if (!page || !words.is_array()) return {{"open", opened}};
  for (auto it = words.rbegin(); it != words.rend(); ++it) {
    if (!it->is_number_unsigned()) continue;
    std::uint32_t word = it->get<std::uint32_t>();
    std::size_t index = word & kItemIndexMask;
    if (index >= page->entries.size()) continue;
    const FolderEntry& entry = page->entries[index];
    if (entry.is_folder) {
      SetStatusText("");
      NavigateLater(BrowseAddress(WithTrailingBackslash(folder_path_) + entry.name));
    } else {
      nlohmann::json file = OpenFile(entry.name);
      if (!file.is_null()) opened.push_back(file);
    }
  }
  return {{"open", opened}};
}

nlohmann::json CFileView::OpenFile(const std::string& name) {
  // The phone is read here on the UI thread; nothing else may start meanwhile.
  BusyFlag = 1;
  struct Clear {
    ~Clear() { BusyFlag = 0; }
  } clear;
  PhoneLink* link = ConnectPhone(false);
  if (!link || !link->ChangeFolder(WithTrailingBackslash(folder_path_), false)) return nullptr;
  const auto bytes = link->GetFile(name, PagedBuffer::kFileCopyBytes);
  if (!bytes || bytes->empty()) return nullptr;
  std::optional<std::string> local = LocalNameFor(name);
  if (!local) return nullptr;
  const std::string folder = SystemFolder() + "temp~/";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!WriteLocalFileWhole(folder + *local, *bytes)) return nullptr;
  OpenedFile file{folder + *local, LookUpFileType(name, false).mime, *local};
  if (file.mime.empty()) file.mime = "application/octet-stream";
  const std::string token = RandomToken();
  {
    std::lock_guard lock(mutex_);
    opened_[token] = file;
  }
  return {{"url", "/file-pane/open/" + token + "/" + EscapeAddressPart(*local)}, {"name", *local}};
}

std::optional<CFileView::OpenedFile> CFileView::TakeOpenedFile(std::string_view token) {
  std::lock_guard lock(mutex_);
  auto it = opened_.find(token);
  if (it == opened_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<GetFilesEvent> CFileView::GetFilesFor(int generation) {
  std::lock_guard lock(mutex_);
  auto it = get_files_.find(generation);
  return it == get_files_.end() ? nullptr : it->second;
}

std::string CFileView::DropFolder(int batch) { return SystemFolder() + "temp~/drop/" + std::to_string(batch) + "/"; }

int CFileView::NewDropBatch() {
  std::lock_guard lock(mutex_);
  return ++drop_batch_;
}

}  // namespace phonaria
