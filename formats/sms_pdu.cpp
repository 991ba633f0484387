/*
 * Decodes GSM PDUs into messages and encodes texts for sending. The From functions fill a message;
 * for PDU input they store the bytes, clear earlier results and run a Cursor over them, and
 * decoded values reach the message only when a PDU was read completely. Undecodable content
 * becomes a marker part, not a failed call. Header positions in the parts are offsets into the
 * stored bytes, so both must stay together. For sending, SplitForSending produces the pieces and
 * EncodeSmsSubmit packs each, and both must agree on whether the text is 7-bit.
 */
#include "formats/sms_pdu.h"

#include <algorithm>
#include <cstdio>

#include "formats/hex_digit.h"
#include "formats/text_encoding.h"

namespace phonaria {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kAddressOctetsShown = 12;
constexpr std::size_t kSevenBitPartSize = 160;
constexpr std::size_t kUcs2PartSize = 70;

// Reads a byte range [pos, end) of the message's PDU; every read is checked
// against the end so that a short PDU fails instead of reading past its data.
class Cursor {
 public:
  // A range may begin past its end, as with a Siemens file shorter than 6 bytes. Byte detects
  // that, but the subtraction in Take would wrap, so the first read on a new cursor has to be
  // Byte, as in DecodePdu.
  Cursor(std::span<const std::uint8_t> data, std::size_t begin, std::size_t end)
      : data_(data), pos_(begin), end_(std::min(end, data.size())) {}

