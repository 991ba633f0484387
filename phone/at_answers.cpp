/*
 * Turns the phone's AT answers into numbers, text and bytes, and encodes bytes and names as hex
 * for the way back. The parsers find a prefix or quote, step from one comma, dash or quote to the
 * next, and leave the rest to ReadDecimal, which stops by itself at the first non-digit. Names,
 * PDUs and object parts go through ReadHexPairs, whose consumed count lets a walk resume right
 * behind the data. No state is kept between calls: the position in a message listing lives in the
 * caller's cursor.
 */
#include "phone/at_answers.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "formats/hex_digit.h"
#include "formats/text_encoding.h"

namespace phonaria {

// Text without digits gives 0, so a missing number looks like a real zero. The sign is applied
// after the cap, so the lowest result is -INT_MAX: "-99999999999" gives -2147483647.
int ReadDecimal(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  long long value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    value = value * 10 + (text[pos] - '0');
    if (value > INT_MAX) value = INT_MAX;
    ++pos;
  }
  return static_cast<int>(negative ? -value : value);
}

bool ParseTwoNumbers(std::string_view answer, std::string_view prefix, int* first, int* second) {
  std::size_t at = answer.find(prefix);
  if (at == std::string_view::npos) return false;
  // The 6 covers a five-character prefix and the blank behind it: in "+CBC: 0,80" the first number
  // is at offset 6 and the comma at 7.
  std::size_t start = at + 6;
  if (start > answer.size()) return false;
  std::size_t comma = answer.find(',', start);
  if (comma == std::string_view::npos) return false;
  *first = ReadDecimal(answer.substr(start));
  *second = ReadDecimal(answer.substr(comma + 1));
  return true;
}

bool ParseStorageStatus(std::string_view answer, std::string_view prefix, int* used, int* total) {
  std::size_t at = answer.find(prefix);
  if (at == std::string_view::npos) return false;
  // Both commas are found before anything is written, so a failure leaves used and total as they
  // were. Later fields do no harm because ReadDecimal stops at the next comma.
  std::size_t comma1 = answer.find(',', at + prefix.size());
  if (comma1 == std::string_view::npos) return false;
  std::size_t comma2 = answer.find(',', comma1 + 1);
  if (comma2 == std::string_view::npos) return false;
  *used = ReadDecimal(answer.substr(comma1 + 1));
  *total = ReadDecimal(answer.substr(comma2 + 1));
  return true;
}

bool ParseServiceCenter(std::string_view answer, std::string* number) {
  std::size_t at = answer.find("+CSCA:");
  if (at == std::string_view::npos) return false;
  std::size_t quote = answer.find('"', at);
  if (quote == std::string_view::npos) return false;
  number->clear();
  std::size_t pos = quote + 1;
  // The number may come as UCS-2 hex, four digits per character. The last hex digit of 0030 to
  // 0039 is the decimal digit itself, and 002B, the plus sign, ends in B: 002B00340039 becomes
  // +49.
  while (pos + 4 <= answer.size() && answer[pos] == '0' && answer[pos + 1] == '0') {
    char c = answer[pos + 3];
    number->push_back(c == 'B' ? '+' : c);
    pos += 4;
  }
  if (number->empty()) {
    std::size_t end = answer.find('"', quote + 1);
    *number = std::string(answer.substr(quote + 1, end == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : end - quote - 1));
  }
  return true;
}

// Takes the number behind the first dash after kind, so a range like 0-49 gives 49. A missing kind
// or dash gives 0.
int ParseObjectCount(std::string_view first_line, std::string_view kind) {
  std::size_t at = first_line.find(kind);
  if (at == std::string_view::npos) return 0;
  std::size_t dash = first_line.find('-', at + kind.size());
  if (dash == std::string_view::npos) return 0;
  return ReadDecimal(first_line.substr(dash + 1));
}

int ParseDatabaseCount(std::string_view answer) {
  std::size_t paren = answer.find('(');
  if (paren == std::string_view::npos) return 0;
  // Only a range that starts at 1 counts: (1-25) gives 25, (1) alone gives 1, and (0-25) gives 0.
  if (ReadDecimal(answer.substr(paren + 1)) != 1) return 0;
  std::size_t dash = answer.find('-', paren + 1);
  if (dash == std::string_view::npos) return 1;
  return ReadDecimal(answer.substr(dash + 1));
}

