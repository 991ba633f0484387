// The short-message page's local files: saving the list as a list file, opening a list file
// or one message file, and reading a folder of message files. Functions of paths and values;
// the page asks for the paths and shows what went wrong.
#pragma once

#include <string>
#include <vector>

#include "pages/sms/sms_list.h"

namespace phonaria {

// Writes the list (in read order, with its source) as a list file: version 3 when its first
// message keeps PDU bytes, else version 1. Through a temporary file renamed over the target,
// so a failed save leaves the old file as it was.
bool SaveSmsList(const std::string& path, const SmsList& list);

// A file opened as a list.
struct OpenedSmsFile {
  enum class Result { kOk, kOpenFailed, kReadFailed };
  Result result = Result::kReadFailed;
  SmsList list;       // source kLocalFiles; empty unless kOk
  int announced = 0;  // the list file's record count, or 1 for a message file
};
// Reads a list file or a single message file; kReadFailed for an unknown, truncated or
// empty content.
OpenedSmsFile OpenSmsFile(const std::string& path);

// A folder read as a list.
struct SmsFolderReading {
  SmsList list;                       // source kLocalFiles
  std::vector<std::string> problems;  // a text per file that could not be opened or read
};
// Reads every ".smo" file (sent), then every ".smi" file (received) of `folder`, the
// extension without regard to case and each kind in name order; index = running count.
SmsFolderReading ReadSmsFolderFiles(const std::string& folder);

}  // namespace phonaria
