#include "pages/explorer/explorer_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/file_dialog.h"
#include "app/kit/page_html.h"
#include "app/kit/resources.h"
#include "app/progress_dialog.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/ui.h"
#include "app/util/byte_size.h"
#include "app/util/files.h"
#include "app/view.h"
#include "pages/explorer/explorer_names.h"
#include "pages/explorer/file_view.h"
#include "phone/paged_buffer.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

constexpr int kBitmapFolderClosed = 223;
constexpr int kBitmapFolderOpen = 224;
constexpr std::size_t kFileCopyCapacity = 33554432;

std::string Printf(const char* format, const std::string& a, const std::string& b = {}) {
  std::string out = format;
  std::size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, a);
  at = out.find("%s", at == std::string::npos ? 0 : at + a.size());
  if (at != std::string::npos) out.replace(at, 2, b);
  return out;
}

void SetOperation(ProgressDialog* dialog, std::string_view text) {
  if (dialog) dialog->SetText(ProgressDialog::kOperation, std::string(text));
}
void ShowPath(ProgressDialog* dialog, std::string_view text) {
  if (dialog) dialog->ShowPath(text);
}
bool Cancelled(ProgressDialog* dialog) { return dialog && dialog->cancelled.load() != 0; }

void StartJob(ProgressDialog* dialog, std::string_view caption, int items) {
  if (!dialog) return;
  dialog->SetCaption(std::string(caption));
  dialog->SetText(ProgressDialog::kOperation, "连接手机...");
  dialog->SetRange(ProgressDialog::kProgress, 1, std::max(items, 1));
  dialog->SetPos(ProgressDialog::kProgress, 0);
}
void Advance(ProgressDialog* dialog, int done) {
  if (dialog) dialog->SetPos(ProgressDialog::kProgress, done);
}

std::string RecentFolder() { return Settings::Global().GetString("Explorer", "RecentFolder"); }
void SetRecentFolder(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  Settings::Global().SetString("Explorer", "RecentFolder", folder);
}
// RecentFolder as a starting folder: without its trailing "/" unless it is the root.
std::string StartFolder() {
  std::string folder = RecentFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

bool WriteLocalFileWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string temp = fs::path(path).parent_path().string() + "/.phonaria-copy-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

namespace {

JobQuestion& Question() {
  static JobQuestion question = [](std::string_view text) {
    return Ui::MessageBox(text, MessageIcon::kWarning, MessageButtons::kAbortRetryIgnore);
  };
  return question;
}

std::vector<const FolderEntry*> Chosen(const FolderEntryList& entries, const std::vector<int>& selection, bool folders) {
  std::vector<const FolderEntry*> chosen;
  for (int index : selection)
    if (index >= 0 && index < static_cast<int>(entries.size()) && (entries[index].is_folder != 0) == folders)
      chosen.push_back(&entries[index]);
  return chosen;
}

}  // namespace

void SetJobQuestion(JobQuestion question) {
  if (question) Question() = std::move(question);
}

// ---- GetFilesEvent ----

void GetFilesEvent::Set() {
  std::lock_guard lock(mutex_);
  set_ = true;
  changed_.notify_all();
}

bool GetFilesEvent::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return set_; });
}

// ---- Recursive workers ----

int DeletePhoneItem(PhoneLink* link, ProgressDialog* dialog, const std::string& folder_path, const std::string& name,
                    bool folder) {
  if (folder) {
    if (!link->ChangeFolder(name, false)) return 0;
    const std::optional<FolderEntryList> list = link->ListFolder("", true);
    if (!list) return 0;
    const std::string inner = folder_path + name + "\\";
    for (bool folders : {false, true})
      for (const FolderEntry& entry : *list)
        if ((entry.is_folder != 0) == folders && !DeletePhoneItem(link, dialog, inner, entry.name, folders)) return 0;
    if (!link->ChangeFolder(folder_path, false)) return 0;
    return DeletePhoneItem(link, dialog, folder_path, name, false);
  }
  SetOperation(dialog, "删除文件...");
  ShowPath(dialog, folder_path + name + " ...");
  if (Cancelled(dialog)) return 0;
  for (;;) {
    if (link->DeleteFile(name)) return 1;
    MessageAnswer answer = Question()("删除文件失败\r\n" + folder_path + name);
    if (answer == MessageAnswer::kIgnore) return 1;
    if (answer != MessageAnswer::kRetry) return 0;
  }
}

