// The explorer page's command table and its handlers. A handler runs on the UI thread: it
// takes what the work needs (the current folder, the pane's choice, the files picked) and
// hands the work to the worker with those values, so the work never reads the page; the
// folder it read again comes back by value and the page takes it on the UI thread.
#include <filesystem>
#include <utility>

#include "app/util/files.h"
#include "pages/explorer/explorer_jobs.h"
#include "pages/explorer/explorer_names.h"
#include "pages/explorer/explorer_page.h"
#include "pages/explorer/job_progress.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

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

// Where files fetched for the pane (to open, to drag out) are kept until the program ends.
std::string PaneTempFolder() { return SystemFolder() + "temp~/"; }

}  // namespace

Reply ExplorerPage::PhoneJob(std::string_view caption, int items,
                             std::function<TaskEnd(PhoneLink&, ProgressDialog&)> body) {
  return Reply::Job(
      [caption, items, body = std::move(body)](ProgressDialog& dialog) {
        StartJob(&dialog, caption, items);
        PhoneLink* link = ConnectPhone(false);
        return link ? body(*link, dialog) : TaskEnd{};
      },
      [this](TaskEnd end) { return Take(std::move(end)); });
}

Outcome ExplorerPage::Take(TaskEnd end) {
  if (end.reading) {
    memory_ = end.reading->memory;
    listing_.Replace(std::move(end.reading->folder), std::move(end.reading->entries));
  }
  return end.outcome;
}

ExplorerPage::ExplorerPage() {
  auto browse = [this](bool create) {
    return [this, create](std::string_view argument) {
      current_path_ = BrowsePathFromArgument(argument);
      return ReadFolder(create);
    };
  };
  SetCommands({
      {"refresh", "从手机更新当前目录内容", [this](std::string_view) { return ReadFolder(false); }},
      {"browse=", "文件夹", browse(false)},
      {"create=", "", browse(true)},
      {"format", "格式化", [this](std::string_view) { return Format(); }},
      {"delete", "", [this](std::string_view) { return Delete(); }},
      {"newfolder=", "", [this](std::string_view name) { return NewFolder(name); }},
      {"rename=", "", [this](std::string_view names) { return Rename(names); }},
      {"ondrop", "", [this](std::string_view) { return DropCopy(); }},
      {"add", "", [this](std::string_view) { return Add(); }},
      {"copyto", "", [this](std::string_view) { return CopyToPc(); }},
      {"getfiles", "", [this](std::string_view) { return GetFiles(); }},
      {"open", "", [this](std::string_view) { return Open(); }},
  });
}

Reply ExplorerPage::ReadFolder(bool create) {
  return Reply::PhoneWork(
      [folder = current_path_, create](PhoneLink& link) { return BrowseFolder(link, folder, create); },
      [this](TaskEnd end) { return Take(std::move(end)); });
}

Reply ExplorerPage::NewFolder(std::string_view name) {
  return Reply::PhoneWork(
      [folder = current_path_, name = DecodeAddressPart(name)](PhoneLink& link) {
        return MakeFolder(link, folder, name);
      },
      [this](TaskEnd end) { return Take(std::move(end)); }, Outcome::kRedraw);
}

Reply ExplorerPage::Rename(std::string_view names) {
  auto split = SplitRenameArgument(names);
  if (!split) return Outcome::kKeep;
  return Reply::PhoneWork(
      [folder = current_path_, names = std::move(*split)](PhoneLink& link) {
        return RenameEntry(link, folder, names.first, names.second);
      },
      [this](TaskEnd end) { return Take(std::move(end)); }, Outcome::kRedraw);
}

Reply ExplorerPage::Format() {
  // The question comes before the phone is reached.
  return Reply::Work(
      [folder = current_path_] {
        if (!ConfirmFormat()) return TaskEnd{};
        PhoneLink* link = ConnectPhone(false);
        return link ? FormatPhone(*link, folder) : TaskEnd{};
      },
      [this](TaskEnd end) { return Take(std::move(end)); });
}

