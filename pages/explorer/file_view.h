// CFileView: the file list pane in the main window's second column. It lists the
// entries of the phone folder the explorer page has read and turns the user's
// actions in the pane (open, copy to the PC, delete, rename, new folder, add,
// select all, drag out, drop in) into the explorer page's commands. The pane is
// drawn by web/file-pane/ from the model published here as the "filepane" event;
// its actions arrive through the routes of file_pane_routes.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ui.h"
#include "phone/folder_entry.h"

namespace phonaria {

class GetFilesEvent;

// Data word of a list item: entry index with bit 28 (folder) or bit 29 (file).
inline constexpr std::uint32_t kItemFolder = 1u << 28;
inline constexpr std::uint32_t kItemFile = 1u << 29;
inline constexpr std::uint32_t kItemIndexMask = (1u << 28) - 1;

// Command ids of the pane's menu.
enum PaneCommand : int {
  kPaneOpen = 57601,
  kPaneCopyTo = 4003,
  kPaneRefresh = 32777,
  kPaneDelete = 57632,
  kPaneRename = 4000,
  kPaneAddFiles = 4002,
  kPaneNewFolder = 4001,
  kPaneSelectAll = 57642,
};

// The context menu for `selected` chosen items out of `items`, online = link open in BFB mode.
std::vector<MenuItem> PaneContextMenu(int selected, int items, bool online);

// The list model the pane draws: folder, rows in list order (folders first, by name).
nlohmann::json PaneModel(std::string_view folder_path, const FolderEntryList& entries, int version);

class CFileView {
 public:
  static CFileView& Get();

  // Document update from the explorer's rendering (UI thread).
  void Update(std::string_view folder_path, const FolderEntryList& entries);

  // One action of the pane (UI thread); the answer goes back to the pane.
  nlohmann::json OnAction(const nlohmann::json& request);

  // Files opened from the pane, served once at "/file-pane/open/<token>/<name>".
  struct OpenedFile {
    std::string path;
    std::string mime;
    std::string name;
  };
  std::optional<OpenedFile> TakeOpenedFile(std::string_view token);

  // The drag-out copy job of `generation` (nullptr when unknown).
  std::shared_ptr<GetFilesEvent> GetFilesFor(int generation);

  // Local path of an upload batch folder ("<SystemFolder>temp~/drop/<batch>/").
  static std::string DropFolder(int batch);
  int NewDropBatch();

 private:
  CFileView() = default;
  // Empties the explorer's selection and fills it from the pane's data words.
  int CollectSelection(const nlohmann::json& words);
  nlohmann::json Open(const nlohmann::json& words);
  nlohmann::json OpenFile(const std::string& name);
  nlohmann::json EndLabelEdit(const nlohmann::json& request);
  nlohmann::json Command(int id, const nlohmann::json& request);

  std::string folder_path_;
  int version_ = 0;
  int new_folder_flag_ = 0;

  std::mutex mutex_;  // the registries below are read by HTTP threads
  std::map<std::string, OpenedFile, std::less<>> opened_;
  std::map<int, std::shared_ptr<GetFilesEvent>> get_files_;
  int get_files_generation_ = 0;
  int drop_batch_ = 0;
};

// Navigates the view on the next turn of the UI loop (after the pane's answer).
void NavigateLater(std::string address);

}  // namespace phonaria