bool ParseClock(std::string_view answer, SystemTime* time) {
  std::size_t quote = answer.find('"');
  if (quote == std::string_view::npos) return false;
  std::string text(answer.substr(quote + 1, 64));
  // The current values are loaded first because sscanf stops at the first field that does not
  // match and leaves the rest alone: "09/09/28" without a time changes only year, month and day.
  int year = time->year, month = time->month, day = time->day;
  int hour = time->hour, minute = time->minute, second = time->second;
  // Two-digit year of the phone; fields that do not parse keep their values.
  if (year >= 2000) year -= 2000;
  std::sscanf(text.c_str(), "%2d/%2d/%2d,%2d:%2d:%2d", &year, &month, &day, &hour, &minute,
              &second);
  time->year = static_cast<std::uint16_t>(year + 2000);
  time->month = static_cast<std::uint16_t>(month);
  time->day = static_cast<std::uint16_t>(day);
  time->hour = static_cast<std::uint16_t>(hour);
  time->minute = static_cast<std::uint16_t>(minute);
  time->second = static_cast<std::uint16_t>(second);
  time->dayOfWeek = 0;
  time->milliseconds = 0;
  return true;
}

std::vector<std::uint8_t> ReadHexPairs(std::string_view text, std::size_t* consumed) {
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;
  // A single digit left at the end is no pair and stays unconsumed: "5F2" gives one byte and a
  // count of 2.
  while (pos + 1 < text.size()) {
    int hi = HexDigitValue(text[pos]), lo = HexDigitValue(text[pos + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    pos += 2;
  }
  if (consumed) *consumed = pos;
  return bytes;
}

std::string EncodeHexPairs(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2 + 1);  // room for the terminator the callers append
  for (std::uint8_t b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

std::string DecodeUcs2Hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes = ReadHexPairs(hex, nullptr);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]);
    // Phones pad names with NUL units; kept, one would end the name in every file it reaches.
    if (unit != 0) units.push_back(unit);
  }
  return Utf16ToUtf8(units);
}

std::string EncodeUcs2Hex(std::string_view utf8) {
  std::string hex;
  char digits[5];
  for (char16_t unit : Utf8ToUtf16(utf8)) {
    std::snprintf(digits, sizeof digits, "%02X%02X", unit >> 8, unit & 0xFF);
    hex += digits;
  }
  return hex;
}

namespace {

// The number field as program text: well-formed UTF-8 (what is not becomes U+FFFD) without
// control characters, so that it stays one line in a local file and can be written back as a
// quoted AT field.
std::string PhonebookNumberText(std::string_view field) {
  std::string number;
  for (const char c : Utf16ToUtf8(Utf8ToUtf16(field))) {
    // Bytes of multi-byte UTF-8 characters are 0x80 or higher, so this bytewise test drops only
    // ASCII control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) number.push_back(c);
  }
  return number;
}

}  // namespace

bool ParsePhonebookEntry(std::string_view answer, std::string* name, std::string* number) {
  std::size_t at = answer.find("+CPBR:");
  if (at == std::string_view::npos) return false;
  std::size_t q1 = answer.find('"', at + 6);
  if (q1 == std::string_view::npos) return false;
  // A number may hold quotes of its own (the phone does not escape them): the name is the
  // line's last quoted field, after ",type,", and the number all before that.
  const std::string_view line = answer.substr(0, answer.find_first_of("\r\n", q1));
  // In +CPBR: 3,"123456",129,"5F204E09" the number opens at offset 9, the name's quotes are at 22
  // and 31, and type_start walks back from 21 to 18.
  const std::size_t name_end = line.rfind('"');
  const std::size_t name_start = name_end > q1 && name_end != std::string_view::npos ? line.rfind('"', name_end - 1)
                                                                                   : std::string_view::npos;
  if (name_start != std::string_view::npos && name_start > q1 + 1 && line[name_start - 1] == ',') {
    std::size_t type_start = name_start - 1;
    while (type_start > q1 && line[type_start - 1] >= '0' && line[type_start - 1] <= '9') --type_start;
    // Needs at least one type digit, with the number's closing quote and a comma before it. The q1
    // + 3 keeps that closing quote apart from the opening one, yet lets an empty number through.
    if (type_start < name_start - 1 && type_start >= q1 + 3 && line[type_start - 1] == ',' &&
        line[type_start - 2] == '"') {
      *number = PhonebookNumberText(line.substr(q1 + 1, type_start - 2 - q1 - 1));
      *name = DecodeUcs2Hex(line.substr(name_start + 1, name_end - name_start - 1));
      return true;
    }
  }
  // Without a numeric type in that place, the first two quotes enclose the number and the next two
  // the name. The number is written before the name is found, so callers must go by the return
  // value.
  std::size_t q2 = answer.find('"', q1 + 1);
  if (q2 == std::string_view::npos) return false;
  *number = PhonebookNumberText(answer.substr(q1 + 1, q2 - q1 - 1));
  std::size_t q3 = answer.find('"', q2 + 1);
  if (q3 == std::string_view::npos) return false;
  std::size_t q4 = answer.find('"', q3 + 1);
  if (q4 == std::string_view::npos) return false;
  *name = DecodeUcs2Hex(answer.substr(q3 + 1, q4 - q3 - 1));
  return true;
}