  bool Byte(std::uint8_t& value) {
    if (pos_ >= end_) return false;
    value = data_[pos_++];
    return true;
  }
  // Reserves `n` bytes, giving their start position.
  bool Take(std::size_t n, std::size_t& at) {
    if (n > end_ - pos_) return false;
    at = pos_;
    pos_ += n;
    return true;
  }
  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return end_ - pos_; }
  std::span<const std::uint8_t> Slice(std::size_t at, std::size_t n) const {
    return data_.subspan(at, n);
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_;
  std::size_t end_;
};

// What one PDU decodes to, applied to the message only when decoding succeeds.
struct Decoded {
  int kind = 0;  // TP-MTI: 0 deliver, 1 submit, 2 status report
  std::uint8_t reference = 0;
  std::string number;
  SmsTime time;
  SmsPart part;
};

bool ReadAddress(Cursor& cur, std::string& number) {
  std::uint8_t length = 0;
  std::uint8_t type = 0;
  if (!cur.Byte(length) || !cur.Byte(type)) return false;
  // The length counts semi-octets, so an odd count rounds up: 11 digits occupy 6 octets.
  std::size_t octets = (std::size_t{length} + 1) / 2;
  std::size_t at = 0;
  if (!cur.Take(octets, at)) return false;
  // A longer address is cut for display only. Take has already moved past all its octets, so the
  // fields after it are still read from the right place.
  std::size_t shown = std::min(octets, kAddressOctetsShown);
  auto digits = cur.Slice(at, shown);
  if ((type & 0x70) == 0x50) {
    // Alphanumeric sender: GSM 7-bit text; the length counts semi-octets.
    std::size_t septets = std::min(std::size_t{length} * 4 / 7, shown * 8 / 7);
    number = GsmToText(UnpackSeptets(digits, septets));
  } else {
    number = DecodeSemiOctets(digits);
    // The plus sign is restored for type 0x91, the type EncodeSmsSubmit writes after removing "+"
    // or "00".
    if (type == 0x91) number.insert(0, "+");
  }
  if (octets > kAddressOctetsShown) number += "...";
  return true;
}

// The low nibble is the tens digit, so octet 0x52 gives 25. A nibble above 9 ends the number: 0xF5
// gives 5 and 0xFF gives 0.
std::uint16_t SemiOctetNumber(std::uint8_t octet) {
  std::string digits = DecodeSemiOctets(std::span<const std::uint8_t>(&octet, 1));
  std::uint16_t value = 0;
  for (char c : digits) value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  return value;
}

bool ReadTimeStamp(Cursor& cur, SmsTime& time) {
  std::size_t at = 0;
  if (!cur.Take(7, at)) return false;
  auto t = cur.Slice(at, 7);
  time = SmsTime{};
  // The values are not checked against the calendar; a damaged stamp can give a month of 0 or 99.
  time.year = SemiOctetNumber(t[0]);
  time.month = SemiOctetNumber(t[1]);
  time.day = SemiOctetNumber(t[2]);
  time.hour = SemiOctetNumber(t[3]);
  time.minute = SemiOctetNumber(t[4]);
  time.second = SemiOctetNumber(t[5]);
  return true;  // t[6], the time zone, is not used
}

std::string StatusSuffix(std::uint8_t st) {
  switch (st) {
    case 0x00: return " 已传送";
    case 0x22: return " 没有回应";
    case 0x25: return " 邮箱满，未抵达";
    case 0x44: return " 没有传送";
    case 0x63: return " 被拒绝";
    default: {
      char buf[32];
      std::snprintf(buf, sizeof buf, " %02x 未知", unsigned{st});
      return buf;
    }
  }
}

// A status report has no text of its own here, so one is composed from the second time stamp and
// the status octet. The first time stamp becomes the time of the message.
bool DecodeStatusReport(Cursor& cur, Decoded& out) {
  SmsTime discharge;
  std::uint8_t st = 0;
  if (!cur.Byte(out.reference) || !ReadAddress(cur, out.number) || !ReadTimeStamp(cur, out.time) ||
      !ReadTimeStamp(cur, discharge) || !cur.Byte(st)) {
    return false;
  }
  out.part.text = FormatDateTime(discharge) + StatusSuffix(st);
  return true;
}

bool DecodeUserData(Cursor& cur, std::uint8_t first, std::uint8_t dcs, SmsPart& part) {
  std::uint8_t udl = 0;
  if (!cur.Byte(udl)) return false;
  // Taken before the header is read, because 7-bit text is packed on septet boundaries counted
  // from this point, not from the end of the header.
  const std::size_t dataStart = cur.pos();
  std::size_t headerOctets = 0;  // UDHL + 1, or 0
  if (first & 0x40) {
    std::uint8_t udhl = 0;
    if (!cur.Byte(udhl)) return false;
    part.headerLength = udhl;
    // The cursor works on the complete stored bytes, so this offset is valid in SmsMessage::pdu
    // even for a record deep inside a Siemens file. It points past the length octet, at the first
    // element.
    part.headerOffset = static_cast<unsigned>(cur.pos());
    std::size_t at = 0;
    if (!cur.Take(udhl, at)) return false;
    headerOctets = std::size_t{udhl} + 1;
  }
  if (dcs & 0x08) {
    // UCS-2: UDL counts octets, header included. A header longer than UDL
    // leaves no text (rather than wrapping around).
    std::size_t octets = udl > headerOctets ? udl - headerOctets : 0;
    octets = std::min(octets, cur.remaining());
    std::size_t at = 0;
    // Cannot fail, as octets was just limited to what remains.
    cur.Take(octets, at);
    auto bytes = cur.Slice(at, octets);
    std::u16string units;
    // An odd last byte is dropped, since it is only half a unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
    }
    part.text = Utf16ToUtf8(units);
    return true;
  }
  // GSM 7-bit: UDL counts septets from the start of the user data, header
  // and fill bits included. Septets missing at the end of a short PDU are dropped.
  std::size_t available = cur.remaining() + (cur.pos() - dataStart);
  auto septets = UnpackSeptets(cur.Slice(dataStart, available), udl);
  std::size_t skip = 0;
  if (headerOctets != 0) {
    std::size_t bits = headerOctets * 8;
    // Text resumes at the next septet boundary after the header. A header of 6 octets is 48 bits
    // and needs 1 fill bit, so 7 septets are skipped; 7 octets are 56 bits, need no fill and skip
    // 8.
    std::size_t fill = bits % 7 == 0 ? 0 : 7 - bits % 7;
    skip = (bits + fill) / 7;
  }
  // A header that covers all septets leaves the text empty; without the test, subspan would be
  // called with an offset beyond the data.
  if (skip < septets.size()) {
    part.text = GsmToText(std::span<const std::uint8_t>(septets).subspan(skip));
  }
  return true;
}

