/*
 * Looks up the resource folder afresh on each call, from the environment, the executable's place
 * or the build setting.
 */
#include "app/util/data_dir.h"

#include <cstdlib>
#include <filesystem>

#ifndef PHONARIA_SOURCE_DIR
#define PHONARIA_SOURCE_DIR "."
#endif

namespace phonaria {

std::string DataDir() {
  if (const char* dir = std::getenv("PHONARIA_DATA_DIR"); dir && *dir) return dir;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // /usr/bin/phonaria leads to /usr/share/phonaria; it counts only if it holds res/.
    const std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "phonaria";
    if (std::filesystem::is_directory(installed / "res", ec)) return installed.string();
  }
  return PHONARIA_SOURCE_DIR;
}

}  // namespace phonaria
