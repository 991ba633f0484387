/*
 * Keeps the folders each page may show files from and answers local requests out of them. A page
 * registers its folders and links to files through LocalFileAddress; when such a link is fetched,
 * the route gives the undecoded path and a snapshot of all folders to the resolver, then reads the
 * file it names under a size cap. The folder map is shared between pages and request handlers, so
 * a mutex guards it.
 */
#include "app/local_files.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <variant>

#include <httplib.h>

#include "app/util/files.h"
#include "app/util/local_path.h"
#include "formats/media_kind.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

std::mutex g_mutex;
std::map<std::string, std::vector<std::string>, std::less<>> known_folders;

// The largest local file served (a picture, a rendered tune).
constexpr std::size_t kMaxServed = std::size_t{64} << 20;

std::string Version(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  const auto written = fs::last_write_time(path, ec).time_since_epoch().count();
  std::ostringstream version;
  // The hex mode holds for both numbers: a file of 4096 bytes gives 1000, a dash and the write
  // time in hex.
  version << std::hex << (ec ? 0 : size) << '-' << written;
  return version.str();
}

}  // namespace

void ServeLocalFolders(std::string_view owner, std::vector<std::string> folders) {
  for (std::string& folder : folders)
    if (!folder.empty() && folder.back() != '/') folder += '/';
  std::lock_guard lock(g_mutex);
  // Replaces the owner's whole list, so an empty list withdraws what it registered before.
  known_folders[std::string(owner)] = std::move(folders);
}

std::vector<std::string> ServedLocalFolders() {
  std::lock_guard lock(g_mutex);
  // Copied under the lock, so the caller can resolve and read files without holding it.
  std::vector<std::string> all;
  for (const auto& [owner, folders] : known_folders)
    for (const std::string& folder : folders)
      if (!folder.empty()) all.push_back(folder);
  return all;
}

std::string LocalFileAddress(const std::string& path) { return LocalRequestPath(path) + "?v=" + Version(path); }

void InstallLocalFileRoute(httplib::Server& server) {
  server.Get(R"(/local/.*)", [](const httplib::Request& req, httplib::Response& res) {
    // The undecoded target: an escaped separator must stay visible to the resolver.
    std::string target = req.target.empty() ? req.path : req.target;
    // Drops the version query: /local/a.png?v=1000-5 becomes /local/a.png.
    target = target.substr(0, target.find_first_of("?#"));
    const std::vector<std::string> folders = ServedLocalFolders();
    auto resolved = target.starts_with("/local/")
                        ? ResolveLocalRequest(std::string_view(target).substr(6), folders)
                        : std::variant<std::string, LocalRefusal>(LocalRefusal::kNotAbsolute);
    std::optional<std::string> body;
    if (const auto* path = std::get_if<std::string>(&resolved)) body = ReadFileCapped(*path, kMaxServed);
    // No body means either a refusal or a failed read; both answer 404, and the variant tells
    // which text to send.
    if (!body) {
      res.status = 404;
      const auto* refusal = std::get_if<LocalRefusal>(&resolved);
      res.set_content(std::string(refusal ? LocalRefusalText(*refusal) : "cannot be read") + "\n", "text/plain");
      return;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    // A local file is shown, never run as a page of this program.
    res.set_header("Content-Security-Policy", "sandbox");
    // The type must be worked out first, because the next line moves the body away.
    const std::string type(MediaContentType(MediaKindOf(*body)));
    res.set_content(std::move(*body), type.c_str());
  });
}

}  // namespace phonaria