// Decodes one PDU (service-centre field first) lying in pdu[begin, end).
bool DecodePdu(std::span<const std::uint8_t> pdu, std::size_t begin, std::size_t end,
               Decoded& out) {
  Cursor cur(pdu, begin, end);
  std::uint8_t scaLength = 0;
  std::size_t at = 0;
  std::uint8_t first = 0;
  // The service-centre field is skipped by its length, counted in octets; a length of 0 skips
  // nothing.
  if (!cur.Byte(scaLength) || !cur.Take(scaLength, at) || !cur.Byte(first)) return false;
  out.kind = first & 0x03;
  if (out.kind == 3) return false;
  if (out.kind == 2) return DecodeStatusReport(cur, out);
  // Only a submit has its reference at this position. A deliver has none and keeps the default 0.
  if (out.kind == 1 && !cur.Byte(out.reference)) return false;
  std::uint8_t pid = 0;
  std::uint8_t dcs = 0;
  if (!ReadAddress(cur, out.number) || !cur.Byte(pid) || !cur.Byte(dcs)) return false;
  if (out.kind == 0) {
    if (!ReadTimeStamp(cur, out.time)) return false;
  } else {
    // Bits 3 and 4 give the form of the validity period: 0 means absent, 2 means one octet, and
    // the other two forms take 7. The first octet 0x11 written by EncodeSmsSubmit gives 2.
    int vpf = (first >> 3) & 0x03;
    std::size_t vpOctets = vpf == 0 ? 0 : vpf == 2 ? 1 : 7;
    if (!cur.Take(vpOctets, at)) return false;
  }
  return DecodeUserData(cur, first, dcs, out.part);
}

// Applies a decoded PDU to the message; the status follows the PDU kind when
// it was Read or Sent, and a status report always sets StatusReport.
void Apply(SmsMessage& msg, Decoded&& d) {
  msg.reference = d.reference;
  msg.number = std::move(d.number);
  msg.time = d.time;
  msg.parts.push_back(std::move(d.part));
  if (d.kind == 2) {
    msg.status = SmsStatus::StatusReport;
  } else if (msg.status == SmsStatus::Read || msg.status == SmsStatus::Sent) {
    msg.status = d.kind == 1 ? SmsStatus::Sent : SmsStatus::Read;
  }
}

void AddMarker(SmsMessage& msg, std::string_view text) {
  SmsPart part;
  part.text = std::string(text);
  msg.parts.push_back(std::move(part));
}

void DecodeWhole(SmsMessage& msg) {
  Decoded d;
  if (DecodePdu(msg.pdu, 0, msg.pdu.size(), d)) {
    Apply(msg, std::move(d));
  } else {
    AddMarker(msg, kSmsInvalidText);
  }
}

// Reads the third byte without a test and relies on FromBytes having refused anything shorter than
// 3 bytes.
void DecodeSiemensFile(SmsMessage& msg) {
  constexpr std::size_t kRecordStart = 16;
  constexpr std::size_t kRecordSize = 176;
  const std::size_t size = msg.pdu.size();
  switch (msg.pdu[2]) {
    case 0: {
      Decoded d;
      if (DecodePdu(msg.pdu, 6, size, d)) {
        Apply(msg, std::move(d));
      } else {
        AddMarker(msg, kSmsInvalidText);
      }
      break;
    }
    case 1:
      // Records start at 16, 192, 368 and so on, each with a status byte followed by its PDU. A
      // record that cannot be decoded adds a marker and the loop goes on, so the others are still
      // shown.
      for (std::size_t off = kRecordStart; off < size; off += kRecordSize) {
        Decoded d;
        if (!DecodePdu(msg.pdu, off + 1, std::min(off + kRecordSize, size), d)) {
          AddMarker(msg, kSmsInvalidText);
          continue;
        }
        Apply(msg, std::move(d));
        // Has to follow Apply, so that the stored status byte overrides the one derived from the
        // PDU kind. Other values leave the result of Apply in place.
        switch (msg.pdu[off]) {
          case 1: msg.status = SmsStatus::Read; break;
          case 5: msg.status = SmsStatus::Sent; break;
          case 7: msg.status = SmsStatus::Unsent; break;
          default: break;
        }
      }
      break;
    default:
      AddMarker(msg, kSmsUnknownFormatText);
      break;
  }
}

// Must run before each decoding: parts are only ever appended, and a failed PDU sets none of the
// other fields, so old values would survive. The name, file time and index are not touched.
void ResetDecoded(SmsMessage& msg) {
  msg.reference = 0;
  msg.number.clear();
  msg.time = SmsTime{};
  msg.parts.clear();
}

bool ValidStatus(int status) { return status >= 1 && status <= 6; }

std::vector<std::uint8_t> ReadHexPairs(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  // Stops at the first pair that is not hexadecimal and ignores an odd last digit: "0791zz" gives
  // the two bytes 07 91.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigitValue(text[i]);
    int lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

}  // namespace

