/*
 * Fans server-sent events out to subscribers, each with its own queue of ready-made chunks.
 * Broadcast and SetSticky append a chunk to the queues and wake the waiting threads; Next takes
 * one chunk from its client's queue. One mutex guards the queues, the client set, the sticky list
 * and the closed flag, and one condition variable serves every waiter.
 */
#include "app/event_hub.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace phonaria {

// Has no lock of its own: the queue may be touched only while holding the hub's mutex.
struct EventHub::Client {
  std::deque<std::string> queue;
};

struct EventHub::Impl {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::set<std::shared_ptr<Client>> clients;
  std::vector<std::pair<std::string, std::string>> sticky;  // key -> chunk, in order
  bool closed = false;

  // The caller must already hold the mutex; it is not recursive, so locking here again would
  // deadlock.
  void PushLocked(const std::string& chunk) {
    for (const auto& client : clients) client->queue.push_back(chunk);
  }
};

namespace {
std::string Chunk(std::string_view event, std::string_view json) {
  std::string chunk = "event: ";
  chunk += event;
  chunk += "\ndata: ";
  // JSON produced by the program holds no raw line breaks; guard anyway.
  for (char c : json) {
    // A raw line break would end the data field, so the text after it gets a "data: " line of its
    // own; the receiver joins the lines with a line break again.
    if (c == '\n') chunk += "\ndata: ";
    else if (c != '\r') chunk += c;
  }
  chunk += "\n\n";
  return chunk;
}
}  // namespace

EventHub::EventHub() : impl_(std::make_unique<Impl>()) {}

EventHub& EventHub::Get() {
  static EventHub* hub = new EventHub;  // outlives the HTTP threads at exit
  return *hub;
}

std::shared_ptr<EventHub::Client> EventHub::Subscribe() {
  auto client = std::make_shared<Client>();
  std::lock_guard lock(impl_->mutex);
  // Replay and registration happen under one lock, so an event sent meanwhile is neither missed
  // nor queued twice.
  for (const auto& [key, chunk] : impl_->sticky) client->queue.push_back(chunk);
  impl_->clients.insert(client);
  return client;
}

void EventHub::Unsubscribe(const std::shared_ptr<Client>& client) {
  std::lock_guard lock(impl_->mutex);
  impl_->clients.erase(client);
}

std::optional<std::string> EventHub::Next(const std::shared_ptr<Client>& client,
                                          std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  // The condition is checked again at each wake-up, because notify_all also wakes threads whose
  // own queue is still empty.
  impl_->changed.wait_for(lock, timeout, [&] { return impl_->closed || !client->queue.empty(); });
  if (!client->queue.empty()) {
    std::string chunk = std::move(client->queue.front());
    client->queue.pop_front();
    return chunk;
  }
  // Checked after the queue, so chunks queued before Close are still delivered before the empty
  // string ends the stream.
  if (impl_->closed) return std::string();
  return std::nullopt;
}

void EventHub::Broadcast(std::string_view event, std::string_view json) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->PushLocked(Chunk(event, json));
  }
  impl_->changed.notify_all();
}

void EventHub::SetSticky(std::string_view key, std::string_view event, std::string_view json) {
  {
    std::lock_guard lock(impl_->mutex);
    std::string chunk = Chunk(event, json);
    bool found = false;
    for (auto& [k, c] : impl_->sticky) {
      if (k == key) {
        // Replaced in place, so a key keeps its position in the replay order however often it is
        // updated.
        c = chunk;
        found = true;
      }
    }
    if (!found) impl_->sticky.emplace_back(std::string(key), chunk);
    impl_->PushLocked(chunk);
  }
  impl_->changed.notify_all();
}

// Affects later subscribers only; chunks already queued for connected clients stay there.
void EventHub::ClearSticky(std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  std::erase_if(impl_->sticky, [&](const auto& entry) { return entry.first == key; });
}

int EventHub::ClientCount() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->clients.size());
}

void EventHub::Close() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->closed = true;
  }
  impl_->changed.notify_all();
}

}  // namespace phonaria
