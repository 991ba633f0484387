// The HTTP side: serves the shell page, the view's document, resources and the event
// stream, and turns the browser's requests into closures on the UI loop. Loopback only
// unless told otherwise; every request needs the start token's cookie; foreign Host
// headers and foreign Origins of state-changing requests are refused.
#pragma once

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
  const std::string& token() const;
  // The address to open: "http://HOST:PORT/?token=TOKEN".
  std::string StartAddress() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};


}  // namespace phonaria
