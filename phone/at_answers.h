// Parsing of the phone's AT answers, and the checks that keep caller-supplied
// texts from ending an AT command or its quoted field early.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phone/folder_entry.h"

namespace phonaria {

// Decimal number as atoi reads it (blanks, sign, digits; saturating).
int ReadDecimal(std::string_view text);

// "+CBC: 0,80" / "+CSQ: 31,99": first number 6 characters after the prefix,
// second after the next comma.
bool ParseTwoNumbers(std::string_view answer, std::string_view prefix, int* first, int* second);
// "+CPBS: \"SM\",12,250" / "+CPMS: \"SM\",5,30,...": the numbers after the first two commas.
bool ParseStorageStatus(std::string_view answer, std::string_view prefix, int* used, int* total);
bool ParseServiceCenter(std::string_view answer, std::string* number);
int ParseObjectCount(std::string_view first_line, std::string_view kind);
int ParseDatabaseCount(std::string_view answer);
// "+CCLK: \"09/09/28,14:05:00\"": fields that do not parse keep their values.
bool ParseClock(std::string_view answer, SystemTime* time);

// "+CPBR: 3,\"123456\",129,\"5F204E09\"": true with the entry, false for "empty".
// The number is kept as one line of well-formed text (control characters left out), the name
// without NUL units.
bool ParsePhonebookEntry(std::string_view answer, std::string* name, std::string* number);
// UCS-2 big-endian hex to UTF-8 (pairs of hex digits up to the first non-hex character).
std::string DecodeUcs2Hex(std::string_view hex);
// UTF-8 to UCS-2 big-endian hex, upper case.
std::string EncodeUcs2Hex(std::string_view utf8);

// Hex digit pairs from the start of `text` to the first non-hex character;
// `consumed` gets the characters used.
std::vector<std::uint8_t> ReadHexPairs(std::string_view text, std::size_t* consumed);
// The other way: each byte as two upper-case hex digits (PDUs and object parts
// as the phone takes them).
std::string EncodeHexPairs(std::span<const std::uint8_t> bytes);

// The next "^SMGL:" entry of a listing from `*cursor`; undecodable entries are
// skipped. *cursor becomes npos when no entry is left.
struct SmglEntry {
  int index = 0;
  int status = 0;
  std::vector<std::uint8_t> pdu;
};
std::optional<SmglEntry> NextSmglEntry(std::string_view text, std::size_t* cursor);
int CountSmglEntries(std::string_view text);
// Listing stat field to the record status.
int SmsStatusFromStat(int stat);
// The other way; a status report is filed as a received message (read or unread).
int StatOfSmsStatus(int status);

// Walks the "^SBNR:" parts of a binary-object answer, handing each part's bytes
// to `deliver` (which returns false to stop). Returns 1 when all parts were
// delivered, 0 when a part was malformed, -1 when `deliver` stopped the walk;
// `parts` counts the delivered parts.
int WalkSbnrParts(std::string_view answer,
                  const std::function<bool(std::span<const std::uint8_t>)>& deliver, int* parts);

// True when `text` can go inside a quoted field of an AT command: no quote,
// no control character (CR, LF, Ctrl-Z, ESC, ...).
bool IsSafeQuotedField(std::string_view text);
// True when `text` is a storage name (letters and digits only).
bool IsSafeStorageName(std::string_view text);

}  // namespace phonaria
