/*
 * Loads one message file from a folder into an SmsMessage. The name is checked, the file is opened
 * once, and its type, size, content and time are all taken from that one descriptor, so they
 * concern the same file even if the path changes meanwhile. Decoding goes into a local message
 * that replaces the caller's only at the end, so a failure result leaves `msg` as it was.
 */
#include "formats/siemens_message_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "formats/unique_fd.h"

namespace phonaria {

namespace {

// An empty path with AT_EMPTY_PATH asks about the descriptor itself. If no time can be had, a
// default SmsTime is returned; a time of exactly 0 counts as none.
SmsTime CreationTime(int fd) {
  std::time_t when = 0;
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    // The mask tells whether the file system really supplied a creation time.
    when = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  }
  std::tm local{};
  SmsTime t;
  if (when == 0 || localtime_r(&when, &local) == nullptr) return t;
  t.year = static_cast<std::uint16_t>((local.tm_year + 1900) % 100);
  t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
  t.day = static_cast<std::uint16_t>(local.tm_mday);
  t.hour = static_cast<std::uint16_t>(local.tm_hour);
  t.minute = static_cast<std::uint16_t>(local.tm_min);
  t.second = static_cast<std::uint16_t>(local.tm_sec);
  return t;
}

// A slash could lead to another folder, and a leading one would make operator/ drop `folder`
// altogether. A NUL would cut the path short at open.
bool PlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

bool IsSiemensMessageFile(std::span<const std::uint8_t> data) {
  return data.size() >= 2 && data[0] == 0x0B && data[1] == 0x0B;
}

SiemensFileResult ReadSiemensMessageFile(const std::filesystem::path& folder,
                                         std::string_view fileName, bool isIncoming,
                                         SmsMessage& msg) {
  if (!PlainFileName(fileName)) return SiemensFileResult::OpenFailed;
  std::filesystem::path path = folder / std::filesystem::path(std::string(fileName));
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return SiemensFileResult::OpenFailed;
  struct stat st {};
  // A directory can be opened read-only too, so the type is checked here.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return SiemensFileResult::OpenFailed;
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxSiemensMessageFileSize) {
    return SiemensFileResult::ReadFailed;
  }
  std::vector<std::uint8_t> content;
  std::uint8_t buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) return SiemensFileResult::ReadFailed;
    if (n == 0) break;
    content.insert(content.end(), buffer, buffer + n);
    // Checked again while reading, as the file may have grown since fstat.
    if (content.size() > kMaxSiemensMessageFileSize) return SiemensFileResult::ReadFailed;
  }
  SmsMessage read;
  if (!read.FromBytes(content, isIncoming ? SmsStatus::Read : SmsStatus::Sent,
                      SmsLayout::SiemensFile)) {
    return SiemensFileResult::Rejected;
  }
  read.name = std::string(fileName);
  read.fileTime = CreationTime(fd.get());
  // The whole message is replaced next, so the caller's index has to be carried over.
  read.index = msg.index;
  msg = std::move(read);
  return SiemensFileResult::Ok;
}

}  // namespace phonaria
