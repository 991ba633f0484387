/*
 * Lets one copy per user win a file lock and has that copy hand out addresses over a Unix socket.
 * Acquire must come first: it sets both paths, which the winner needs for ServeStartAddresses and
 * a later copy for AskStartAddress. The winner answers on a background thread that sleeps in poll
 * on the listening socket and an eventfd, and StopServing writes to the eventfd to end it. The
 * lock is held until the destructor's last step, after the socket file is gone.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace phonaria {

namespace {

// True when `folder` is a real folder of the current user that nobody else may write in.
bool OwnPrivateFolder(const std::string& folder, std::string* reason) {
  // lstat describes a link itself, so a link to a folder fails the S_ISDIR test. Mode 0755 passes
  // the last check; 0775 does not, because its group write bit is set.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    if (reason) *reason = folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    if (reason) *reason = folder + " is not a folder";
    return false;
  }
  if (info.st_uid != ::getuid()) {
    if (reason) *reason = folder + " belongs to another user";
    return false;
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    if (reason) *reason = folder + " may be written by other users";
    return false;
  }
  return true;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // sun_path holds 108 bytes on Linux and the copy includes the terminating zero, so 107
  // characters fit and 108 are refused.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::optional<std::string> PrivateRuntimeFolder(std::string* reason) {
  std::string refused;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    if (OwnPrivateFolder(runtime, &refused)) return std::string(runtime);
  }
  // Without a runtime folder: one of the user's own under the cache folder, never the
  // shared temporary folder, where another user could make the file first.
  std::string cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) cache = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) cache = std::string(home) + "/.cache";
  if (!cache.empty()) {
    ::mkdir(cache.c_str(), 0700);
    // Both mkdir results are ignored: the folder usually exists already, and OwnPrivateFolder
    // judges whatever is there afterwards.
    const std::string folder = cache + "/phonaria";
    ::mkdir(folder.c_str(), 0700);
    std::string why;
    if (OwnPrivateFolder(folder, &why)) return folder;
    refused += (refused.empty() ? "" : "; ") + why;
  }
  if (reason) *reason = refused.empty() ? "no runtime or cache folder" : refused;
  return std::nullopt;
}

// The thread uses both descriptors, so it is joined before they are closed. The lock goes last:
// released earlier, a new first copy could bind its socket and have that file unlinked here.
SingleInstance::~SingleInstance() {
  StopServing();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (stop_fd_ >= 0) ::close(stop_fd_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void SingleInstance::StopServing() {
  if (!server_.joinable()) return;
  // The thread does not read this count back, so the eventfd stays readable and a stop sent while
  // a client is being answered is still seen at the next poll.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(stop_fd_, &one, sizeof one);
  server_.join();
}

SingleInstance::Claim SingleInstance::Acquire(const std::string& folder, std::string* reason) {
  lock_path_ = folder + "/phonaria.lock";
  socket_path_ = folder + "/phonaria.sock";
  lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) {
    if (reason) *reason = lock_path_ + ": " + std::strerror(errno);
    return Claim::kUnavailable;
  }
  struct stat info {};
  // The open descriptor is checked, not the path, so the file examined is the one that gets
  // locked. Mode 0600 & 077 is 0 and passes; 0644 leaves 044 and is refused.
  if (::fstat(lock_fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0) {
    if (reason) *reason = lock_path_ + " is not a private file of this user";
    ::close(lock_fd_);
    lock_fd_ = -1;
    return Claim::kUnavailable;
  }
  // The kernel drops the lock when its holder ends, even by a crash, so a leftover lock file does
  // not block the next start. On success the descriptor stays open, since closing it would release
  // the lock.
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return Claim::kFirst;
  ::close(lock_fd_);
  lock_fd_ = -1;
  return Claim::kRunning;
}

void SingleInstance::ServeStartAddresses(std::function<std::string(bool open)> issue) {
  sockaddr_un address;
  if (lock_fd_ < 0 || !FillAddress(socket_path_, address)) return;
  // The lock is ours: a socket left there is from a copy that has ended.
  ::unlink(socket_path_.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return;
  // bind creates the socket file with the umask applied, so group and others get no access. The
  // mask belongs to the whole process and is put back straight after.
  const mode_t before = ::umask(077);
  const bool bound = ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(before);
  if (!bound || ::listen(listen_fd_, 8) != 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  server_ = std::thread([this, issue = std::move(issue)] {
    for (;;) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The stop is looked at before the listening socket, so waiting clients cannot delay the
      // exit.
      if (fds[1].revents) return;
      const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // Only the user who runs the program is given an address. The request is one line,
      // "open" or "print"; a client that sends nothing in time gets nothing.
      ucred peer{};
      socklen_t length = sizeof peer;
      char request[16] = {};
      pollfd entry{client, POLLIN, 0};
      // The checks stop at the first failure. One byte of the zeroed buffer is held back, so the
      // request remains a terminated string. Clients are served one at a time, and a silent one
      // delays the next by about two seconds.
      if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid() &&
          ::poll(&entry, 1, 2000) > 0 && ::recv(client, request, sizeof request - 1, 0) > 0) {
        const std::string line = issue(std::string_view(request).starts_with("open")) + "\n";
        [[maybe_unused]] const ssize_t n = ::send(client, line.data(), line.size(), MSG_NOSIGNAL);
      }
      ::close(client);
    }
  });
}

std::optional<std::string> SingleInstance::AskStartAddress(bool open) const {
  sockaddr_un address;
  if (!FillAddress(socket_path_, address)) return std::nullopt;
  // The running copy may still be starting: it answers once its pages are served.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Only a failed connect is retried, every 100 ms with a new socket; once connected, a failure
  // ends the call.
  while (std::chrono::steady_clock::now() < give_up) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      ::usleep(100 * 1000);
      continue;
    }
    const std::string_view request = open ? "open\n" : "print\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      ::close(fd);
      return std::nullopt;
    }
    std::string line;
    char buffer[512];
    for (;;) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
      // A stream may deliver the line in pieces, so reading goes on until the newline, with a
      // limit on what is collected.
      if (line.find('\n') != std::string::npos || line.size() > 4096) break;
    }
    ::close(fd);
    const std::size_t end = line.find('\n');
    // An empty address from `issue` arrives as a lone newline, at position 0, and counts as no
    // answer.
    if (end == std::string::npos || end == 0) return std::nullopt;
    return line.substr(0, end);
  }
  return std::nullopt;
}

}  // namespace phonaria
