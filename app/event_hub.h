// The event stream to the shell pages (server-sent events). Sticky events (frame state,
// document version, open modals) are replayed to every page that connects later.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

class EventHub {
 public:
  static EventHub& Get();

  struct Client;
  // A new subscriber; its queue starts with the sticky events.
  std::shared_ptr<Client> Subscribe();
  void Unsubscribe(const std::shared_ptr<Client>& client);
  // Waits for the next serialized SSE chunk ("event: x\ndata: y\n\n"); nullopt on time-out;
  // an empty string when the hub is closed.
  std::optional<std::string> Next(const std::shared_ptr<Client>& client,
                                  std::chrono::milliseconds timeout);

  void Broadcast(std::string_view event, std::string_view json);
  // Stores the event under `key` (replacing the previous one) and broadcasts it.
  void SetSticky(std::string_view key, std::string_view event, std::string_view json);
  void ClearSticky(std::string_view key);
  int ClientCount() const;
  // Ends every stream (exit).
  void Close();

 private:
  EventHub();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace phonaria