std::string SmsStatusName(int status) {
  switch (status) {
    case SmsStatus::Unread: return "未读";
    case SmsStatus::Unsent: return "未发";
    case SmsStatus::Read: return "已读";
    case SmsStatus::Sent: return "已发";
    case SmsStatus::StatusReport:
    case SmsStatus::UnreadStatusReport: return "状态";
    default: return "未知";
  }
}

bool SmsMessage::FromHex(std::string_view hex, int givenStatus, int givenIndex) {
  if (!ValidStatus(givenStatus)) return false;
  // The digits go into a local array first, so that a failure leaves the existing pdu untouched.
  auto bytes = ReadHexPairs(hex);
  if (bytes.empty()) return false;
  pdu = std::move(bytes);
  layout = SmsLayout::Pdu;
  status = givenStatus;
  index = givenIndex;
  ResetDecoded(*this);
  DecodeWhole(*this);
  // Apply turned the given Unread into StatusReport, so the unread state has to be restored from
  // the parameter. FromBytes makes no such distinction.
  if (status == SmsStatus::StatusReport && givenStatus == SmsStatus::Unread) {
    status = SmsStatus::UnreadStatusReport;
  }
  return true;
}

bool SmsMessage::FromBytes(std::span<const std::uint8_t> data, int givenStatus, SmsLayout givenLayout) {
  if (data.size() < 3 || !ValidStatus(givenStatus)) return false;
  pdu.assign(data.begin(), data.end());
  layout = givenLayout;
  status = givenStatus;
  ResetDecoded(*this);
  if (layout == SmsLayout::Pdu) {
    DecodeWhole(*this);
  } else {
    DecodeSiemensFile(*this);
  }
  return true;
}

bool SmsMessage::FromFields(int givenStatus, std::string_view givenName,
                            std::string_view givenNumber, std::string_view text,
                            const SmsTime& givenTime, std::uint8_t givenReference) {
  // The status is taken unchecked here, unlike in the other two functions, so Unknown is possible.
  // The index and file time keep their previous values.
  status = givenStatus;
  name = std::string(givenName);
  number = std::string(givenNumber);
  time = givenTime;
  reference = givenReference;
  pdu.clear();
  layout = SmsLayout::Pdu;
  parts.clear();
  // Used here to append the ordinary text as the single part.
  AddMarker(*this, text);
  return true;
}

std::string SmsMessage::JoinedText() const {
  std::string out;
  for (const auto& part : parts) out += part.text;
  return out;
}

std::vector<UdhElement> SmsMessage::ListUdhElements(std::size_t partIndex) const {
  std::vector<UdhElement> out;
  if (partIndex >= parts.size() || parts[partIndex].headerLength == 0) return out;
  const SmsPart& part = parts[partIndex];
  std::size_t pos = part.headerOffset;
  std::size_t end = std::min<std::size_t>(pos + part.headerLength, pdu.size());
  // An element needs at least its id and length octets. This condition also keeps value at or
  // below end, so the subtraction that follows cannot wrap.
  while (pos + 2 <= end) {
    UdhElement e;
    e.id = pdu[pos];
    std::size_t length = pdu[pos + 1];
    std::size_t value = pos + 2;
    if (length > end - value) break;  // element runs past the header
    const std::uint8_t* v = pdu.data() + value;
    switch (e.id) {
      case 0x00:
        // For the header octets 05 00 03 2A 02 01 the offset points at the 00, and the element
        // gets a = 42, b = 2, c = 1. With another length the element is still listed, with its
        // values left at 0.
        if (length == 3) {
          e.a = v[0];
          e.b = v[1];
          e.c = v[2];
        }
        break;
      case 0x08:
        if (length == 4) {
          // The reference has two octets here, high one first: 01 2A 02 01 gives a = 298, b = 2, c
          // = 1.
          e.a = static_cast<unsigned>(v[0] << 8 | v[1]);
          e.b = v[2];
          e.c = v[3];
        }
        break;
      case 0x0A:
        if (length > 0) e.a = v[0];
        if (length > 1) e.b = v[1];
        if (length > 2) e.c = v[2];
        if (length > 3) e.d = v[3];
        break;
      case 0x0B:
      case 0x0D:
        if (length == 2) e.a = v[0];
        break;
      case 0x0C:
      case 0x0E:
      case 0x0F:
      case 0x10:
      case 0x11:
      case 0x12:
      case 0x18:
      case 0x19:
        if (length > 0) e.a = v[0];
        break;
      default:
        break;
    }
    out.push_back(e);
    // Advances by the stated length, so elements with an unlisted id are passed over correctly.
    pos = value + length;
  }
  return out;
}

