// The worker bodies of the explorer page's tasks and jobs, as functions of the values the
// command took when it ran and of the connected link. Each that changes the phone ends by
// reading the current folder again; the page takes that reading on the UI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/page_module.h"
#include "pages/explorer/explorer_view.h"
#include "pages/explorer/pane_fetch.h"
#include "phone/folder_entry.h"

namespace phonaria {

class PhoneLink;
class ProgressDialog;

// A folder as read from the phone, with the memory figures read alongside.
struct FolderReading {
  std::string folder;  // as the page names it: "\" or "\A\B"
  FolderEntryList entries;
  PhoneMemory memory;
};

// How a task or job ended, and the folder as read again at its end when it was.
struct TaskEnd {
  Outcome outcome = Outcome::kKeep;
  std::optional<FolderReading> reading;
};

// Reads the memory figures and the folder `folder` (creating missing folders when
// `create`); the root hides the phone's own store. Reports a failure in the status bar.
TaskEnd BrowseFolder(PhoneLink& link, const std::string& folder, bool create = false);

// Creates the folder `name` inside `folder`.
TaskEnd MakeFolder(PhoneLink& link, const std::string& folder, const std::string& name);

// Renames `from` to `to` inside `folder`.
TaskEnd RenameEntry(PhoneLink& link, const std::string& folder, const std::string& from, const std::string& to);

// Asks whether to format (everything on the phone goes); true for Yes.
bool ConfirmFormat();
// Formats the phone's memory, then reads `folder` again.
TaskEnd FormatPhone(PhoneLink& link, const std::string& folder);

// Deletes the chosen entries of `folder`: files first, then folders; stops at the first
// failure, which leaves the page as it is.
TaskEnd DeleteEntries(PhoneLink& link, ProgressDialog* dialog, const std::string& folder,
                      const std::vector<FolderEntry>& chosen);

// Copies the chosen entries of `folder` (files first, then folders) into the local folder
// `pc_folder` (ending with "/"). Nothing on the phone changes, so nothing is read again.
void CopyEntriesToPc(PhoneLink& link, ProgressDialog* dialog, const std::string& folder,
                     const std::string& pc_folder, const std::vector<FolderEntry>& chosen);

// Copies local files or folder trees (absolute paths) into `folder`: the files dropped
// onto the pane.
TaskEnd CopyDroppedFiles(PhoneLink& link, ProgressDialog* dialog, const std::string& folder,
                         const std::vector<std::string>& paths);

// Puts local files (absolute paths) into `folder`: the files chosen in the "add" dialog.
TaskEnd AddPcFiles(PhoneLink& link, ProgressDialog* dialog, const std::string& folder,
                   const std::vector<std::string>& paths);

// Copies the chosen files of `folder` into the local folder `local_folder` (ending with "/")
// to be opened there. Folders, files that cannot be read, empty files and files over the
// copy limit are left out.
FetchedFiles FetchForOpening(PhoneLink& link, const std::string& folder, const std::string& local_folder,
                             const std::vector<FolderEntry>& chosen);

}  // namespace phonaria