int CopyPhoneItemToPc(PhoneLink* link, ProgressDialog* dialog, const std::string& phone_folder,
                      const std::string& pc_folder, const std::string& name, bool folder) {
  std::optional<std::string> local = LocalNameFor(name);
  if (folder) {
    if (!local) return 0;
    const std::string inner_pc = pc_folder + *local + "/";
    std::error_code error;
    fs::create_directories(inner_pc, error);
    if (!fs::is_directory(inner_pc, error)) return 0;
    if (!link->ChangeFolder(name, false)) return 0;
    const std::optional<FolderEntryList> list = link->ListFolder("", true);
    if (!list) return 0;
    const std::string inner_phone = phone_folder + name + "\\";
    for (bool folders : {false, true})
      for (const FolderEntry& entry : *list)
        if ((entry.is_folder != 0) == folders &&
            !CopyPhoneItemToPc(link, dialog, inner_phone, inner_pc, entry.name, folders))
          return 0;
    return link->ChangeFolder(phone_folder, false) ? 1 : 0;
  }
  ShowPath(dialog, phone_folder + name + " ...");
  SetOperation(dialog, "拷贝文件...");
  if (Cancelled(dialog)) return 0;
  for (;;) {
    if (local) {
      // Only a whole file reaches the PC; a failed read leaves any local file untouched.
      const auto file = link->GetFile(name, PagedBuffer::kFileCopyBytes);
      if (file && file->size() <= kFileCopyCapacity && WriteLocalFileWhole(pc_folder + *local, *file))
        return 1;
    }
    MessageAnswer answer = Question()("拷贝文件失败\r\n" + phone_folder + name);
    if (answer == MessageAnswer::kIgnore) return 1;
    if (answer != MessageAnswer::kRetry) return 0;
  }
}

int CopyPcItemToPhone(PhoneLink* link, ProgressDialog* dialog, const std::string* phone_folder,
                      const std::string& pc_folder, const std::string& name, bool directory) {
  ShowPath(dialog, pc_folder + name);
  SetOperation(dialog, "拷贝文件...");
  if (Cancelled(dialog)) return 0;
  if (phone_folder && !link->ChangeFolder(*phone_folder, true)) return 0;
  if (directory) {
    const std::string pc_path = pc_folder + name + "/";
    const std::string phone_path = (phone_folder ? *phone_folder : std::string()) + name + "\\";
    if (!link->ChangeFolder(phone_folder ? phone_path : name, true)) return 0;
    std::vector<std::pair<std::string, bool>> children;
    std::error_code error;
    for (fs::directory_iterator it(pc_path, error), end; !error && it != end; it.increment(error))
      children.emplace_back(it->path().filename().string(), it->is_directory(error) && !it->is_symlink(error));
    if (error) return 0;
    std::sort(children.begin(), children.end());
    bool after_folder = false;
    for (const auto& [child, is_dir] : children) {
      int ok;
      if (is_dir) {
        ok = CopyPcItemToPhone(link, dialog, phone_folder ? &phone_path : nullptr, pc_path, child, true);
        after_folder = true;
      } else {
        ok = CopyPcItemToPhone(link, dialog, after_folder && phone_folder ? &phone_path : nullptr, pc_path, child,
                               false);
      }
      if (!ok) return 0;
    }
    return 1;
  }
  const std::string pc_path = pc_folder + name;
  for (;;) {
    bool put = false;
    MappedFile mapped = MapFileReadOnly(pc_path);
    if (mapped) {
      put = link->PutFile(name, mapped.bytes(), nullptr);
    } else {
      std::error_code error;
      // An empty file cannot be mapped: it is put with no data.
      if (fs::is_regular_file(pc_path, error) && fs::file_size(pc_path, error) == 0 && !error)
        put = link->PutFile(name, {}, nullptr);
    }
    if (put) return 1;
    MessageAnswer answer = Question()("拷贝文件失败\r\n" + pc_folder + name);
    if (answer == MessageAnswer::kIgnore) return 1;
    if (answer != MessageAnswer::kRetry) return 0;
  }
}

// ---- The page ----