int SmsStatusFromStat(int stat) {
  switch (stat) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
  }
}

// Undoes SmsStatusFromStat for 1 to 4. Status 6 shares stat 0 with status 1, and any value not
// listed, 3 included, becomes 1.
int StatOfSmsStatus(int status) {
  switch (status) {
    case 1: return 0;
    case 2: return 2;
    case 4: return 3;
    case 6: return 0;
    default: return 1;
  }
}

// Each pass moves the cursor forward, first behind the header line and then past the PDU digits,
// so repeated calls reach the end even when entries are skipped.
std::optional<SmglEntry> NextSmglEntry(std::string_view text, std::size_t* cursor) {
  while (*cursor != std::string_view::npos && *cursor <= text.size()) {
    std::size_t at = text.find("^SMGL:", *cursor);
    if (at == std::string_view::npos) {
      *cursor = std::string_view::npos;
      return std::nullopt;
    }
    SmglEntry entry;
    // In "^SMGL: 5,1,,23" the index 5 is at offset 7, and the stat 1 behind the first comma
    // becomes status 3. The length test is needed because substr throws for a start past the end.
    entry.index = at + 7 <= text.size() ? ReadDecimal(text.substr(at + 7)) : 0;
    std::size_t comma = text.find(',', at + 6);
    if (comma == std::string_view::npos) {
      *cursor = std::string_view::npos;
      return std::nullopt;
    }
    *cursor = comma + 1;
    int stat = ReadDecimal(text.substr(*cursor));
    std::size_t lf = text.find('\n', *cursor);
    if (lf == std::string_view::npos) {
      *cursor = std::string_view::npos;
      return std::nullopt;
    }
    *cursor = lf + 1;
    entry.status = SmsStatusFromStat(stat);
    std::size_t consumed = 0;
    entry.pdu = ReadHexPairs(text.substr(*cursor), &consumed);
    // A status outside the table or an entry without PDU bytes is skipped.
    if (entry.status == 0 || entry.pdu.empty()) continue;
    *cursor += consumed;
    return entry;
  }
  *cursor = std::string_view::npos;
  return std::nullopt;
}

// Counts headers alone, so the total includes entries that NextSmglEntry skips.
int CountSmglEntries(std::string_view text) {
  int count = 0;
  for (std::size_t at = text.find("^SMGL:"); at != std::string_view::npos;
       at = text.find("^SMGL:", at + 6))
    ++count;
  return count;
}

int WalkSbnrParts(std::string_view answer,
                  const std::function<bool(std::span<const std::uint8_t>)>& deliver, int* parts) {
  *parts = 0;
  std::size_t pos = 0;
  // An answer without any part header falls through to 1 with parts at 0, so callers that need
  // data must look at both.
  while ((pos = answer.find("^SBNR:", pos)) != std::string_view::npos) {
    std::size_t lf = answer.find('\n', pos);
    if (lf == std::string_view::npos) return 0;
    std::size_t consumed = 0;
    std::vector<std::uint8_t> bytes = ReadHexPairs(answer.substr(lf + 1), &consumed);
    if (bytes.empty()) return 0;
    if (!deliver(bytes)) return -1;
    ++*parts;
    pos = lf + 1 + consumed;
  }
  return 1;
}

bool IsSafeQuotedField(std::string_view text) {
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // A quote would end the field, a CR the command line, and Ctrl-Z or ESC the data input. Bytes
    // from 0x80 up pass, so UTF-8 text is accepted, as is an empty field.
    if (c == '"' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

bool IsSafeStorageName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace phonaria
