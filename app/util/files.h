// File and folder helpers: temporary file names, whole-file reading, writing and
// read-only mapping, folder-tree removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace phonaria {

// $TMPDIR (else /tmp) + "/" + "~phonaria_<n>.tmp".
std::string TempFileName(int n);

// A whole file mapped read-only; unmapped when destroyed.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  explicit operator bool() const { return data_ != nullptr; }
  std::span<const unsigned char> bytes() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

 private:
  friend MappedFile MapFileReadOnly(const std::string& path);
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Maps the whole file read-only; an empty MappedFile on any failure and for an
// empty file.
MappedFile MapFileReadOnly(const std::string& path);

// The largest file the program reads whole into memory.
inline constexpr std::size_t kMaxWholeFile = std::size_t{64} << 20;

// The one whole-file reader: the bytes of a regular file of at most `max_bytes`; nullopt
// when it cannot be opened or read, is not a regular file or is longer. An empty file is an
// empty string. Nothing is shown to the user.
std::optional<std::string> ReadFileCapped(const std::string& path, std::size_t max_bytes = kMaxWholeFile);

// Reads the whole file (at most kMaxWholeFile bytes). nullopt for an empty file and on an
// open or read error; an error also shows "无法读取文件<path>" through the read-error notice.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Where ReadWholeFile reports its error. The shell installs a message box
// (information icon); without one the error is only returned.
void SetReadErrorNotice(std::function<void(const std::string& text)> notice);

// Writes a whole local file through a temporary file beside it, renamed over `path` only
// when every byte is written, so that a failed write never leaves a truncated or partial
// file under `path`.
bool WriteLocalFileWhole(const std::string& path, std::span<const std::uint8_t> bytes);
bool WriteLocalFileWhole(const std::string& path, std::string_view bytes);

// Removes the folder and everything below it. Symbolic links are removed, never
// followed. Always reports success, as callers treat it as best effort.
bool DeleteFolderTree(const std::string& path);

}  // namespace phonaria