ExplorerPage::ExplorerPage() {
  auto task = [this](Outcome (ExplorerPage::*body)()) {
    return [this, body](std::string_view) { return Reply::Work([this, body] { return (this->*body)(); }); };
  };
  auto job = [this](Outcome (ExplorerPage::*body)(ProgressDialog&)) {
    return [this, body](std::string_view) {
      return Reply::Job([this, body](ProgressDialog& dialog) { return (this->*body)(dialog); });
    };
  };
  auto browse = [this](bool create) {
    return [this, create](std::string_view argument) {
      current_path = BrowsePathFromArgument(argument);
      if (create) create_flag = 1;
      return Reply::Work([this] { return TaskBrowse(); });
    };
  };
  SetCommands({
      {"refresh", "从手机更新当前目录内容", task(&ExplorerPage::TaskBrowse)},
      {"browse=", "文件夹", browse(false)},
      {"create=", "", browse(true)},
      {"format", "格式化", task(&ExplorerPage::TaskFormat)},
      {"delete", "", job(&ExplorerPage::JobDelete)},
      {"newfolder=", "",
       [this](std::string_view name) {
         argument = DecodeAddressPart(name);
         return Reply::Work([this] { return TaskNewFolder(); });
       }},
      {"rename=", "",
       [this](std::string_view names) {
         argument = std::string(names);
         return Reply::Work([this] { return TaskRename(); });
       }},
      {"ondrop", "", job(&ExplorerPage::JobDropCopy)},
      {"add", "", [this](std::string_view) { return RunAdd(); }},
      {"copyto", "", [this](std::string_view) { return RunCopyToPc(false); }},
      {"getfiles", "",
       [this](std::string_view) {
         copy_destination = SystemFolder() + "temp~/";
         DeleteFolderTree(copy_destination);
         return RunCopyToPc(true);
       }},
  });
}

ExplorerPage* ExplorerPage::Instance() {
  View* view = View::Instance();
  return view ? view->FindModule<ExplorerPage>() : nullptr;
}

std::unique_ptr<PageModule> MakeExplorerPage() { return std::make_unique<ExplorerPage>(); }

Outcome ExplorerPage::Browse() {
  int create = create_flag;
  create_flag = 0;
  PhoneLink* link = ConnectPhone(false);
  if (!link) return Outcome::kKeep;
  const MemoryInfo memory = link->ReadMemoryInfo().value_or(MemoryInfo{});
  memory_total = memory.total.value_or(-1);
  memory_free = memory.free.value_or(-1);
  entries.clear();
  if (!link->ChangeFolder(current_path, create != 0)) {
    SetStatusText(Printf("打开目录%s失败", current_path));
    return Outcome::kKeep;
  }
  if (auto listed = link->ListFolder("", true)) {
    entries = std::move(*listed);
    SetStatusText("");
  } else {
    SetStatusText(Printf("读取目录%s失败", current_path));
  }
  HidePhoneStoreFolder(current_path, entries);
  return Outcome::kRedraw;
}

Outcome ExplorerPage::TaskBrowse() { return Browse(); }

Outcome ExplorerPage::TaskNewFolder() {
  const std::string folder = WithTrailingBackslash(current_path);
  PhoneLink* link = ConnectPhone(false);
  if (link && link->ChangeFolder(folder, false) && link->ChangeFolder(argument, true)) {
    argument.clear();
    return Browse();
  }
  if (link) Ui::MessageBox("创建目录失败", MessageIcon::kWarning, MessageButtons::kOk);
  argument.clear();
  return Outcome::kRedraw;
}

Outcome ExplorerPage::TaskRename() {
  auto names = SplitRenameArgument(argument);
  if (!names) {
    argument.clear();
    return Outcome::kKeep;
  }
  auto [from, to] = RenamePaths(current_path, names->first, names->second);
  PhoneLink* link = ConnectPhone(false);
  if (link && link->RenameFile(from, to)) {
    argument.clear();
    return Browse();
  }
  if (link) Ui::MessageBox("重命名失败", MessageIcon::kWarning, MessageButtons::kOk);
  argument.clear();
  return Outcome::kRedraw;
}

