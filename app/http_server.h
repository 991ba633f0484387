// The HTTP side: serves the shell page, the view's document, resources and the event
// stream, and turns the browser's requests into closures on the UI loop. Loopback only
// unless told otherwise, under a host name of the program's own; a start address good once
// gives the browser the session cookie that every other request needs; a request that may
// change something must come from the program's own pages (app/http/access_policy.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/page_table.h"

namespace httplib {
class Server;
}

namespace phonaria {

class HttpServer {
 public:
  // `pages` gives the page addresses opened directly and the pages' own routes, installed
  // after the shell's.
  explicit HttpServer(PageTable pages);
  ~HttpServer();

  // Binds to host:port (port 0 = any free port) and starts serving on its own threads.
  bool Start(const std::string& host, int port, std::string* error);
  void Stop();

  int port() const;
  // "http://<host>:<port>": where the program's pages are (after Start).
  const std::string& origin() const;
  // A new start address, good once: origin + "/?token=" + a new token. Thread-safe.
  std::string IssueStartAddress();
  // Called (on a server thread) with each start token as it is used.
  void OnStartAddressUsed(std::function<void(const std::string& token)> callback);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};


}  // namespace phonaria
