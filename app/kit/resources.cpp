#include "app/kit/resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#ifndef PHONARIA_SOURCE_RES_DIR
#define PHONARIA_SOURCE_RES_DIR ""
#endif

namespace phonaria {

namespace {

std::mutex g_dir_mutex;
std::string g_dir;

std::string FindResourceDir() {
  if (const char* env = std::getenv("PHONARIA_RES_DIR"); env && *env) return env;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "phonaria" / "res";
    if (std::filesystem::is_directory(installed, ec)) return installed.string();
  }
  return PHONARIA_SOURCE_RES_DIR;
}

}  // namespace

std::string ResourceDir() {
  std::lock_guard lock(g_dir_mutex);
  if (g_dir.empty()) g_dir = FindResourceDir();
  return g_dir;
}

void SetResourceDir(std::string dir) {
  std::lock_guard lock(g_dir_mutex);
  g_dir = std::move(dir);
}

std::string ResImageTag(int type, int id, std::string_view extra) {
  if (type == 23) return "/res/html/" + std::to_string(id) + ".html";
  if (type != 2) return {};
  std::string tag = "<img src='/res/bitmap/" + std::to_string(id) + ".png' border=0";
  if (!extra.empty()) {
    tag += " ";
    tag += extra;
  }
  tag += ">";
  return tag;
}

std::optional<std::string> ReadHtmlResource(std::string_view name) {
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos)
    return std::nullopt;
  std::filesystem::path path = std::filesystem::path(ResourceDir()) / "html" / (std::string(name) + ".html");
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace phonaria
