/*
 * Builds the OBEX requests of the phone link as byte vectors and takes apart the answers to GET
 * requests and memory queries. A builder starts a packet from its op code, appends fixed fields
 * and then headers, and returns a copy of the bytes. Each append also rewrites the 16-bit total
 * length, so that length is right after any step, but the order of the appends is the order on the
 * wire. ObexName turns a name into the units that the Name header writes high byte first.
 */
#include "phone/obex_packet.h"

#include <algorithm>

#include "formats/byte_view.h"

namespace phonaria {

ObexPacket& ObexPacket::AppendBytes(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  FixLength();
  return *this;
}

ObexPacket& ObexPacket::AppendHeader(std::uint8_t id, std::span<const std::uint8_t> value) {
  // The length counts the id and its own two bytes: a 16-byte value gives 19, sent as 00 13. The
  // value can have at most 65532 bytes for the sum to fit 16 bits.
  const std::size_t length = value.size() + 3;
  bytes_.push_back(id);
  bytes_.push_back(static_cast<std::uint8_t>(length >> 8));
  bytes_.push_back(static_cast<std::uint8_t>(length));
  bytes_.insert(bytes_.end(), value.begin(), value.end());
  FixLength();
  return *this;
}

ObexPacket& ObexPacket::AppendName(const std::optional<std::u16string>& name) {
  std::vector<std::uint8_t> value;
  // No name leaves the header at 01 00 03, the form the session sends to go to the root. An empty
  // string still gets its zero unit: 01 00 05 00 00.
  if (name) {
    for (char16_t unit : *name) {
      value.push_back(static_cast<std::uint8_t>(unit >> 8));
      value.push_back(static_cast<std::uint8_t>(unit));
    }
    value.push_back(0);
    value.push_back(0);
  }
  return AppendHeader(kHeaderName, value);
}

// This header has no length field, only the id and four value bytes, so it cannot go through
// AppendHeader: 300 is sent as C3 00 00 01 2C.
ObexPacket& ObexPacket::AppendLength(std::uint32_t size) {
  const std::uint8_t header[] = {kHeaderLength, static_cast<std::uint8_t>(size >> 24),
                                 static_cast<std::uint8_t>(size >> 16),
                                 static_cast<std::uint8_t>(size >> 8),
                                 static_cast<std::uint8_t>(size)};
  return AppendBytes(header);
}

void ObexPacket::FixLength() {
  bytes_[1] = static_cast<std::uint8_t>(bytes_.size() >> 8);
  bytes_[2] = static_cast<std::uint8_t>(bytes_.size());
}

std::vector<std::uint8_t> BuildObexConnect() {
  static constexpr std::uint8_t kTarget[16] = {0x6B, 0x01, 0xCB, 0x31, 0x41, 0x06, 0x11, 0xD4,
                                               0x9A, 0x77, 0x00, 0x50, 0xDA, 0x3F, 0x47, 0x1F};
  static constexpr std::uint8_t kFields[] = {kObexVersion, 0x00, kObexMaxPacket >> 8,
                                             kObexMaxPacket & 0xFF};
  ObexPacket packet(kObexConnect);
  packet.AppendBytes(kFields).AppendHeader(kHeaderTarget, kTarget);
  return packet.bytes();
}

std::vector<std::uint8_t> BuildObexDisconnect() { return ObexPacket(kObexDisconnect).bytes(); }

std::vector<std::uint8_t> BuildObexSetPath(const std::optional<std::u16string>& name, bool create) {
  const std::uint8_t fields[] = {create ? kSetPathCreate : kSetPathNoCreate, 0x00};
  ObexPacket packet(kObexSetPath);
  packet.AppendBytes(fields).AppendName(name);
  return packet.bytes();
}

std::vector<std::uint8_t> BuildObexSetPathParent() {
  const std::uint8_t fields[] = {kSetPathParent | kSetPathNoCreate, 0x00};
  ObexPacket packet(kObexSetPath);
  packet.AppendBytes(fields);
  return packet.bytes();
}

std::vector<std::uint8_t> BuildObexListingRequest() {
  static constexpr char kType[] = "x-obex/folder-listing";  // sent with its zero byte
  ObexPacket packet(kObexGetFinal);
  packet.AppendHeader(kHeaderType, BytesOf(std::string_view(kType, sizeof kType)));
  return packet.bytes();
}

std::vector<std::uint8_t> BuildObexGetName(const std::u16string& name) {
  ObexPacket packet(kObexGetFinal);
  packet.AppendName(name);
  return packet.bytes();
}

std::vector<std::uint8_t> BuildObexBareGet() { return ObexPacket(kObexGetFinal).bytes(); }

// A final PUT with a name and no body header is what OBEX takes as a delete; PutFile adds a body
// header even for an empty file, which keeps the two apart.
std::vector<std::uint8_t> BuildObexDelete(const std::u16string& name) {
  ObexPacket packet(kObexPutFinal);
  packet.AppendName(name);
  return packet.bytes();
}

namespace {

// A "/"-separated path in UTF-16 big-endian, each component as its wire name.
std::optional<std::vector<std::uint8_t>> RenamePathBytes(std::string_view path) {
  std::vector<std::uint8_t> out;
  auto put = [&](char16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
    out.push_back(static_cast<std::uint8_t>(unit));
  };
  std::size_t pos = 0;
  // The bound includes path.size() so that a path ending in "/" gets one last, empty component and
  // then leaves through the break. Empty components write nothing, but their slashes stay: "/a"
  // gives 00 2F 00 61.
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string_view component =
        path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (!component.empty()) {
      // Converting each component by itself puts the U+001F marker only in front of those with
      // non-ASCII bytes, not before the whole path.
      auto name = ObexName(component);
      if (!name) return std::nullopt;
      for (char16_t unit : *name) put(unit);
    }
    if (slash == std::string_view::npos) break;
    put(u'/');
    pos = slash + 1;
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> BuildObexRename(std::string_view old_path,
                                                         std::string_view new_path) {
  auto old_bytes = RenamePathBytes(old_path);
  auto new_bytes = RenamePathBytes(new_path);
  // Each length field is one byte: a longer path cannot be expressed.
  if (!old_bytes || !new_bytes || old_bytes->size() > 255 || new_bytes->size() > 255)
    return std::nullopt;
  // One header carries three parameters, each as tag, one-byte length and value. A path takes two
  // bytes per unit, so 127 units are the most that fit.
  std::vector<std::uint8_t> params = {kParamCommand, 4, 'm', 'o', 'v', 'e'};
  params.push_back(kParamMoveFrom);
  params.push_back(static_cast<std::uint8_t>(old_bytes->size()));
  params.insert(params.end(), old_bytes->begin(), old_bytes->end());
  params.push_back(kParamMoveTo);
  params.push_back(static_cast<std::uint8_t>(new_bytes->size()));
  params.insert(params.end(), new_bytes->begin(), new_bytes->end());
  ObexPacket packet(kObexPutFinal);
  packet.AppendHeader(kHeaderAppParams, params);
  return packet.bytes();
}

std::vector<std::uint8_t> BuildObexMemoryQuery(std::uint8_t which) {
  const std::uint8_t params[] = {kParamMemory, 0x01, which};
  ObexPacket packet(kObexGetFinal);
  packet.AppendHeader(kHeaderAppParams, params);
  return packet.bytes();
}

std::vector<std::uint8_t> BuildObexFormat() {
  const std::uint8_t params[] = {kParamFormat, 0x00};
  ObexPacket packet(kObexPutFinal);
  packet.AppendHeader(kHeaderAppParams, params);
  return packet.bytes();
}

std::optional<std::u16string> ObexName(std::string_view name) {
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::u16string units;
  if (!ascii) units.push_back(u'\x1F');
  for (char c : name) units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  // The zero unit is added later by AppendName, so 259 units are left here, the marker among them.
  if (units.size() > 259) return std::nullopt;
  return units;
}

std::optional<ObexGetAnswer> WalkObexGetAnswer(std::span<const std::uint8_t> answer) {
  if (answer.size() < 3) return std::nullopt;
  // The body is a view into the answer's bytes, so the caller has to keep them until it has copied
  // the body.
  ObexGetAnswer result;
  result.code = answer[0];
  const std::size_t length_field = (static_cast<std::size_t>(answer[1]) << 8) | answer[2];
  result.consistent = length_field == answer.size();
  std::size_t pos = 3;
  while (result.consistent && pos < answer.size() && !result.has_body) {
    const std::size_t left = answer.size() - pos;
    const std::uint8_t id = answer[pos];
    if ((id == kHeaderBody || id == kHeaderEndOfBody) && left >= 3) {
      std::size_t header_length = (static_cast<std::size_t>(answer[pos + 1]) << 8) | answer[pos + 2];
      // A header length below 3 gives an empty body, and one that runs past the answer is cut: 10
      // declared with 8 bytes left yields 5 bytes.
      std::size_t n = std::min(header_length < 3 ? 0 : header_length - 3, left - 3);
      result.body = answer.subspan(pos + 3, n);
      result.has_body = true;
    } else if (id == kHeaderLength && left >= 5) {
      pos += 5;
    } else {
      result.consistent = false;
    }
  }
  return result;
}

// Bytes 0 to 5 are the code, packet length, header id and header length, which are not checked
// here. Value bytes 00 01 00 00 give 65536; widening before the shift keeps a value with the top
// bit set positive.
std::optional<long long> ParseObexMemoryAnswer(std::span<const std::uint8_t> answer) {
  if (answer.size() < 12 || answer[6] != kParamMemory || answer[7] != kMemoryValueBytes)
    return std::nullopt;
  return (static_cast<long long>(answer[8]) << 24) | (static_cast<long long>(answer[9]) << 16) |
         (static_cast<long long>(answer[10]) << 8) | answer[11];
}

}  // namespace phonaria