Reply ExplorerPage::Delete() {
  std::vector<FolderEntry> chosen = listing_.TakeChoice().entries;
  if (chosen.empty()) return Outcome::kKeep;
  const int items = static_cast<int>(chosen.size());
  return PhoneJob("正在删除...", items,
                  [folder = current_path_, chosen = std::move(chosen)](PhoneLink& link, ProgressDialog& dialog) {
                    return DeleteEntries(link, &dialog, folder, chosen);
                  });
}

Reply ExplorerPage::DropCopy() {
  ExplorerListing::Drop drop = listing_.TakeDrop();
  return Reply::Job(
      [folder = current_path_, drop = std::move(drop)](ProgressDialog& dialog) {
        StartJob(&dialog, "正在拷贝...", static_cast<int>(drop.files.size()));
        TaskEnd end;
        if (PhoneLink* link = ConnectPhone(false)) end = CopyDroppedFiles(*link, &dialog, folder, drop.files);
        // The uploaded copies are no longer needed, whatever became of them.
        if (!drop.folder.empty()) DeleteFolderTree(drop.folder);
        return end;
      },
      [this](TaskEnd end) { return Take(std::move(end)); });
}

Reply ExplorerPage::Add() {
  FileChooser dialog(true, "*.*", "", FileChooser::kAllowMultiSelect | FileChooser::kFileMustExist,
                       "所有文件(*.*)|*.*||");
  dialog.title = "请选择要添加的文件...";
  dialog.initial_folder = StartFolder();
  if (dialog.ShowModal() != kIdOk || dialog.ChosenPaths().empty()) {
    SetStatusText("");
    return Outcome::kKeep;
  }
  std::vector<std::string> files = dialog.ChosenPaths();
  SetRecentFolder(std::filesystem::path(files.back()).parent_path().string());
  const int items = static_cast<int>(files.size());
  return PhoneJob("添加文件...", items,
                  [folder = current_path_, files = std::move(files)](PhoneLink& link, ProgressDialog& dialog) {
                    return AddPcFiles(link, &dialog, folder, files);
                  });
}

Reply ExplorerPage::CopyToPc() {
  std::vector<FolderEntry> chosen = listing_.TakeChoice().entries;
  if (chosen.empty()) return Outcome::kKeep;
  std::string destination = StartFolder();
  if (!BrowseForFolder("选择目标文件夹...", destination)) return Outcome::kKeep;
  if (destination.empty() || destination.back() != '/') destination += '/';
  SetRecentFolder(destination);
  const int items = static_cast<int>(chosen.size());
  return PhoneJob("正在拷贝...", items,
                  [folder = current_path_, destination, chosen = std::move(chosen)](PhoneLink& link,
                                                                                    ProgressDialog& dialog) {
                    CopyEntriesToPc(link, &dialog, folder, destination, chosen);
                    return TaskEnd{};
                  });
}

Reply ExplorerPage::GetFiles() {
  // Drag out: the chosen files are copied into the emptied temporary folder, and the pane's
  // downloads wait until they are there.
  ExplorerListing::Choice choice = listing_.TakeChoice();
  if (choice.entries.empty()) return Outcome::kKeep;
  const std::string destination = PaneTempFolder();
  DeleteFolderTree(destination);
  const int items = static_cast<int>(choice.entries.size());
  return PhoneJob("正在拷贝...", items,
                  [folder = current_path_, destination, choice = std::move(choice)](PhoneLink& link,
                                                                                   ProgressDialog& dialog) {
                    CopyEntriesToPc(link, &dialog, folder, destination, choice.entries);
                    if (choice.fetched) choice.fetched->set_value({});
                    return TaskEnd{};
                  });
}

Reply ExplorerPage::Open() {
  // The files are read on the worker; the pane's request waits for them and then opens
  // them in the browser through their one-off addresses.
  ExplorerListing::Choice choice = listing_.TakeChoice();
  if (choice.entries.empty()) return Outcome::kKeep;
  return Reply::PhoneWork([folder = current_path_, temp = PaneTempFolder(), choice = std::move(choice)](PhoneLink& link) {
    FetchedFiles fetched = FetchForOpening(link, folder, temp, choice.entries);
    if (choice.fetched) choice.fetched->set_value(std::move(fetched));
    return Outcome::kKeep;
  });
}

}  // namespace phonaria
