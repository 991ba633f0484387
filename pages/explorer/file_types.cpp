/*
 * Finds the MIME type, description and icon for a file name through GIO and remembers them by
 * extension for the life of the process. A lookup also records where the chosen icon's file lies,
 * and IconFile answers from those records alone, so an icon name is known only after a lookup has
 * produced it.
 */
#include "pages/explorer/file_types.h"

#include <gio/gio.h>

#include <filesystem>
#include <vector>
#include <map>
#include <mutex>

namespace phonaria {

namespace {

// Guards both maps. Guess writes icon_files without locking, so its caller must already hold this
// mutex.
std::mutex cache_mutex;
std::map<std::string, FileTypeInfo, std::less<>> type_cache;      // extension -> type
std::map<std::string, std::string, std::less<>> icon_files;       // icon name -> file

// Small icons of the installed themes, best first.
std::string FindIconFile(const std::string& icon) {
  static const char* const kThemes[] = {"Adwaita", "hicolor", "gnome", "locolor"};
  static const char* const kSizes[] = {"16x16", "22x22", "24x24", "32x32", "48x48"};
  static const char* const kKinds[] = {"mimetypes", "places", "legacy"};
  std::error_code error;
  // The theme is the outermost loop, so a 48x48 picture from Adwaita wins over a 16x16 one from
  // hicolor.
  for (const char* theme : kThemes)
    for (const char* size : kSizes)
      for (const char* kind : kKinds) {
        std::filesystem::path file = std::filesystem::path("/usr/share/icons") / theme / size / kind / (icon + ".png");
        if (std::filesystem::is_regular_file(file, error)) return file.string();
      }
  return {};
}

std::string ExtensionKey(std::string_view name, bool folder) {
  // Extension keys are empty or start with a dot, so "/" cannot collide with one.
  if (folder) return "/";
  std::size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".profile" gets the empty key, while "a.tar.gz" gets ".gz".
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string key(name.substr(dot));
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

FileTypeInfo Guess(const std::string& key, bool folder) {
  FileTypeInfo info;
  gboolean uncertain = FALSE;
  // GIO is given a made-up name such as "file.txt" and no content, so one answer holds for every
  // file with that extension.
  gchar* type = folder ? g_strdup("inode/directory")
                       : g_content_type_guess(("file" + key).c_str(), nullptr, 0, &uncertain);
  if (!type) return info;
  if (gchar* mime = g_content_type_get_mime_type(type)) {
    info.mime = mime;
    g_free(mime);
  }
  if (gchar* description = g_content_type_get_description(type)) {
    info.description = description;
    g_free(description);
  }
  std::vector<std::string> names;
  if (GIcon* icon = g_content_type_get_icon(type)) {
    if (G_IS_THEMED_ICON(icon)) {
      const gchar* const* list = g_themed_icon_get_names(G_THEMED_ICON(icon));
      for (; list && *list; ++list) names.emplace_back(*list);
    }
    g_object_unref(icon);
  }
  // The general name goes last, to be tried when none of the type's own icons has a picture.
  names.emplace_back(folder ? "folder" : "text-x-generic");
  for (const std::string& name : names) {
    // Only plain icon names become addresses.
    if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_+.") != std::string::npos ||
        name.find("..") != std::string::npos)
      continue;
    std::string file = FindIconFile(name);
    if (file.empty()) continue;
    icon_files[name] = file;
    info.icon = name;
    break;
  }
  g_free(type);
  return info;
}

}  // namespace

FileTypeInfo LookUpFileType(std::string_view name, bool folder) {
  std::string key = ExtensionKey(name, folder);
  std::lock_guard lock(cache_mutex);
  auto it = type_cache.find(key);
  if (it != type_cache.end()) return it->second;
  // The search runs under the lock, so an extension is looked up once while other callers wait. A
  // result without an icon is kept too.
  FileTypeInfo info = Guess(key, folder);
  type_cache.emplace(key, info);
  return info;
}

std::optional<std::string> IconFile(std::string_view icon_name) {
  std::lock_guard lock(cache_mutex);
  auto it = icon_files.find(icon_name);
  if (it == icon_files.end()) return std::nullopt;
  return it->second;
}

}  // namespace phonaria