Outcome ExplorerPage::TaskFormat() {
  MessageAnswer answer = Ui::MessageBox(
      "格式化操作将会清除手机中的所有文件，包括通讯录、\r\n日程、图片、铃声及电子书等文件，请确认是否继续?",
      MessageIcon::kQuestion, MessageButtons::kYesNo);
  if (answer == MessageAnswer::kYes) {
    if (PhoneLink* link = ConnectPhone(false)) {
      SetStatusText("正在格式化...");
      if (link->FormatMemory()) {
        SetStatusText("格式化成功");
        return Browse();
      }
      SetStatusText("格式化失败");
    }
  }
  return Outcome::kKeep;
}

Outcome ExplorerPage::JobDelete(ProgressDialog& job_dialog) {
  ProgressDialog* dialog = &job_dialog;
  StartJob(dialog, "正在删除...", static_cast<int>(selection.size()));
  const std::string folder = WithTrailingBackslash(current_path);
  int ok = 0;
  if (PhoneLink* link = ConnectPhone(false)) {
    if (!link->ChangeFolder(folder, false)) {
      SetStatusText("打开目录失败");
    } else {
      ok = 1;
      int done = 0;
      for (bool folders : {false, true})
        for (const FolderEntry* entry : Chosen(entries, selection, folders)) {
          if (!ok) break;
          ok = DeletePhoneItem(link, dialog, folder, entry->name, folders);
          Advance(dialog, ++done);
        }
    }
  }
  selection.clear();
  return ok ? Browse() : Outcome::kKeep;
}

Outcome ExplorerPage::JobDropCopy(ProgressDialog& job_dialog) {
  ProgressDialog* dialog = &job_dialog;
  StartJob(dialog, "正在拷贝...", static_cast<int>(dropped_files.size()));
  const std::string target = WithTrailingBackslash(current_path);
  bool linked = false;
  int done = 0;
  for (const std::string& file : dropped_files) {
    fs::path path(file);
    std::string pc_folder = path.parent_path().string() + "/";
    std::string name = path.filename().string();
    PhoneLink* link = ConnectPhone(false);
    if (!link) break;
    linked = true;
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    if (!error && fs::exists(status)) {
      if (!CopyPcItemToPhone(link, dialog, &target, pc_folder, name, fs::is_directory(status))) break;
    }
    Advance(dialog, ++done);
  }
  // Finishing the drop: the uploaded copies are no longer needed.
  dropped_files.clear();
  if (!dropped_folder.empty()) DeleteFolderTree(dropped_folder);
  dropped_folder.clear();
  return linked ? Browse() : Outcome::kKeep;
}

Reply ExplorerPage::RunAdd() {
  CFileDialogEx dialog(true, "*.*", "", CFileDialogEx::kAllowMultiSelect | CFileDialogEx::kFileMustExist,
                       "所有文件(*.*)|*.*||");
  dialog.title = "请选择要添加的文件...";
  dialog.initial_folder = StartFolder();
  if (dialog.DoModal() != kIdOk || dialog.GetPaths().empty()) {
    SetStatusText("");
    return Outcome::kKeep;
  }
  pending_files = dialog.GetPaths();
  return Reply::Job([this](ProgressDialog& d) { return JobAdd(d); });
}

Outcome ExplorerPage::JobAdd(ProgressDialog& job_dialog) {
  ProgressDialog* dialog = &job_dialog;
  StartJob(dialog, "添加文件...", static_cast<int>(pending_files.size()));
  PhoneLink* link = ConnectPhone(false);
  if (!link || !link->ChangeFolder(WithTrailingBackslash(current_path), false)) {
    if (link) SetStatusText("打开目录失败");
    pending_files.clear();
    return Outcome::kKeep;
  }
  SetOperation(dialog, "添加文件...");
  int done = 0;
  for (const std::string& file : pending_files) {
    if (Cancelled(dialog)) break;
    ShowPath(dialog, file);
    Advance(dialog, ++done);
    std::optional<std::string> content = ReadWholeFile(file);
    if (!content) continue;  // unreadable (already reported) or empty
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
    if (!link->PutFile(fs::path(file).filename().string(), bytes, nullptr)) break;
  }
  if (!pending_files.empty()) SetRecentFolder(fs::path(pending_files.back()).parent_path().string());
  pending_files.clear();
  SetStatusText("");
  return Browse();
}

