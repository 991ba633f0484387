// FileView: the file list pane in the main window's second column. It lists the entries
// of the listing the explorer page owns (explorer_listing.h) and turns the user's actions
// in the pane (open, copy to the PC, delete, rename, new folder, add, select all, drag out,
// drop in) into choices in that listing and the page's commands. The pane is drawn by
// web/file-pane/ from the model published here as the "filepane" event; its actions arrive
// through the routes of file_pane_routes.cpp, each naming the listing generation its rows
// were drawn from.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ui.h"
#include "pages/explorer/explorer_listing.h"
#include "pages/explorer/pane_fetch.h"
#include "phone/folder_entry.h"

namespace phonaria {

// Commands of the pane's menu and keys. The pane names them ("open", "copyTo", ...) when it
// asks for one, and gets its menu with those names.
enum class PaneCommand { Open, CopyTo, Refresh, Delete, Rename, AddFiles, NewFolder, SelectAll };
std::string_view PaneCommandName(PaneCommand command);
std::optional<PaneCommand> PaneCommandNamed(std::string_view name);

// One entry of the pane's context menu: a command with its text, or a separator (no command,
// no text).
struct PaneMenuItem {
  std::optional<PaneCommand> command;
  std::string text;
};

// The context menu for `selected` chosen items out of `items`, online = link open in BFB mode.
std::vector<PaneMenuItem> PaneContextMenu(int selected, int items, bool online);

// The list model the pane draws: folder, rows in list order (folders first, by name), and
// the listing generation as its version.
nlohmann::json PaneModel(std::string_view folder_path, const FolderEntryList& entries, int version);

// The answer to one action of the pane.
struct PaneAnswer {
  nlohmann::json body = nlohmann::json::object();
  // Files being read to be opened: the answer waits for them and lists their one-off
  // addresses under "open".
  std::optional<FetchFuture> opening;
};

class FileView {
 public:
  static FileView& Get();

  // The listing as the page renders it (UI thread): published to the pane.
  void Update(const ExplorerListing& listing);

  // One action of the pane (UI thread).
  PaneAnswer OnAction(const nlohmann::json& request);

  // Offers a fetched file once at "/file-pane/open/<token>/<name>" and returns that address
  // (any thread).
  std::string Offer(const FetchedFile& file);
  struct OpenedFile {
    std::string path;
    std::string mime;
    std::string name;
  };
  // The file behind a one-off address: the first request takes it, a later one gets nullopt.
  std::optional<OpenedFile> TakeOpenedFile(std::string_view token);

  // The copies of drag out `drag` (nullopt when unknown).
  std::optional<FetchFuture> DragCopies(int drag);

  // Local path of an upload batch folder ("<SystemFolder>temp~/drop/<batch>/").
  static std::string DropFolder(int batch);
  int NewDropBatch();

 private:
  FileView() = default;
  PaneAnswer Open(int version, const std::vector<std::uint32_t>& rows);
  PaneAnswer EndLabelEdit(const nlohmann::json& request);
  PaneAnswer Command(PaneCommand command, const nlohmann::json& request);
  PaneAnswer Drop(const nlohmann::json& request);
  PaneAnswer DragOut(const nlohmann::json& request);

  int new_folder_flag_ = 0;

  std::mutex mutex_;  // the registries below are used by HTTP threads
  std::map<std::string, OpenedFile, std::less<>> opened_;
  std::map<int, FetchFuture> drags_;
  int last_drag_ = 0;
  int drop_batch_ = 0;
};

}  // namespace phonaria
