#include "app/http_server.h"


#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <span>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/event_hub.h"
#include "app/frame_ids.h"
#include "app/http/access_policy.h"
#include "app/http/connection.h"
#include "app/http/connection_front.h"
#include "app/http/connection_stream.h"
#include "app/http/connection_threads.h"
#include "app/http/request_head.h"
#include "app/http/security_headers.h"
#include "app/kit/page_script.h"
#include "app/local_files.h"
#include "app/main_frame.h"
#include "app/modal.h"
#include "app/remote_dialog.h"
#include "app/ui_loop.h"
#include "app/util/installed_files.h"
#include "app/util/files.h"
#include "app/util/local_path.h"
#include "app/view.h"
#include "formats/text_encoding.h"

namespace phonaria {

namespace fs = std::filesystem;


namespace {

// The largest request body: a file dropped onto the file pane, as large as a local file the
// program serves. A longer declared body is refused before it is read; a chunked one is cut
// off when it goes over.
constexpr std::size_t kMaxRequestBody = std::size_t{64} << 20;
// Requests one connection may carry, and how long it may sit idle between them.
constexpr std::size_t kKeepAliveRequests = 1000;
constexpr std::chrono::milliseconds kKeepAlive{std::chrono::seconds(5)};
// Event streams open at once. Each holds a thread for the life of its tab; a shell needs one.
constexpr int kMaxEventStreams = 32;

std::string ContentTypeFor(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".gif") return "image/gif";
  if (ext == ".bmp") return "image/bmp";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".json") return "application/json";
  return "application/octet-stream";
}

// A file inside `root`, named by the undecoded rest of a request path: the resolver of local
// addresses refuses dot components, escaped separators, backslashes, control characters and
// links that lead out of the folder.
std::optional<fs::path> Inside(const fs::path& root, std::string_view escaped_relative) {
  const std::string folder = root.string();
  const std::string escaped =
      LocalRequestPath(folder).substr(std::string_view("/local").size()) + "/" + std::string(escaped_relative);
  auto resolved = ResolveLocalRequest(escaped, std::span(&folder, 1));
  if (const auto* path = std::get_if<std::string>(&resolved)) return fs::path(*path);
  return std::nullopt;
}

// The request target after `prefix`, as sent (escapes kept), without its query.
std::string UndecodedRest(const httplib::Request& req, std::string_view prefix) {
  std::string target = req.target.empty() ? req.path : req.target;
  target = target.substr(0, target.find_first_of("?#"));
  return target.starts_with(prefix) ? target.substr(prefix.size()) : std::string();
}

// A file's tag for conditional requests: it changes whenever the file is rewritten.
std::string EntityTag(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  const auto written = fs::last_write_time(path, ec).time_since_epoch().count();
  std::ostringstream tag;
  tag << '"' << std::hex << size << '-' << written << '"';
  return tag.str();
}

// How long the browser may keep a served file before it asks again with the file's tag.
enum class Keep { AskEachTime, AnHour };

void ServeFile(const fs::path& root, std::string_view relative, Keep keep, const httplib::Request& req,
               httplib::Response& res) {
  auto path = Inside(root, relative);
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) {
    res.status = 404;
    return;
  }
  // Asked again with its tag, an unchanged file costs an empty answer instead of its bytes.
  const std::string tag = EntityTag(*path);
  res.set_header("Cache-Control", keep == Keep::AnHour ? "max-age=3600" : "no-cache");
  res.set_header("ETag", tag);
  if (req.get_header_value("If-None-Match") == tag) {
    res.status = 304;
    return;
  }
  std::optional<std::string> body = ReadFileCapped(path->string());
  if (!body) {
    res.status = 404;
    return;
  }
  res.set_content(std::move(*body), ContentTypeFor(*path).c_str());
}

