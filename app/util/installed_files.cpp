#include "app/util/installed_files.h"

#include <cstdlib>
#include <filesystem>

namespace phonaria {

std::string InstalledFilesDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path().parent_path() / "share" / "phonaria";
    if (std::filesystem::is_directory(beside / "res", ec)) return beside.string();
  }
  if (const char* dir = std::getenv("PHONARIA_DATA_DIR"); dir && *dir) {
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  // Nothing found: relative names, so the failure shows as missing files in the log.
  return "share/phonaria";
}

}  // namespace phonaria