Reply ExplorerPage::RunCopyToPc(bool get_files) {
  if (copy_destination.empty()) {
    std::string folder = StartFolder();
    if (!BrowseForFolder("选择目标文件夹...", folder)) {
      selection.clear();
      return Outcome::kKeep;
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    SetRecentFolder(folder);
    copy_destination = folder;
  }
  return Reply::Job([this, get_files](ProgressDialog& d) { return JobCopyToPc(d, get_files); });
}

Outcome ExplorerPage::JobCopyToPc(ProgressDialog& job_dialog, bool get_files) {
  ProgressDialog* dialog = &job_dialog;
  StartJob(dialog, "正在拷贝...", static_cast<int>(selection.size()));
  const std::string source = WithTrailingBackslash(current_path);
  std::error_code error;
  fs::create_directories(copy_destination, error);
  if (PhoneLink* link = ConnectPhone(false)) {
    if (!link->ChangeFolder(source, false)) {
      SetStatusText("打开目录失败");
    } else {
      int done = 0;
      bool ok = true;
      for (bool folders : {false, true})
        for (const FolderEntry* entry : Chosen(entries, selection, folders)) {
          if (!ok) break;
          ok = CopyPhoneItemToPc(link, dialog, source, copy_destination, entry->name, folders) != 0;
          Advance(dialog, ++done);
        }
    }
  }
  copy_destination.clear();
  selection.clear();
  if (get_files && get_files_event) get_files_event->Set();
  return Outcome::kKeep;
}

// ---- Rendering ----

std::string ExplorerPage::PageHtml(bool online) const {
  std::string html = PagePieceHtml(PageBegin);
  html += "<b>文件夹</b>&nbsp;<a href=\"/explorer/refresh\">刷新</a>&nbsp<a href=\"/explorer/format\">格式化</a><br><hr>";
  auto image = [](int id) { return ResImageTag(kBitmapResource, id, "align='texttop'"); };
  const bool root = current_path.empty() || current_path == "\\";
  html += "<a href='" + BrowseLink("\\") + "'>" + image(root ? kBitmapFolderOpen : kBitmapFolderClosed) + "\\</a><br>";
  int depth = 0;
  if (!root) {
    std::size_t start = 1;
    while (start <= current_path.size()) {
      std::size_t end = current_path.find('\\', start);
      if (end == std::string::npos) end = current_path.size();
      ++depth;
      const bool last = end == current_path.size();
      std::string indent;
      for (int i = 0; i < depth; ++i) indent += "&nbsp;";
      html += indent + "<a href='" + BrowseLink(current_path.substr(0, end)) + "'>" +
              image(last ? kBitmapFolderOpen : kBitmapFolderClosed) +
              HtmlEscape(current_path.substr(start, end - start)) + "</a><br>";
      start = end + 1;
    }
  }
  std::string indent;
  for (int i = 0; i <= depth; ++i) indent += "&nbsp;";
  const std::string folder = WithTrailingBackslash(current_path);
  int folders = 0, files = 0;
  long long total = 0;
  for (const FolderEntry& entry : entries) {
    if (entry.is_folder) {
      ++folders;
      html += indent + "<a href='" + BrowseLink(folder + entry.name) + "'>" + image(kBitmapFolderClosed) +
              HtmlEscape(entry.name) + "</a><br>";
    } else {
      ++files;
      if (entry.size > 0) total += entry.size;
    }
  }
  if (online) {
    html += "<hr>";
    if (files || folders) {
      html += "文件夹信息<br>";
      if (folders) html += "&nbsp;" + std::to_string(folders) + "个子文件夹<br>";
      if (files) html += "&nbsp;" + std::to_string(files) + "个文件<br>&nbsp;空间: " + FormatByteSize(total) + "<br>";
    } else {
      html += "没有文件<br>";
    }
    if (memory_total != -1 && memory_free != -1) {
      html += "<br>驱动器信息<br>&nbsp;容量: " + FormatByteSize(memory_total) + "<br>&nbsp;已用: " +
              FormatByteSize(std::max(0LL, memory_total - memory_free)) + "<br>&nbsp;可用: " + FormatByteSize(memory_free);
    }
  }
  return html;
}

void ExplorerPage::Render() {
  BeginDocument();
  Write(PageHtml(IsPhoneConnected() && IsBfbMode()));
  if (View* v = view()) v->ShowFilePane();
  CFileView::Get().Update(current_path, entries);
  Write("</body></html>");
  EndDocument();
}

}  // namespace phonaria