// A posted form: a JSON object, or nothing when the body is not one.
std::optional<nlohmann::json> ParseForm(const httplib::Request& req) {
  auto json = nlohmann::json::parse(req.body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

// A field of a form: `fallback` when absent, nothing when it has another type (or an
// integer out of range), so that a malformed form is refused instead of read as another.
template <typename T>
std::optional<T> Field(const nlohmann::json& form, const char* name, T fallback) {
  const auto found = form.find(name);
  if (found == form.end()) return fallback;
  if constexpr (std::is_same_v<T, bool>) {
    if (found->is_boolean()) return found->get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (found->is_number_integer()) {
      const auto value = found->get<std::int64_t>();
      if (value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max())
        return static_cast<T>(value);
    }
  } else {
    if (found->is_string()) return found->get<std::string>();
  }
  return std::nullopt;
}

void BadRequest(httplib::Response& res) {
  res.status = 400;
  res.set_content("bad request\n", "text/plain");
}

void Ok(httplib::Response& res, const nlohmann::json& body = nlohmann::json::object()) {
  res.set_header("Cache-Control", "no-store");
  res.set_content(JsonText(body), "application/json");
}

nlohmann::json FileDialogListing(std::string path) {
  std::error_code ec;
  if (path.empty()) {
    const char* home = std::getenv("HOME");
    path = home && *home ? home : "/";
  }
  fs::path folder = fs::weakly_canonical(fs::path(path), ec);
  if (ec || !fs::is_directory(folder, ec)) {
    nlohmann::json answer = {{"error", "无法打开目录"}, {"path", path}};
    // A name in a folder that exists (a file to open, or a name to save under): the file
    // dialog chooses it as if it had been typed there. "file" tells whether it is a file.
    const fs::path typed(path);
    const fs::path name = typed.filename();
    if (path.find('\0') == std::string::npos && !name.empty() && name != "." && name != "..") {
      std::error_code parent_ec;
      const fs::path parent = fs::weakly_canonical(typed.parent_path(), parent_ec);
      if (!parent_ec && fs::is_directory(parent, parent_ec)) {
        answer["folder"] = parent.string();
        answer["name"] = name.string();
        answer["file"] = fs::is_regular_file(parent / name, parent_ec);
      }
    }
    return answer;
  }
  nlohmann::json dirs = nlohmann::json::array(), files = nlohmann::json::array();
  std::vector<std::pair<std::string, bool>> entries;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code entry_ec;
    bool is_dir = it->is_directory(entry_ec);
    if (is_dir) {
      dirs.push_back(name);
    } else {
      std::uintmax_t size = it->file_size(entry_ec);
      files.push_back({{"name", name}, {"size", entry_ec ? 0 : size}});
    }
  }
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a["name"] < b["name"]; });
  std::string parent = folder.has_parent_path() && folder != folder.root_path() ? folder.parent_path().string() : "";
  return {{"path", folder.string()}, {"parent", parent}, {"dirs", dirs}, {"files", files}};
}

// The listening socket's accepted connections go to the front, which gathers each request's
// head on its own thread; the library's own request reading and routing then run on a
// worker for one request at a time.
class Listener : public httplib::Server {
 public:
  // The library listens with a queue of five connections not yet accepted. A burst of new
  // connections (a load on the document while a page's requests come) fills it, the system
  // drops the next ones, and their clients, a click among them, retry only a second later.
  bool WidenBacklog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }

  ConnectionFront* front = nullptr;

  // Serves the request whose head `connection` holds; then the connection goes back to the
  // front for its next request, or is closed.
  void Serve(const std::shared_ptr<Connection>& connection, std::size_t head_length) {
    ConnectionStream::Limits limits;
    limits.max_body = kMaxRequestBody;
    ConnectionStream stream(*connection, head_length, limits);
    t_close_after_answer = false;
    const bool last = ++connection->served >= kKeepAliveRequests;
    bool closed = false;
    const bool answered = process_request(stream, last, closed, nullptr);
    stream.Finish();
    if (!answered || closed || last || stream.broken() || t_close_after_answer) return;
    front->Resume(std::move(*connection));
  }

  // Set while an answer is written that tells the client to close.
  static thread_local bool t_close_after_answer;

 private:
  bool process_and_close_socket(::socket_t sock) override {
    front->Adopt(sock);
    return true;
  }
};

thread_local bool Listener::t_close_after_answer = false;

// The listening thread hands each accepted connection straight to the front.
class AcceptedConnections : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