std::vector<std::uint8_t> EncodeSmsSubmit(std::string_view number, std::string_view text,
                                          bool requestReport, int validityIndex, bool sevenBit,
                                          bool flash) {
  std::uint8_t type = 0x81;
  if (number.starts_with("+")) {
    number.remove_prefix(1);
    type = 0x91;
  } else if (number.starts_with("00")) {
    number.remove_prefix(2);
    type = 0x91;
  }
  // Checked after the international prefix is gone, so the prefix does not count towards the 20
  // digits.
  if (number.size() > 20) return {};
  std::vector<std::uint8_t> nibbles;
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      nibbles.push_back(static_cast<std::uint8_t>(c - '0'));
    } else if (c == '*') {
      nibbles.push_back(0x0A);
    } else if (c == '#') {
      nibbles.push_back(0x0B);
    } else {
      return {};
    }
  }

  std::u16string units;
  if (sevenBit) {
    // The text is already a septet string here, so its size is the septet count, with an escaped
    // character counting as two.
    if (text.size() > kSevenBitPartSize) return {};
  } else {
    units = Utf8ToUtf16(text);
    if (units.size() > kUcs2PartSize) return {};
  }

  std::vector<std::uint8_t> out;
  out.push_back(0x00);
  // 0x11 marks a submit with a one-octet validity period; adding 0x20 requests a status report.
  out.push_back(requestReport ? 0x31 : 0x11);
  out.push_back(0x00);
  // Counts digits, not octets, which is what ReadAddress expects.
  out.push_back(static_cast<std::uint8_t>(nibbles.size()));
  out.push_back(type);
  for (std::size_t i = 0; i < nibbles.size(); i += 2) {
    // Digits are swapped within each octet and an odd count is padded with 0xF: "12345" becomes 21
    // 43 F5.
    std::uint8_t hi = i + 1 < nibbles.size() ? nibbles[i + 1] : 0x0F;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | nibbles[i]));
  }
  out.push_back(0x00);
  out.push_back(static_cast<std::uint8_t>((sevenBit ? 0x00 : 0x08) | (flash ? 0x10 : 0x00)));
  static constexpr std::uint8_t kValidity[] = {0x0B, 0x8F, 0xA7, 0xAD, 0xFF};
  out.push_back(validityIndex >= 0 && validityIndex <= 4 ? kValidity[validityIndex] : 0xA7);
  if (sevenBit) {
    // The length octet counts septets here but octets in the UCS-2 branch, the same units
    // DecodeUserData assumes.
    out.push_back(static_cast<std::uint8_t>(text.size()));
    std::size_t start = out.size();
    // Rounds the bits up to whole bytes, so 160 septets take 140. The bytes must start as zero
    // because the septets are combined into them with OR.
    out.resize(start + (text.size() * 7 + 7) / 8, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      // TextToGsm leaves "@" as it is, so its septet 0 is produced here. The mask keeps a stray
      // eighth bit out of the neighbouring septet.
      unsigned septet = text[i] == '@' ? 0u : static_cast<unsigned char>(text[i]) & 0x7Fu;
      std::size_t bit = i * 7;
      std::size_t byte = start + bit / 8;
      unsigned shift = bit % 8;
      out[byte] = static_cast<std::uint8_t>(out[byte] | (septet << shift));
      // Seven bits fit in one byte at shift 0 or 1; beyond that the upper bits spill into the
      // next. "ab" (0x61, 0x62) packs into 61 31.
      if (shift > 1) out[byte + 1] = static_cast<std::uint8_t>(out[byte + 1] | (septet >> (8 - shift)));
    }
  } else {
    out.push_back(static_cast<std::uint8_t>(units.size() * 2));
    for (char16_t u : units) {
      out.push_back(static_cast<std::uint8_t>(u >> 8));
      out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    }
  }
  return out;
}

