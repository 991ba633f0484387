/*
 * Gives the user a view of a local folder, either by handing it to the desktop or by serving it
 * over HTTP. The route answers an empty name with a listing and any other name with that file's
 * bytes. Both answers read the directory anew, and the same name rule decides which files get a
 * link and which can be fetched.
 */
#include "pages/vcard/card_folder.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <httplib.h>

#include "app/util/files.h"
#include "app/util/html_escape.h"
#include "pages/contacts/contact_store.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

// The largest file the listing serves.
constexpr std::size_t kServedFileLimit = std::size_t{1} << 20;

// Names the listing serves: the program's own file names, nothing that could leave the
// folder or need escaping in an address.
bool IsServedName(const std::string& name) {
  // Refusing a leading dot rules out "." and ".." as well as hidden files; the character set below
  // leaves out both slashes.
  if (name.empty() || name.front() == '.' || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' ||
           c == '-';
  });
}

// The folder's regular files (links are not followed), sorted.
std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error-code forms end the loop instead of throwing, so a missing folder gives an empty
  // list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code status_error;
    if (fs::is_regular_file(it->symlink_status(status_error))) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Secure(httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
}

}  // namespace

bool HasDesktop() {
  // A variable that is set but empty counts as no desktop.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

bool OpenFolderOnDesktop(const std::string& folder) {
  GFile* file = g_file_new_for_path(folder.c_str());
  char* uri = g_file_get_uri(file);
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  // GLib fills error only on failure; the error, the uri and the file object are all owned here
  // and must be released.
  if (error) g_error_free(error);
  g_free(uri);
  g_object_unref(file);
  return opened;
}

void InstallCardFolderRoutes(httplib::Server& server) {
  server.Get("/card-folder/(.*)", [](const httplib::Request& req, httplib::Response& res) {
    const std::string folder = ContactStore::LocalFolder();
    const std::string name = req.matches[1];
    // Set before the branches, so the listing, the file and the 404 all carry the headers.
    Secure(res);
    if (name.empty()) {
      std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(folder) +
                         "</title></head><body><h3>" + HtmlEscape(folder) + "</h3>\n<ul>\n";
      for (const std::string& file : FolderFiles(folder)) {
        // The link is relative and resolves under /card-folder/. Served names hold no HTML
        // characters, so only the others need escaping, and those are listed without a link.
        html += IsServedName(file) ? "<li><a href=\"" + file + "\">" + file + "</a></li>\n"
                                   : "<li>" + HtmlEscape(file) + "</li>\n";
      }
      res.set_content(html + "</ul></body></html>\n", "text/html; charset=utf-8");
      return;
    }
    const std::vector<std::string> files = FolderFiles(folder);
    std::optional<std::string> bytes;
    // The name must also be in the fresh listing, so a subfolder or a symbolic link ends as a 404.
    // The path is plain joining, which relies on the folder ending in a separator.
    if (IsServedName(name) && std::find(files.begin(), files.end(), name) != files.end())
      bytes = ReadFileCapped(folder + name, kServedFileLimit);
    if (!bytes) {
      res.status = 404;
      res.set_content("not found\n", "text/plain; charset=utf-8");
      return;
    }
    // The files' plain values are in the program's GB18030 file form.
    res.set_content(*bytes, "text/plain; charset=gb18030");
  });
}

}  // namespace phonaria
