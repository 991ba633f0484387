// The program's file dialog and folder picker, drawn by the shell page over the local
// file system of the machine running phonaria.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui.h"

namespace phonaria {

class FileChooser {
 public:
  enum Flags : unsigned { kAllowMultiSelect = 0x200, kOverwritePrompt = 0x2, kFileMustExist = 0x1000 };

  // filter: "描述|*.a;*.b|描述|*.*||" as the program writes it.
  FileChooser(bool open, std::string default_extension = {}, std::string file_name = {},
                unsigned flags = 0, std::string filter = {});

  std::string title;
  std::string initial_folder;

  // kIdOk (1) when the user chose, kIdCancel (2) when cancelled.
  int ShowModal();
  // The chosen path (first one) and all chosen paths.
  std::string ChosenPath() const;
  const std::vector<std::string>& ChosenPaths() const { return paths_; }
  // The folder of the chosen file(s).
  std::string ChosenFolder() const;

 private:
  bool open_;
  std::string default_extension_;
  std::string file_name_;
  unsigned flags_;
  std::string filter_;
  std::vector<std::string> paths_;
};

// The type list of a filter as the program writes it, "描述|*.a;*.b|描述|*.*||": pairs of a
// text and ";"-separated patterns up to an empty text. None found: all files.
std::vector<Ui::FileFilter> ParseFileFilter(std::string_view filter);

// The folder picker. A non-empty `path` becomes the remembered folder (a trailing "/"
// removed unless it is "/"); an empty one keeps the folder chosen last time. On success
// `path` is the chosen folder (no trailing "/" except "/") and it is remembered.
bool BrowseForFolder(const std::string& title, std::string& path);

// The folder BrowseForFolder remembers (empty at start).
std::string RememberedFolder();

}  // namespace phonaria
