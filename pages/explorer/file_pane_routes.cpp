#include "pages/explorer/file_pane_routes.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/modal.h"
#include "app/settings/settings.h"
#include "app/ui_loop.h"
#include "formats/byte_view.h"
#include "pages/explorer/explorer_names.h"
#include "pages/explorer/file_types.h"
#include "pages/explorer/file_view.h"
#include "pages/explorer/phone_transfers.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

// How long a request of the pane waits for the UI loop or for a page job.
constexpr std::chrono::minutes kPaneWait{10};

void Json(httplib::Response& res, const nlohmann::json& value) {
  res.set_header("Cache-Control", "no-store");
  res.set_content(JsonText(value), "application/json; charset=utf-8");
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

int Number(const std::string& text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// RFC 5987 form of a file name for Content-Disposition.
std::string Disposition(const char* kind, const std::string& name) {
  return std::string(kind) + "; filename*=UTF-8''" + EscapeAddressPart(name);
}

// The pane's actions run on the UI loop; a message box there keeps the answer waiting. An
// open of phone files answers once the page's task has read them, off the UI loop.
void PaneAction(const httplib::Request& req, httplib::Response& res) {
  nlohmann::json request = nlohmann::json::parse(req.body, nullptr, false);
  if (!request.is_object()) {
    res.status = 400;
    return;
  }
  auto answer = std::make_shared<PaneAnswer>();
  auto mutex = std::make_shared<std::mutex>();
  bool done = RunOnUi(
      [request, answer, mutex] {
        PaneAnswer value = FileView::Get().OnAction(request);
        std::lock_guard lock(*mutex);
        *answer = std::move(value);
      },
      kPaneWait);
  std::lock_guard lock(*mutex);
  if (!done) {
    Json(res, nlohmann::json::object());
    return;
  }
  if (answer->opening) {
    if (std::optional<FetchedFiles> files = AwaitFetch(*answer->opening, kPaneWait))
      for (const FetchedFile& file : *files)
        answer->body["open"].push_back({{"url", FileView::Get().Offer(file)}, {"name", file.name}});
  }
  Json(res, answer->body);
}

void PaneIcon(const httplib::Request& req, httplib::Response& res) {
  std::string body;
  auto file = IconFile(std::string(req.matches[1]));
  if (!file || !ReadFile(*file, body)) {
    res.status = 404;
    return;
  }
  res.set_header("Cache-Control", "max-age=3600");
  res.set_content(body, "image/png");
}

void OpenedFile(const httplib::Request& req, httplib::Response& res) {
  auto file = FileView::Get().TakeOpenedFile(std::string(req.matches[1]));
  std::string body;
  if (!file || !ReadFile(file->path, body)) {
    res.status = 404;
    return;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Content-Type-Options", "nosniff");
  // Phone files are shown, never run as pages of this program.
  res.set_header("Content-Security-Policy", "sandbox");
  res.set_header("Content-Disposition", Disposition("inline", file->name));
  res.set_content(body, file->mime);
}

// Drag out: the copy job of the drag fetched the files into temp~ first.
void PulledFile(const httplib::Request& req, httplib::Response& res) {
  auto copies = FileView::Get().DragCopies(Number(req.matches[1]));
  auto local = LocalNameFor(DecodeAddressPart(std::string(req.matches[2])));
  std::string body;
  if (!copies || !local || !AwaitFetch(*copies, kPaneWait) || !ReadFile(SystemFolder() + "temp~/" + *local, body)) {
    res.status = 404;
    return;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_header("Content-Disposition", Disposition("attachment", *local));
  res.set_content(body, "application/octet-stream");
}

// Where a dropped file's path relative to its drop lands in the batch's folder: nullopt
// unless every component is a plain name, so nothing lands outside the batch.
std::optional<fs::path> DropTarget(int batch, const std::string& relative) {
  if (relative.empty()) return std::nullopt;
  fs::path target = FileView::DropFolder(batch);
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    const std::optional<std::string> component = LocalNameFor(part);
    if (!component || *component != part) return std::nullopt;
    target /= *component;
    start = end + 1;
  }
  return target;
}

// Files dropped onto the pane arrive one per request, each with its path relative to the drop.
void DroppedFile(const httplib::Request& req, httplib::Response& res) {
  int batch = req.has_param("batch") ? Number(req.get_param_value("batch")) : 0;
  if (batch <= 0) batch = FileView::Get().NewDropBatch();
  const std::optional<fs::path> target = DropTarget(batch, req.get_param_value("path"));
  bool ok = target.has_value();
  std::error_code error;
  if (ok && req.get_param_value("dir") == "1") {
    fs::create_directories(*target, error);
    ok = !error;
  } else if (ok) {
    fs::create_directories(target->parent_path(), error);
    ok = !error && WriteLocalFileWhole(target->string(), BytesOf(req.body));
  }
  if (!ok) res.status = 400;
  Json(res, {{"batch", batch}, {"ok", ok}});
}

}  // namespace

void InstallFilePaneRoutes(httplib::Server& server) {
  server.Post("/file-pane/action", PaneAction);
  server.Get(R"(/icons/([a-z0-9_+.-]+)\.png)", PaneIcon);
  server.Get(R"(/file-pane/open/([0-9a-f]+)/[^/]*)", OpenedFile);
  server.Get(R"(/file-pane/pull/([0-9]+)/([^/]+))", PulledFile);
  server.Post("/file-pane/upload", DroppedFile);
}

}  // namespace phonaria
