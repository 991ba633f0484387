// Checking a backup archive against its manifest: every listed file present with its size
// and SHA-256, and which files are there that the manifest does not list.
#pragma once

#include <string>
#include <vector>

namespace phonaria {

struct VerifyReport {
  bool manifest_read = false;            // false: no readable manifest, nothing else checked
  bool complete = false;                 // every area the manifest lists is complete
  int checked = 0;                       // files found as listed
  std::vector<std::string> damaged;      // listed paths whose size or hash differ
  std::vector<std::string> missing;      // listed paths not there (or not plain paths)
  std::vector<std::string> extra;        // files there that the manifest does not list
  bool Intact() const { return manifest_read && damaged.empty() && missing.empty(); }
};

// `archive_folder` ends with "/". Extra files are named but do not make the archive damaged.
VerifyReport VerifyArchive(const std::string& archive_folder);

}  // namespace phonaria
