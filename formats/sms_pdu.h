// Short messages in GSM PDU form: the decoded message record the SMS list
// shows, SMS-SUBMIT encoding for sending, and the GSM 7-bit text helpers.
// Texts are UTF-8; septet strings (the output of TextToGsm) are one byte per
// septet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/date_time.h"

namespace phonaria {

// Message status values (SmsMessage::status).
namespace SmsStatus {
inline constexpr int Unknown = 0;
inline constexpr int Unread = 1;
inline constexpr int Unsent = 2;
inline constexpr int Read = 3;
inline constexpr int Sent = 4;
inline constexpr int StatusReport = 5;
inline constexpr int UnreadStatusReport = 6;
}  // namespace SmsStatus

// Display name of a status: "未知", "未读", "未发", "已读", "已发", "状态".
// Values outside the table give "未知".
std::string SmsStatusName(int status);

// How SmsMessage::FromBytes reads its input.
enum class SmsLayout {
  Pdu,          // a PDU beginning with its service-centre address field
  SiemensFile,  // the content of a phone message file (.smi / .smo)
};

// One piece of message text with the position of its user-data header.
struct SmsPart {
  unsigned headerLength = 0;  // UDHL; 0 without header
  unsigned headerOffset = 0;  // index into SmsMessage::pdu of the first element; 0 without header
  std::string text;

  bool operator==(const SmsPart&) const = default;
};

// One information element of a part's user-data header.
struct UdhElement {
  unsigned id = 0;
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;

  bool operator==(const UdhElement&) const = default;
};

// Marker texts for content that cannot be shown.
inline constexpr std::string_view kSmsInvalidText = "[信息无效]";
inline constexpr std::string_view kSmsUnknownFormatText = "[未知格式]";

struct SmsMessage {
  int status = SmsStatus::Unknown;
  int index = 0;                   // phone storage index, or 1-based read position
  std::vector<std::uint8_t> pdu;   // the bytes decoded, kept for saving; empty when built from fields
  SmsLayout layout = SmsLayout::Pdu;  // how `pdu` is laid out
  std::uint8_t reference = 0;      // TP-MR of a SUBMIT or STATUS-REPORT; 0 = none
  std::string number;              // originator / destination address as text
  SmsTime time;                    // service-centre time stamp (two-digit year); zero when none
  std::vector<SmsPart> parts;
  std::string name;                // source file name; empty for messages read from the phone
  SmsTime fileTime;                // local creation time of that file; zero without file

  std::size_t pduLength() const { return pdu.size(); }

  // Reads hexadecimal digit pairs from the start of `hex` and decodes them as a
  // PDU. Fails (returns false, message unchanged) when the status is outside
  // 1..6 or no pair can be read. Undecodable PDUs still succeed, with the part
  // kSmsInvalidText. A status report given as Unread becomes UnreadStatusReport.
  bool FromHex(std::string_view hex, int status, int index);

  // Copies `data` into pdu, keeps `layout` and decodes the bytes with it. Fails when fewer than
  // 3 bytes are given or the status is outside 1..6; otherwise true, with a
  // marker part when the content cannot be decoded.
  bool FromBytes(std::span<const std::uint8_t> data, int status, SmsLayout layout);

  // A message without PDU: one part without header holding `text`. Always true.
  bool FromFields(int status, std::string_view name, std::string_view number,
                  std::string_view text, const SmsTime& time, std::uint8_t reference);

  // Texts of all parts in order, nothing between them.
  std::string JoinedText() const;

  // Information elements of a part's header; empty for a bad index or no header.
  std::vector<UdhElement> ListUdhElements(std::size_t partIndex) const;
};

// Builds an SMS-SUBMIT PDU (service-centre length octet 0x00 first).
// `text` is a septet string from TextToGsm when `sevenBit` is set, else UTF-8
// sent as UCS-2. `validityIndex` 0..4 = 1 hour, 12 hours, 1 day, 1 week,
// maximum (anything else 1 day). The phone is given the length minus 1.
// Returns an empty array when the number holds characters other than digits,
// '*' and '#' after an optional "+" or "00", has more than 20 digits, or the
// text does not fit one message (160 septets / 70 UTF-16 units).
std::vector<std::uint8_t> EncodeSmsSubmit(std::string_view number, std::string_view text,
                                          bool requestReport, int validityIndex, bool sevenBit,
                                          bool flash);

// Cuts a text into the pieces sent as separate messages. When IsSevenBitText
// holds the pieces are septet strings (TextToGsm applied) of at most 160
// septets, never cutting an escape pair; otherwise UTF-8 pieces of at most 70
// UTF-16 units, never cutting a character. An empty text gives one empty piece.
// Each piece is then encoded with EncodeSmsSubmit(..., IsSevenBitText(text), ...)
// where `text` is the whole text given here.
std::vector<std::string> SplitForSending(std::string_view text);

// True when the text can travel in the GSM 7-bit alphabet: only ASCII, and
// none of the characters that the alphabet lacks or places elsewhere without
// conversion (control characters other than LF and CR, '[', ']', '{', '}',
// '|', '`', DEL).
bool IsSevenBitText(std::string_view text);

// "$" -> 0x02, "_" -> 0x11, "^" -> ESC 0x14, "\" -> ESC 0x2F, "~" -> ESC 0x3D;
// every other byte unchanged ("@" becomes septet 0 only when packed).
std::string TextToGsm(std::string_view text);

// The reverse of TextToGsm over `septets`, plus 0x00 -> "@". An escape before
// any other septet is kept together with that septet.
std::string GsmToText(std::span<const std::uint8_t> septets);

// The first `count` septets packed in `bytes`, one per output byte. Septets
// that lie beyond the data are not produced.
std::vector<std::uint8_t> UnpackSeptets(std::span<const std::uint8_t> bytes, std::size_t count);

// Semi-octet digits, low nibble first; stops at the first nibble above 9.
std::string DecodeSemiOctets(std::span<const std::uint8_t> bytes);

}  // namespace phonaria
