/*
 * Compares an archive folder with its manifest in two passes: listed files are checked and hashed,
 * then the folder tree is walked for files that are not listed. The set of paths filled in the
 * first pass decides what the second calls extra.
 */
#include "pages/backup/archive_verify.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "pages/backup/archive_hash.h"
#include "pages/backup/archive_manifest.h"
#include "pages/backup/archive_names.h"

namespace phonaria {

namespace fs = std::filesystem;

VerifyReport VerifyArchive(const std::string& archive_folder) {
  VerifyReport report;
  const std::optional<Manifest> manifest = ReadManifest(archive_folder);
  // The report's defaults already make Intact() false.
  if (!manifest) return report;
  report.manifest_read = true;
  report.complete = manifest->Complete();
  // The manifest has no entry for itself, so without this seed it would be reported as extra.
  std::set<std::string> listed{kManifestFileName};
  for (const ArchiveEntry& entry : manifest->entries) {
    // Added before the checks, so a file found damaged is not named again as extra.
    listed.insert(entry.path);
    // A manifest is a file like any other: a path that leaves the archive is never opened.
    if (!IsPlainRelativePath(entry.path)) {
      report.missing.push_back(entry.path);
      continue;
    }
    const std::string path = archive_folder + entry.path;
    std::error_code error;
    // The link itself is examined, so a symlink counts as missing even if its target is a regular
    // file.
    if (!fs::is_regular_file(fs::symlink_status(path, error))) {
      report.missing.push_back(entry.path);
      continue;
    }
    const std::optional<FileDigest> digest = DigestOfFile(path);
    if (!digest || digest->size != entry.size || digest->sha256 != entry.sha256)
      report.damaged.push_back(entry.path);
    else
      ++report.checked;
  }
  std::error_code error;
  for (fs::recursive_directory_iterator it(archive_folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) continue;
    // Brought to the manifest's spelling, relative and with "/" separators, so the lookup can
    // match.
    const std::string relative = fs::path(it->path()).lexically_relative(archive_folder).generic_string();
    if (!listed.count(relative)) report.extra.push_back(relative);
  }
  // Directory iteration has no fixed order.
  std::sort(report.extra.begin(), report.extra.end());
  return report;
}

}  // namespace phonaria
