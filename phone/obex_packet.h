// OBEX packets as the phone link builds them, the walk over an answer's
// headers, and names on the wire: the OBEX codec under the OBEX session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

// ---- The OBEX bytes this link uses, all in one place ----

// Operation codes (the first byte of a request).
inline constexpr std::uint8_t kObexConnect = 0x80;
inline constexpr std::uint8_t kObexDisconnect = 0x81;
inline constexpr std::uint8_t kObexPut = 0x02;
inline constexpr std::uint8_t kObexPutFinal = 0x82;
inline constexpr std::uint8_t kObexGetFinal = 0x83;
inline constexpr std::uint8_t kObexSetPath = 0x85;

// Response codes (the first byte of an answer); any other code is a failure.
inline constexpr std::uint8_t kObexContinue = 0x90;
inline constexpr std::uint8_t kObexSuccess = 0xA0;

// Header ids.
inline constexpr std::uint8_t kHeaderName = 0x01;
inline constexpr std::uint8_t kHeaderType = 0x42;
inline constexpr std::uint8_t kHeaderTarget = 0x46;
inline constexpr std::uint8_t kHeaderBody = 0x48;
inline constexpr std::uint8_t kHeaderEndOfBody = 0x49;
inline constexpr std::uint8_t kHeaderAppParams = 0x4C;
inline constexpr std::uint8_t kHeaderLength = 0xC3;

// CONNECT fields: protocol version 1.0, no flags, the largest packet we take.
inline constexpr std::uint8_t kObexVersion = 0x10;
inline constexpr std::uint16_t kObexMaxPacket = 0x4006;

// SETPATH flags.
inline constexpr std::uint8_t kSetPathCreate = 0x00;
inline constexpr std::uint8_t kSetPathNoCreate = 0x02;
inline constexpr std::uint8_t kSetPathParent = 0x01;

// Application parameter tags of the phone's own requests, and the values of
// the memory query.
inline constexpr std::uint8_t kParamFormat = 0x31;
inline constexpr std::uint8_t kParamMemory = 0x32;
inline constexpr std::uint8_t kParamCommand = 0x34;  // its value is the command's name ("move")
inline constexpr std::uint8_t kParamMoveFrom = 0x35;
inline constexpr std::uint8_t kParamMoveTo = 0x36;
inline constexpr std::uint8_t kMemoryTotal = 1;
inline constexpr std::uint8_t kMemoryFree = 2;
// The value length of a memory answer (4 bytes, big-endian).
inline constexpr std::uint8_t kMemoryValueBytes = 4;

// A packet under construction: op code, 16-bit total length, headers.
class ObexPacket {
 public:
  explicit ObexPacket(std::uint8_t op) : bytes_{op, 0x00, 0x03} {}

  ObexPacket& AppendBytes(std::span<const std::uint8_t> bytes);
  // A header with a 16-bit length field: id, length (3 + value), value.
  ObexPacket& AppendHeader(std::uint8_t id, std::span<const std::uint8_t> value);
  // Name header of UTF-16 units plus the zero unit; nullopt gives the empty header.
  ObexPacket& AppendName(const std::optional<std::u16string>& name);
  ObexPacket& AppendLength(std::uint32_t size);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void FixLength();
  std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> BuildObexConnect();
std::vector<std::uint8_t> BuildObexDisconnect();
std::vector<std::uint8_t> BuildObexSetPath(const std::optional<std::u16string>& name, bool create);
// SETPATH to the parent of the current folder (no name).
std::vector<std::uint8_t> BuildObexSetPathParent();
std::vector<std::uint8_t> BuildObexListingRequest();
std::vector<std::uint8_t> BuildObexGetName(const std::u16string& name);
std::vector<std::uint8_t> BuildObexBareGet();
std::vector<std::uint8_t> BuildObexDelete(const std::u16string& name);
// nullopt when a path does not fit the one-byte length fields.
std::optional<std::vector<std::uint8_t>> BuildObexRename(std::string_view old_path,
                                                         std::string_view new_path);
std::vector<std::uint8_t> BuildObexMemoryQuery(std::uint8_t which);
std::vector<std::uint8_t> BuildObexFormat();

// How a file or folder name (UTF-8) is sent: 7-bit ASCII names widened, any
// other as U+001F and its UTF-8 bytes one per unit. nullopt when it does not
// fit the 260-unit name area (marker and terminator included).
std::optional<std::u16string> ObexName(std::string_view name);

// A GET answer's code and its first body, as the header walk finds them.
struct ObexGetAnswer {
  std::uint8_t code = 0;
  bool consistent = false;
  bool has_body = false;
  std::span<const std::uint8_t> body;
};
// nullopt for answers shorter than 3 bytes.
std::optional<ObexGetAnswer> WalkObexGetAnswer(std::span<const std::uint8_t> answer);

// Memory query answer: the value when bytes 6..7 are the memory tag and its length 4.
std::optional<long long> ParseObexMemoryAnswer(std::span<const std::uint8_t> answer);

}  // namespace phonaria
