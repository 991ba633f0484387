// The phone's own per-message files (".smi" received, ".smo" sent): the
// signature 0x0B 0x0B, a layout octet, and one PDU (layout 0) or 176-octet
// records (layout 1). Read only; decoding is SmsMessage::FromBytes with
// SmsLayout::SiemensFile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "formats/sms_pdu.h"

namespace phonaria {

// Files larger than this are refused: real message files are a few kilobytes.
inline constexpr std::uintmax_t kMaxSiemensMessageFileSize = 1 << 20;

// True when the data begins with 0x0B 0x0B.
bool IsSiemensMessageFile(std::span<const std::uint8_t> data);

enum class SiemensFileResult {
  Ok,           // decoded (possibly with a marker part)
  OpenFailed,   // "打开文件失败：\r\n%s"
  ReadFailed,   // "读取文件失败：\r\n%s"
  Rejected,     // fewer than 3 bytes: no message
};

// Reads folder/fileName into `msg`: the status starts as Read for incoming
// files and Sent otherwise (the content then decides), `name` is the file
// name and `fileTime` the file's creation time (modification time where the
// file system keeps none) in local time with a two-digit year. A name that is
// not a plain file name (empty, ".", "..", or holding "/") fails to open.
SiemensFileResult ReadSiemensMessageFile(const std::filesystem::path& folder,
                                         std::string_view fileName, bool isIncoming,
                                         SmsMessage& msg);

}  // namespace phonaria
