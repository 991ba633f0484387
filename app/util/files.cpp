/*
 * Reads, maps, writes and deletes local files through POSIX and the standard library.
 * ReadWholeFile adds to ReadFileCapped a notice to the user, sent through one process-wide handler
 * under a mutex; the other functions stay silent on failure. Writing fills a temporary file and
 * renames it over the target, so readers find either the old content or the new.
 */
#include "app/util/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>

#include "formats/byte_view.h"

namespace phonaria {

namespace {

std::mutex notice_mutex;
std::function<void(const std::string&)> notice_handler;

void ShowReadError(const std::string& path) {
  std::function<void(const std::string&)> notice;
  {
    std::lock_guard lock(notice_mutex);
    // Copied so that it is called without the lock: a handler may block for long or set a new
    // handler.
    notice = notice_handler;
  }
  if (notice) notice("无法读取文件" + path);
}

// Closes a descriptor on every path out of a function.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// Only builds the name and creates nothing; the same n gives the same path, such as
// /tmp/~phonaria_3.tmp for 3.
std::string TempFileName(int n) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir && *dir ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  path += "~phonaria_" + std::to_string(n) + ".tmp";
  return path;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // The view held so far is released first, or it would stay mapped.
    if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
}

MappedFile MapFileReadOnly(const std::string& path) {
  MappedFile file;
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.fd < 0) return file;
  struct stat st {};
  // An empty file is returned like a failure, since mmap refuses a length of zero.
  if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return file;
  // The mapping outlives the descriptor, which Fd closes on return.
  void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.fd, 0);
  if (view == MAP_FAILED) return file;
  file.data_ = static_cast<const unsigned char*>(view);
  file.size_ = static_cast<std::size_t>(st.st_size);
  return file;
}

std::optional<std::string> ReadFileCapped(const std::string& path, std::size_t max_bytes) {
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return std::nullopt;
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  // Reads to the end of the file, not to st_size, which may be out of date by now and is 0 for
  // many files under /proc.
  for (;;) {
    ssize_t got = ::read(fd.fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    // A file that grows while it is read is still held to the cap.
    if (data.size() + static_cast<std::size_t>(got) > max_bytes) return std::nullopt;
    data.append(chunk, static_cast<std::size_t>(got));
  }
  return data;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::optional<std::string> data = ReadFileCapped(path);
  if (!data) {
    ShowReadError(path);
    return std::nullopt;
  }
  // An empty file also gives nullopt, but without the notice.
  if (data->empty()) return std::nullopt;
  return data;
}

void SetReadErrorNotice(std::function<void(const std::string& text)> notice) {
  std::lock_guard lock(notice_mutex);
  notice_handler = std::move(notice);
}

bool DeleteFolderTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(path), ec);
  return true;
}

bool WriteLocalFileWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
  // In the target's folder, because rename cannot cross file systems.
  std::string temp = std::filesystem::path(path).parent_path().string() + "/.phonaria-copy-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write just continues from done; a result of 0 counts as failure, or the loop might
    // never end.
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // The umask can only be read by setting it, so it is put back at once.
  mode_t mask = umask(0);
  umask(mask);
  // mkstemp creates the file for its owner alone; with a umask of 022 this gives the usual 0644.
  if (fchmod(fd, 0666 & ~mask) != 0) ok = false;
  // close can report a delayed write error, so it is checked before the rename replaces the old
  // file.
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool WriteLocalFileWhole(const std::string& path, std::string_view bytes) {
  return WriteLocalFileWhole(path, BytesOf(bytes));
}

}  // namespace phonaria
