// One running copy of the program per user. The first copy holds a lock file and answers,
// on a local socket only its own user can use, later starts with a fresh start address of
// its pages; a later start prints that address (and opens it) instead of running. Both live
// in a folder that belongs to the user alone: $XDG_RUNTIME_DIR, else a folder of the user's
// own under the cache folder. Nothing there is a secret: the socket's peer is checked, and
// each address it gives is good once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace phonaria {

// A folder that only the current user can write in: owned by them, a real folder (no
// link), not writable by group or others. `reason` says why a candidate was refused.
std::optional<std::string> PrivateRuntimeFolder(std::string* reason);

class SingleInstance {
 public:
  enum class Claim {
    kFirst,        // this copy runs; later ones will ask it
    kRunning,      // another copy of this user runs
    kUnavailable,  // no private folder or lock: this copy runs without the single-instance rule
  };

  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock in `folder` (from PrivateRuntimeFolder). `reason` says why when unavailable.
  Claim Acquire(const std::string& folder, std::string* reason);

  // The first copy: answers later starts with `issue(open)` (a fresh start address, opened
  // in the browser by the first copy when `open`) until destroyed.
  void ServeStartAddresses(std::function<std::string(bool open)> issue);

  // Stops answering later starts (the exit sequence, before the pages stop being served).
  void StopServing();

  // A later copy: a fresh start address from the running copy, which opens it in the browser
  // when `open` (waits for the running copy to be ready).
  std::optional<std::string> AskStartAddress(bool open) const;

 private:
  std::string lock_path_;
  std::string socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int stop_fd_ = -1;
  std::thread server_;
};

}  // namespace phonaria
