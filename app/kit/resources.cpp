/*
 * Finds the resource folder on first use, keeps it under a mutex and reads page HTML from it by
 * plain name, giving the bare script tags their nonce on the way out.
 */
#include "app/kit/resources.h"

#include "app/kit/page_script.h"
#include "app/util/installed_files.h"
#include "app/util/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>


namespace phonaria {

namespace {

std::mutex g_dir_mutex;
std::string g_dir;

std::string FindResourceDir() { return InstalledFilesDir() + "/res"; }

}  // namespace

std::string ResourceDir() {
  std::lock_guard lock(g_dir_mutex);
  // Empty means not looked up yet, so setting an empty folder brings the installed one back.
  if (g_dir.empty()) g_dir = FindResourceDir();
  return g_dir;
}

void SetResourceDir(std::string dir) {
  std::lock_guard lock(g_dir_mutex);
  g_dir = std::move(dir);
}

std::optional<std::string> ReadHtmlResource(std::string_view name) {
  // Checked before the path is built, so that a name cannot climb out of the html folder.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos)
    return std::nullopt;
  std::filesystem::path path = std::filesystem::path(ResourceDir()) / "html" / (std::string(name) + ".html");
  std::optional<std::string> html = ReadFileCapped(path.string());
  if (!html) return std::nullopt;
  return WithScriptNonces(*html);
}

}  // namespace phonaria