void ServeDocument(const httplib::Request&, httplib::Response& res) {
  View* view = View::Instance();
  auto [html, version] = view ? view->PublishedDocument() : std::pair<std::string, std::uint64_t>();
  res.set_header("Cache-Control", "no-store");
  // The shell may fetch a newer document than the event it acts on announced.
  res.set_header("X-Doc-Version", std::to_string(version));
  res.set_content(Utf8ToGbk(html), "text/html; charset=gb18030");
}

void ServeEvents(const httplib::Request&, httplib::Response& res) {
  if (EventHub::Get().ClientCount() >= kMaxEventStreams) {
    res.status = 503;
    res.set_content("too many event streams\n", "text/plain");
    return;
  }
  auto client = EventHub::Get().Subscribe();
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [client](size_t, httplib::DataSink& sink) {
        auto chunk = EventHub::Get().Next(client, std::chrono::seconds(5));
        if (!chunk) {
          static const char ping[] = ": ping\n\n";
          return sink.write(ping, sizeof ping - 1);
        }
        if (chunk->empty()) {
          sink.done();
          return true;
        }
        return sink.write(chunk->data(), chunk->size());
      },
      [client](bool) { EventHub::Get().Unsubscribe(client); });
}

void PostNavigation(const httplib::Request& req, httplib::Response& res) {
  const std::optional<nlohmann::json> form = ParseForm(req);
  const auto address = form ? Field<std::string>(*form, "address", "") : std::nullopt;
  // The shell reports the view's scroll position rounded to whole pixels.
  const auto scroll = form ? Field<int>(*form, "scrollTop", 0) : std::nullopt;
  // A link posts no form; a form posts its text.
  std::optional<std::string> post;
  bool post_ok = true;
  if (form && form->contains("post")) {
    post = Field<std::string>(*form, "post", "");
    post_ok = post.has_value();
  }
  if (!address || !scroll || !post_ok) {
    BadRequest(res);
    return;
  }
  auto handled = std::make_shared<std::atomic<int>>(-1);
  bool done = RunOnUi(
      [address = *address, post, scroll = *scroll, handled] {
        View* view = View::Instance();
        if (!view) return;
        view->set_reported_scroll_top(scroll);
        *handled = view->Navigate(address, post) ? 1 : 0;
      },
      std::chrono::milliseconds(1500));
  // A command that opened a modal answers later; the shell treats it as handled.
  Ok(res, {{"proceed", done && *handled == 0}});
}

void ServeLabel(const httplib::Request& req, httplib::Response& res) {
  std::string address = req.get_param_value("a");
  auto text = std::make_shared<std::string>();
  auto mutex = std::make_shared<std::mutex>();
  bool done = RunOnUi(
      [address, text, mutex] {
        View* view = View::Instance();
        std::string label = view ? view->StatusTextFor(address) : std::string();
        std::lock_guard lock(*mutex);
        *text = label;
      },
      std::chrono::milliseconds(1500));
  std::lock_guard lock(*mutex);
  Ok(res, {{"text", done ? *text : std::string()}});
}

void PostModalAnswer(const httplib::Request& req, httplib::Response& res) {
  const std::optional<nlohmann::json> form = ParseForm(req);
  const auto id = form ? Field<int>(*form, "id", 0) : std::nullopt;
  if (!id || !form->contains("id")) {
    BadRequest(res);
    return;
  }
  DeliverModalAnswer(*id, form->value("value", nlohmann::json()));
  Ok(res);
}

void PostDialogEvent(const httplib::Request& req, httplib::Response& res) {
  const std::optional<nlohmann::json> form = ParseForm(req);
  const auto dialog = form ? Field<int>(*form, "dialog", 0) : std::nullopt;
  const auto control = form ? Field<int>(*form, "control", 0) : std::nullopt;
  const auto type = form ? Field<std::string>(*form, "type", "") : std::nullopt;
  if (!dialog || !control || !type) {
    BadRequest(res);
    return;
  }
  std::string value;
  if (form->contains("value")) {
    const auto& v = (*form)["value"];
    value = v.is_string() ? v.get<std::string>() : v.dump();
  }
  UiLoop::Get().Post([dialog = *dialog, control = *control, type = *type, value] {
    RemoteDialog::DeliverEvent(dialog, control, type, value);
  });
  Ok(res);
}

