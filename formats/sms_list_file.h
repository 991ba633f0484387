// The SMS list file (".sml", signature "FSML"): the program's own backup of a
// message list. Version 0x01000000 stores messages as fields, 0x03000000 as
// PDUs; 0x02000000 is read as well. Integers are little-endian; strings are
// GB18030 bytes with a length prefix, converted to and from UTF-8 here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/sms_pdu.h"

namespace phonaria {

inline constexpr std::uint32_t kSmsListVersionFields = 0x01000000;
inline constexpr std::uint32_t kSmsListVersionPduOld = 0x02000000;
inline constexpr std::uint32_t kSmsListVersionPdu = 0x03000000;

struct SmsListFile {
  std::uint32_t version = 0;
  std::uint32_t source = 0;  // the list's source: 0 files, 1 phone storage, 2 phone folder
  std::uint32_t count = 0;   // records announced by the header
  std::vector<SmsMessage> messages;  // index = 1-based record position
};

// True when the data begins with "FSML".
bool IsSmsListFile(std::span<const std::uint8_t> data);

// Reads a whole list file. Any fault (wrong signature, unknown version, a
// length or count beyond the bytes present) fails the whole read and leaves
// `out.messages` empty. Records the format rejects (status code 7 and above or
// fewer than 3 PDU bytes in a PDU version) are skipped, keeping the positions
// of the others as their index.
bool ReadSmsListFile(std::span<const std::uint8_t> data, SmsListFile& out);

// The file bytes for a list: version 0x03000000 when the first message holds
// PDU bytes, else 0x01000000. In version 0x03000000 a message keeps its name only
// when its bytes are a message file's content (layout SiemensFile): a name read
// over a bare PDU (version 0x02000000) is left out so the record reopens alike.
std::vector<std::uint8_t> WriteSmsListFile(std::span<const SmsMessage> messages,
                                           std::uint32_t source);

// Status codes as stored in the file, both ways.
std::uint32_t SmsStatusToFileCode(int status);
int SmsStatusFromFileCode(std::uint32_t code);

}  // namespace phonaria