std::vector<std::string> SplitForSending(std::string_view text) {
  std::vector<std::string> pieces;
  if (IsSevenBitText(text)) {
    std::string gsm = TextToGsm(text);
    std::size_t start = 0;
    while (start < gsm.size()) {
      std::size_t end = start;
      while (end < gsm.size()) {
        // An escape and its following septet move as one step. If 159 septets are filled and a
        // pair comes next, the piece ends at 159 and the pair opens the next one.
        std::size_t step = (static_cast<std::uint8_t>(gsm[end]) == kEsc && end + 1 < gsm.size()) ? 2 : 1;
        if (end - start + step > kSevenBitPartSize) break;
        end += step;
      }
      pieces.push_back(gsm.substr(start, end - start));
      start = end;
    }
  } else {
    std::u16string units = Utf8ToUtf16(text);
    std::size_t start = 0;
    while (start < units.size()) {
      std::size_t end = start;
      while (end < units.size()) {
        bool pair = units[end] >= 0xD800 && units[end] <= 0xDBFF && end + 1 < units.size() &&
                    units[end + 1] >= 0xDC00 && units[end + 1] <= 0xDFFF;
        std::size_t step = pair ? 2 : 1;
        // A step is at most 2, so each piece takes at least one character and the outer loop
        // advances. After 69 units a surrogate pair no longer fits and starts the next piece.
        if (end - start + step > kUcs2PartSize) break;
        end += step;
      }
      pieces.push_back(Utf16ToUtf8(std::u16string_view(units).substr(start, end - start)));
      start = end;
    }
  }
  // Reached with no pieces only for an empty conversion result, so callers get at least one piece
  // to send.
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}

bool IsSevenBitText(std::string_view text) {
  for (char ch : text) {
    // Plain char may be signed, and bytes of multi-byte UTF-8 characters would then compare as
    // negative instead of being refused by the first test.
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x7F) return false;
    // This also refuses ESC, so in the output of TextToGsm for an accepted text each ESC begins a
    // pair, as SplitForSending assumes.
    if (c < 0x20 && c != '\n' && c != '\r') return false;
    switch (c) {
      case '[': case ']': case '{': case '}': case '|': case '`':
        return false;
      default:
        break;
    }
  }
  return true;
}

std::string TextToGsm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '$': out.push_back('\x02'); break;
      case '_': out.push_back('\x11'); break;
      // One character becomes two septets, so the result can be longer than the input: 160 of
      // these fill two messages.
      case '^': out += "\x1B\x14"; break;
      case '\\': out += "\x1B\x2F"; break;
      case '~': out += "\x1B\x3D"; break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

std::string GsmToText(std::span<const std::uint8_t> septets) {
  std::string out;
  out.reserve(septets.size());
  for (std::size_t i = 0; i < septets.size(); ++i) {
    std::uint8_t s = septets[i];
    // An ESC that is the last septet has no partner and is copied as an ordinary character below.
    if (s == kEsc && i + 1 < septets.size()) {
      std::uint8_t next = septets[i + 1];
      ++i;
      switch (next) {
        case 0x14: out.push_back('^'); break;
        case 0x2F: out.push_back('\\'); break;
        case 0x3D: out.push_back('~'); break;
        default:
          out.push_back(static_cast<char>(kEsc));
          out.push_back(static_cast<char>(next));
          break;
      }
      continue;
    }
    switch (s) {
      case 0x00: out.push_back('@'); break;
      case 0x02: out.push_back('$'); break;
      case 0x11: out.push_back('_'); break;
      default: out.push_back(static_cast<char>(s & 0x7F)); break;
    }
  }
  return out;
}

std::vector<std::uint8_t> UnpackSeptets(std::span<const std::uint8_t> bytes, std::size_t count) {
  std::vector<std::uint8_t> out;
  // Limits the count to complete septets, for example 8 in 7 bytes. It also guarantees that the
  // next byte exists whenever a septet crosses into it.
  count = std::min(count, bytes.size() * 8 / 7);
  out.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t bit = k * 7;
    std::size_t byte = bit / 8;
    unsigned shift = bit % 8;
    unsigned value = bytes[byte] >> shift;
    // The septet at index 1 starts at bit 7: its lowest bit is the top bit of byte 0 and the other
    // six come from byte 1.
    if (shift > 1) value |= static_cast<unsigned>(bytes[byte + 1]) << (8 - shift);
    out.push_back(static_cast<std::uint8_t>(value & 0x7F));
  }
  return out;
}

std::string DecodeSemiOctets(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    unsigned lo = b & 0x0F;
    // The filler 0xF of an odd digit count ends the number here or at the high nibble, so 21 43 F5
    // gives "12345".
    if (lo > 9) break;
    out.push_back(static_cast<char>('0' + lo));
    unsigned hi = b >> 4;
    if (hi > 9) break;
    out.push_back(static_cast<char>('0' + hi));
  }
  return out;
}

}  // namespace phonaria