// A command of the menu bar ({"command": name}), a toolbar button ({"page": key}) or a page's
// command of the File menu ({"fileMenu": key + "/" + command}).
void PostCommand(const httplib::Request& req, httplib::Response& res) {
  const std::optional<nlohmann::json> form = ParseForm(req);
  const auto name = form ? Field<std::string>(*form, "command", "") : std::nullopt;
  const auto page = form ? Field<std::string>(*form, "page", "") : std::nullopt;
  const auto file_menu = form ? Field<std::string>(*form, "fileMenu", "") : std::nullopt;
  // Exactly one of the three, and a command the frame knows.
  const std::optional<FrameCommand> command = name ? FrameCommandNamed(*name) : std::nullopt;
  const int given = (name && !name->empty()) + (page && !page->empty()) + (file_menu && !file_menu->empty());
  if (!name || !page || !file_menu || given != 1 || (!name->empty() && !command)) {
    BadRequest(res);
    return;
  }
  if (command) {
    UiLoop::Get().Post([id = *command] {
      if (MainFrame* frame = MainFrame::Instance()) frame->OnCommand(id);
    });
  } else if (!file_menu->empty()) {
    UiLoop::Get().Post([item = *file_menu] {
      if (View* view = View::Instance()) view->RunFileMenuCommand(item);
    });
  } else {
    UiLoop::Get().Post([key = *page] {
      if (MainFrame* frame = MainFrame::Instance()) frame->OnPageButton(key);
    });
  }
  Ok(res);
}

void PostVisibility(const httplib::Request& req, httplib::Response& res) {
  const std::optional<nlohmann::json> form = ParseForm(req);
  const auto hidden_field = form ? Field<bool>(*form, "hidden", false) : std::nullopt;
  if (!hidden_field) {
    BadRequest(res);
    return;
  }
  UiLoop::Get().Post([hidden = *hidden_field] {
    if (MainFrame* frame = MainFrame::Instance()) frame->OnVisibility(hidden);
  });
  Ok(res);
}

void PostContextMenu(const httplib::Request&, httplib::Response& res) {
  UiLoop::Get().Post([] {
    if (MainFrame* frame = MainFrame::Instance()) frame->ShowContextMenu();
  });
  Ok(res);
}

void PostTrayMenu(const httplib::Request&, httplib::Response& res) {
  UiLoop::Get().Post([] {
    if (MainFrame* frame = MainFrame::Instance()) frame->ShowTrayMenu();
  });
  Ok(res);
}

void ServeFolderListing(const httplib::Request& req, httplib::Response& res) {
  Ok(res, FileDialogListing(req.get_param_value("path")));
}

}  // namespace

struct HttpServer::Impl {
  Listener server;
  std::thread thread;
  std::string bind_host;
  int port = 0;
  PageTable pages;
  std::unique_ptr<AccessPolicy> policy;
  std::unique_ptr<ConnectionThreads> workers;
  std::unique_ptr<ConnectionFront> front;
  std::function<void(const std::string&)> on_start_used;
  std::string shell_policy;
  std::string view_policy;

  // The facts of a request that decide whether it may be served.
  static RequestFacts FactsOf(const httplib::Request& req) {
    RequestFacts facts;
    facts.method = req.method;
    facts.path = req.path;
    if (req.has_param("token")) facts.start_token = req.params.find("token")->second;
    facts.host = HeaderOf(req, "Host");
    facts.cookie = HeaderOf(req, "Cookie");
    if (req.has_header("Origin")) facts.origin = HeaderOf(req, "Origin");
    if (req.has_header("Sec-Fetch-Site")) facts.fetch_site = HeaderOf(req, "Sec-Fetch-Site");
    return facts;
  }
  static std::string_view HeaderOf(const httplib::Request& req, const char* name) {
    const auto found = req.headers.find(name);
    return found == req.headers.end() ? std::string_view() : std::string_view(found->second);
  }

