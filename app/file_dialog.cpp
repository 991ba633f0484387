/*
 * Turns the program's file and folder choices into Ui requests and keeps their results.
 * FileChooser collects its settings, passes them to Ui::FileDialog in ShowModal and stores the
 * returned paths for the Chosen... getters. BrowseForFolder works through Ui::PickFolder and
 * shares one remembered folder across the process, guarded by a mutex.
 */
#include "app/file_dialog.h"

#include <mutex>

#include "app/remote_dialog.h"
#include "app/ui.h"

namespace phonaria {

namespace {
std::mutex remembered_mutex;
std::string remembered;

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}
}  // namespace

// Splits at every "|", then reads the parts in pairs. "A|*.a; *.b||" gives the parts "A", "*.a;
// *.b", "" and "", hence one filter with the patterns "*.a" and "*.b"; the empty third part ends
// the list.
std::vector<Ui::FileFilter> ParseFileFilter(std::string_view filter) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  std::vector<Ui::FileFilter> filters;
  // A last text without a pattern part after it is dropped, which also keeps parts[i + 1] in
  // range.
  for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    Ui::FileFilter entry{std::string(parts[i]), {}};
    for (std::size_t start = 0; start <= parts[i + 1].size();) {
      std::size_t semi = parts[i + 1].find(';', start);
      if (semi == std::string_view::npos) semi = parts[i + 1].size();
      // Blank pieces, as after a closing ";", add no pattern.
      if (std::string pattern = Trimmed(parts[i + 1].substr(start, semi - start)); !pattern.empty())
        entry.patterns.push_back(std::move(pattern));
      start = semi + 1;
    }
    filters.push_back(std::move(entry));
  }
  if (filters.empty()) filters.push_back({"所有文件(*.*)", {"*.*"}});
  return filters;
}

FileChooser::FileChooser(bool open, std::string default_extension, std::string file_name, unsigned flags,
                             std::string filter)
    : open_(open),
      default_extension_(std::move(default_extension)),
      file_name_(std::move(file_name)),
      flags_(flags),
      filter_(std::move(filter)) {
  // Open dialogs: the file must exist; save dialogs: the folder must exist and
  // overwriting asks first. Multi-selection is kept when asked for.
  if (open_) flags_ |= kFileMustExist;
  else flags_ |= kOverwritePrompt;
}

int FileChooser::ShowModal() {
  Ui::FileDialogRequest request;
  request.open = open_;
  request.multi_select = open_ && (flags_ & kAllowMultiSelect) != 0;
  request.must_exist = open_ && (flags_ & kFileMustExist) != 0;
  request.confirm_overwrite = !open_ && (flags_ & kOverwritePrompt) != 0;
  request.title = title;
  request.filters = ParseFileFilter(filter_);
  request.default_extension = default_extension_;
  request.file_name = file_name_;
  request.initial_folder = initial_folder;
  auto paths = Ui::FileDialog(request);
  // Cancelling leaves paths_ as it was, so the getters answer from an earlier successful call, if
  // there was one.
  if (!paths) return kIdCancel;
  paths_ = std::move(*paths);
  return kIdOk;
}

std::string FileChooser::ChosenPath() const { return paths_.empty() ? std::string() : paths_.front(); }

std::string FileChooser::ChosenFolder() const {
  std::string path = ChosenPath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // For a file directly under the root, such as "/a.txt", the slash is at 0 and an empty prefix
  // would lose the folder, so "/" is returned.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string RememberedFolder() {
  std::lock_guard lock(remembered_mutex);
  return remembered;
}

// A folder passed in is remembered even if the user then cancels; `path` itself changes only on
// success. The mutex is released while the picker is open, so RememberedFolder in another thread
// does not wait for the user.
bool BrowseForFolder(const std::string& title, std::string& path) {
  std::string start;
  {
    std::lock_guard lock(remembered_mutex);
    if (!path.empty()) remembered = WithoutTrailingSlash(path);
    start = remembered;
  }
  auto chosen = Ui::PickFolder(title, start);
  if (!chosen) return false;
  std::string folder = WithoutTrailingSlash(*chosen);
  {
    std::lock_guard lock(remembered_mutex);
    remembered = folder;
  }
  path = folder;
  return true;
}

}  // namespace phonaria
