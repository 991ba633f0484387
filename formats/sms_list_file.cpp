/*
 * Converts a list of messages to the bytes of a list file and back. Reading checks the signature
 * and header, then decodes the records in sequence through one Reader whose position the record
 * functions advance. Records carry no total size, so the next one can be found only by consuming
 * the current one completely, and a failed read ends the whole load. Writing picks one version for
 * the whole file and must emit fields in exactly the order the reading functions take them.
 */
#include "formats/sms_list_file.h"

#include <cstring>
#include <string>

#include "formats/byte_view.h"
#include "formats/text_encoding.h"

namespace phonaria {

namespace {

constexpr char kSignature[4] = {'F', 'S', 'M', 'L'};

// Reads little-endian fields; every read is checked against the bytes left.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  bool U8(std::uint8_t& v) {
    if (left() < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool U16(std::uint16_t& v) {
    if (left() < 2) return false;
    // The shift binds tighter than the OR, so the bytes 34 12 give 0x1234.
    v = static_cast<std::uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (left() < 4) return false;
    // The casts come before the shifts because a byte promotes to signed int, where 0x80 shifted
    // by 24 would not fit.
    v = static_cast<std::uint32_t>(data_[pos_]) | static_cast<std::uint32_t>(data_[pos_ + 1]) << 8 |
        static_cast<std::uint32_t>(data_[pos_ + 2]) << 16 |
        static_cast<std::uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
  }
  bool Bytes(std::size_t n, std::span<const std::uint8_t>& out) {
    // Comparing with the bytes left, instead of adding n to pos_, keeps a huge length from the
    // file from wrapping the sum and passing the test.
    if (n > left()) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  // A length-prefixed GB18030 string, returned as UTF-8.
  bool String(std::string& out) {
    std::uint8_t b = 0;
    if (!U8(b)) return false;
    std::uint32_t length = b;
    // 0xFF announces a 16-bit length, and 0xFFFF in that field announces a 32-bit one. A string of
    // 300 bytes therefore starts with FF 2C 01.
    if (b == 0xFF) {
      std::uint16_t w = 0;
      if (!U16(w)) return false;
      length = w;
      if (w == 0xFFFF && !U32(length)) return false;
    }
    std::span<const std::uint8_t> bytes;
    if (!Bytes(length, bytes)) return false;
    out = GbkToUtf8(TextOf(bytes));
    return true;
  }
  bool Time(SmsTime& t) {
    return U16(t.year) && U16(t.month) && U16(t.dayOfWeek) && U16(t.day) && U16(t.hour) &&
           U16(t.minute) && U16(t.second) && U16(t.milliseconds);
  }

 private:
  // Does not wrap, because each read tests the bytes left before moving pos_, so pos_ stays at or
  // below the size.
  std::size_t left() const { return data_.size() - pos_; }
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

class Writer {
 public:
  void U8(std::uint8_t v) { out.push_back(v); }
  void U16(std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Bytes(std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
  // The prefix counts the converted GB18030 bytes, not the UTF-8 bytes passed in, so the
  // conversion has to come first.
  void String(std::string_view utf8) {
    std::string gbk = Utf8ToGbk(utf8);
    std::size_t n = gbk.size();
    // 254 is the longest length held in one byte, since 255 is the marker for a longer form. A
    // length of 65534 already takes the 32-bit form; Reader::String accepts it either way.
    if (n < 255) {
      U8(static_cast<std::uint8_t>(n));
    } else if (n < 65534) {
      U8(0xFF);
      U16(static_cast<std::uint16_t>(n));
    } else {
      U8(0xFF);
      U16(0xFFFF);
      U32(static_cast<std::uint32_t>(n));
    }
    out.insert(out.end(), gbk.begin(), gbk.end());
  }
  void Time(const SmsTime& t) {
    // Same field order as Reader::Time, with the day of the week between month and day; eight
    // values make 16 bytes.
    for (std::uint16_t v : {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second,
                            t.milliseconds}) {
      U16(v);
    }
  }
  std::vector<std::uint8_t> out;
};

bool ReadFieldsRecord(Reader& in, std::uint32_t source, std::uint32_t code, SmsMessage& msg) {
  std::string name, ignored, number, text, time;
  std::uint8_t reference = 0;
  // Only lists with source 0 store a name in each record; WriteSmsListFile tests the same
  // condition, and a mismatch would shift all later fields.
  if (source == 0 && !in.String(name)) return false;
  // The ignored string still has to be read to reach the number behind it; the writer puts an
  // empty string there.
  if (!in.String(ignored) || !in.String(number) || !in.String(text) || !in.String(time) ||
      !in.U8(reference)) {
    return false;
  }
  // FromFields does not check the status, so a record with code 7 or above is kept here with
  // status Unknown.
  msg.FromFields(SmsStatusFromFileCode(code), name, number, text, ParseClockText(time), reference);
  return true;
}

// Reads one PDU record; `keep` tells whether the message was accepted.
bool ReadPduRecord(Reader& in, std::uint32_t version, std::uint32_t code, SmsMessage& msg,
                   bool& keep) {
  std::uint32_t hasName = 0;
  std::string name;
  SmsTime fileTime;
  if (!in.U32(hasName)) return false;
  if (hasName != 0 && (!in.String(name) || !in.Time(fileTime))) return false;
  std::uint32_t length = 0;
  std::span<const std::uint8_t> pdu;
  // The record is consumed completely before it is judged, so a refused one still leaves the
  // reader at the start of the next.
  if (!in.U32(length) || !in.Bytes(length, pdu)) return false;
  // The old PDU version can also carry a name and time, but its bytes are read as a bare PDU.
  SmsLayout layout =
      version == kSmsListVersionPdu && hasName != 0 ? SmsLayout::SiemensFile : SmsLayout::Pdu;
  // A message file's record without its file name could not be written back as one (the name
  // is what marks it), so it is refused like any other record that cannot be kept.
  keep = code < 7 && (hasName == 0 || !name.empty()) && msg.FromBytes(pdu, SmsStatusFromFileCode(code), layout);
  if (keep && hasName != 0) {
    msg.name = std::move(name);
    msg.fileTime = fileTime;
  }
  return true;
}

}  // namespace

// Not an exact inverse of SmsStatusFromFileCode: both report statuses become 6, which reads back
// as StatusReport, and codes 0 and 1 are understood when reading but not produced here.
std::uint32_t SmsStatusToFileCode(int status) {
  switch (status) {
    case SmsStatus::Unread: return 2;
    case SmsStatus::Unsent: return 4;
    case SmsStatus::Read: return 3;
    case SmsStatus::Sent: return 5;
    case SmsStatus::StatusReport:
    case SmsStatus::UnreadStatusReport: return 6;
    default: return 7;
  }
}

int SmsStatusFromFileCode(std::uint32_t code) {
  switch (code) {
    case 0: return SmsStatus::Read;
    case 1: return SmsStatus::Sent;
    case 2: return SmsStatus::Unread;
    case 3: return SmsStatus::Read;
    case 4: return SmsStatus::Unsent;
    case 5: return SmsStatus::Sent;
    case 6: return SmsStatus::StatusReport;
    default: return SmsStatus::Unknown;
  }
}

bool IsSmsListFile(std::span<const std::uint8_t> data) {
  // The size test comes first so that memcmp does not read past shorter data.
  return data.size() >= 4 && std::memcmp(data.data(), kSignature, 4) == 0;
}

bool ReadSmsListFile(std::span<const std::uint8_t> data, SmsListFile& out) {
  // Clears results of an earlier read. If a later step fails, the header fields read so far remain
  // in out, while the messages are empty.
  out = SmsListFile{};
  if (!IsSmsListFile(data)) return false;
  Reader in(data.subspan(4));
  if (!in.U32(out.version) || !in.U32(out.source) || !in.U32(out.count)) return false;
  if (out.version != kSmsListVersionFields && out.version != kSmsListVersionPduOld &&
      out.version != kSmsListVersionPdu) {
    return false;
  }
  // No reservation from the count: every record consumes bytes, so a false
  // count ends in a clean failure at the end of the data.
  for (std::uint32_t i = 0; i < out.count; ++i) {
    std::uint32_t code = 0;
    SmsMessage msg;
    bool keep = true;
    bool ok = in.U32(code) && (out.version == kSmsListVersionFields
                                   ? ReadFieldsRecord(in, out.source, code, msg)
                                   : ReadPduRecord(in, out.version, code, msg, keep));
    if (!ok) {
      out.messages.clear();
      return false;
    }
    if (keep) {
      // The index counts refused records too: if the second of three is refused, the kept messages
      // get 1 and 3, and out.count stays 3.
      msg.index = static_cast<int>(i + 1);
      out.messages.push_back(std::move(msg));
    }
  }
  return true;
}

std::vector<std::uint8_t> WriteSmsListFile(std::span<const SmsMessage> messages,
                                           std::uint32_t source) {
  Writer w;
  w.Bytes(BytesOf(std::string_view(kSignature, 4)));
  // The first message decides for all records, and an empty list gets the fields version.
  std::uint32_t version =
      !messages.empty() && !messages.front().pdu.empty() ? kSmsListVersionPdu : kSmsListVersionFields;
  w.U32(version);
  w.U32(source);
  w.U32(static_cast<std::uint32_t>(messages.size()));
  for (const SmsMessage& msg : messages) {
    w.U32(SmsStatusToFileCode(msg.status));
    if (version == kSmsListVersionFields) {
      if (source == 0) w.String(msg.name);
      w.String("");
      w.String(msg.number);
      // Several parts are merged into one text, so such a message reads back with a single part.
      w.String(msg.JoinedText());
      w.String(FormatDateTime(msg.time));
      w.U8(msg.reference);
    } else {
      // A name marks the record's bytes as a message file's content; bytes read as a bare PDU
      // under a name (a version 2 file) go without it, or they would reopen as another message.
      bool hasName = !msg.name.empty() && msg.layout == SmsLayout::SiemensFile;
      w.U32(hasName ? 1 : 0);
      if (hasName) {
        w.String(msg.name);
        w.Time(msg.fileTime);
      }
      w.U32(static_cast<std::uint32_t>(msg.pdu.size()));
      w.Bytes(msg.pdu);
    }
  }
  // The explicit move is needed because out is a member of w; a plain return would copy the bytes.
  return std::move(w.out);
}

}  // namespace phonaria