  httplib::Server::HandlerResponse Guard(const httplib::Request& req, httplib::Response& res) {
    // Answers go out uncompressed. The library would otherwise compress every text answer
    // with Brotli at its slowest setting: over a second for a 5,000-row page and some
    // milliseconds even for a small one, where sending the bytes over loopback costs less
    // than a millisecond. The request object is the library's own, writable one; this hook
    // only sees it as const.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    AccessVerdict verdict = policy->Check(FactsOf(req));
    if (auto* refused = std::get_if<Refuse>(&verdict)) {
      res.status = 403;
      res.set_header("Connection", "close");
      res.set_content("forbidden: " + std::string(refused->reason) + "\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (auto* onward = std::get_if<RedirectToProgramHost>(&verdict)) {
      res.set_header("Cache-Control", "no-store");
      res.set_redirect(onward->location);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (auto* opened = std::get_if<OpenSession>(&verdict)) {
      // The shell is loaded by a page of the program's own host, so that the browser sends
      // the new cookie with it even when the start address was opened from elsewhere (a
      // file, another program): a redirect would keep the opener's site.
      res.set_header("Set-Cookie", opened->set_cookie);
      res.set_header("Cache-Control", "no-store");
      res.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"0;url=/\">"
                      "<title>Phonaria</title></head><body><a href=\"/\">Phonaria</a></body></html>\n",
                      "text/html; charset=utf-8");
      if (on_start_used) on_start_used(opened->token);
      return httplib::Server::HandlerResponse::Handled;
    }
    // The library reads and drops a declared body over its limit before it answers; refused
    // here, the answer goes out at once and tells the client to close. A chunked body is
    // counted as it arrives (ConnectionStream).
    if (req.has_header("Content-Length")) {
      const std::string length = req.get_header_value("Content-Length");
      std::size_t value = 0;
      const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), value);
      if (error != std::errc() || end != length.data() + length.size() || value > kMaxRequestBody) {
        res.status = error == std::errc::result_out_of_range || value > kMaxRequestBody ? 413 : 400;
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // Every answer carries the program's security headers; the view's document may be framed
  // by the shell, nothing else by anyone.
  void AddSecurityHeaders(const httplib::Request& req, httplib::Response& res) const {
    const Framing framing = req.path == "/doc" ? Framing::kSelf : Framing::kNone;
    if (!res.has_header("Content-Security-Policy"))
      res.set_header("Content-Security-Policy", framing == Framing::kSelf ? view_policy : shell_policy);
    for (const auto& [name, value] : SecurityHeaders(framing))
      if (!res.has_header(name.c_str())) res.set_header(name, value);
    if (res.get_header_value("Connection") == "close") Listener::t_close_after_answer = true;
  }

  // A request whose head is complete: a worker of the session's reserve for the program's
  // own requests, one of the rest for any other.
  bool Dispatch(const std::shared_ptr<Connection>& connection, std::size_t head_length) {
    const std::string_view head(connection->received.data(), head_length);
    const bool session = policy->IsProgramHost(HeadField(head, "Host").value_or("")) &&
                         policy->HasSession(HeadField(head, "Cookie").value_or(""));
    if (session) connection->trusted = true;
    return workers->TryEnqueue([this, connection, head_length] { server.Serve(connection, head_length); },
                               session ? Admission::kSession : Admission::kOutside);
  }

  void Routes();
};

void HttpServer::Impl::Routes() {
  const fs::path web = fs::path(InstalledFilesDir()) / "web";
  const fs::path res_dir = fs::path(InstalledFilesDir()) / "res";

  server.Get("/", [web](const httplib::Request& req, httplib::Response& res) {
    ServeFile(web, "index.html", Keep::AskEachTime, req, res);
  });
  server.Get(R"(/web/(.+))", [web](const httplib::Request& req, httplib::Response& res) {
    ServeFile(web, UndecodedRest(req, "/web/"), Keep::AskEachTime, req, res);
  });
  // The pictures of res/ change only with the installation, and every page shows some:
  // kept, they are on screen with the page's first paint instead of a round trip later.
  server.Get(R"(/res/(.+))", [res_dir](const httplib::Request& req, httplib::Response& res) {
    ServeFile(res_dir, UndecodedRest(req, "/res/"), Keep::AnHour, req, res);
  });

  // The view's document and the events that announce it; what the shell reports and asks.
  server.Get("/doc", ServeDocument);
  server.Get("/events", ServeEvents);
  server.Post("/nav", PostNavigation);
  server.Get("/label", ServeLabel);
  server.Post("/answer", PostModalAnswer);
  server.Post("/dialog-event", PostDialogEvent);
  server.Post("/command", PostCommand);
  server.Post("/visibility", PostVisibility);
  server.Post("/contextmenu", PostContextMenu);
  server.Post("/traymenu", PostTrayMenu);

  // Local pictures and sounds the pages show, inside the folders they registered.
  InstallLocalFileRoute(server);

  server.Get("/fs/list", ServeFolderListing);

  // The pictures the shell page knows by name, and the toolbar, as a script the
  // shell page runs before its own.
  server.Get("/frame.js", [table = FrameTableJson(pages)](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-cache");
    res.set_content("window.PHONARIA_FRAME = " + table + ";\n", "text/javascript; charset=utf-8");
  });

  for (const PageEntry& page : pages)
    if (page.install_routes) page.install_routes(server);
}

HttpServer::HttpServer(PageTable pages) : impl_(std::make_unique<Impl>()) { impl_->pages = pages; }

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(const std::string& host, int port, std::string* error) {
  impl_->bind_host = host;
  impl_->server.new_task_queue = [] { return new AcceptedConnections; };
  // A client that sends nothing for this long loses its connection (the front and the
  // connection's stream apply it; these are the library's own, for what it reads itself).
  impl_->server.set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(kKeepAlive).count());
  impl_->server.set_read_timeout(5);
  impl_->server.set_write_timeout(5);
  impl_->server.set_payload_max_length(kMaxRequestBody);
  // Whatever a handler throws is answered without its text (the library would put it into
  // a header of the answer).
  impl_->server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("internal error\n", "text/plain");
  });
  // A page switch makes several requests; the browser keeps its few connections open
  // instead of opening a new one after every fifth answer.
  impl_->server.set_keep_alive_max_count(kKeepAliveRequests);
  // The library writes an answer's head and body separately; with Nagle's algorithm the
  // body then waits for the browser's delayed acknowledgement of the head (40 ms).
  impl_->server.set_tcp_nodelay(true);
  impl_->server.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return impl_->Guard(req, res); });
  impl_->server.set_post_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { impl_->AddSecurityHeaders(req, res); });
  impl_->Routes();
  int bound = port == 0 ? impl_->server.bind_to_any_port(host) : (impl_->server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0 || !impl_->server.WidenBacklog()) {
    if (error) *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  impl_->port = bound;
  // On loopback the program has a host name of its own, so that its cookie reaches no other
  // server of this machine; on another address (remote use) that address is its host.
  const bool loopback = host == "127.0.0.1" || host == "::1" || host == "localhost";
  std::string name = loopback ? AccessPolicy::NewHostName() : host;
  if (name.find(':') != std::string::npos) name = "[" + name + "]";
  impl_->policy = std::make_unique<AccessPolicy>(name, bound);
  std::vector<std::string_view> handlers(kPageEventHandlers.begin(), kPageEventHandlers.end());
  impl_->shell_policy = ContentSecurityPolicy(Framing::kNone, PageScriptNonce(), handlers);
  impl_->view_policy = ContentSecurityPolicy(Framing::kSelf, PageScriptNonce(), handlers);
  impl_->workers = std::make_unique<ConnectionThreads>(ConnectionThreads::Limits{});
  ConnectionFront::Limits front_limits;
  front_limits.keep_alive = kKeepAlive;
  impl_->front = std::make_unique<ConnectionFront>(
      front_limits,
      [impl = impl_.get()](std::shared_ptr<Connection> connection, std::size_t head_length) {
        return impl->Dispatch(connection, head_length);
      });
  impl_->server.front = impl_->front.get();
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  return true;
}

void HttpServer::Stop() {
  if (!impl_->thread.joinable()) return;
  EventHub::Get().Close();
  impl_->server.stop();
  impl_->thread.join();
  impl_->front->Stop();
  impl_->workers->shutdown();
}

int HttpServer::port() const { return impl_->port; }

const std::string& HttpServer::origin() const { return impl_->policy->origin(); }

std::string HttpServer::IssueStartAddress() { return impl_->policy->IssueStartAddress(); }

void HttpServer::OnStartAddressUsed(std::function<void(const std::string& token)> callback) {
  impl_->on_start_used = std::move(callback);
}

}  // namespace phonaria
