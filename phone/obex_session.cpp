#include "phone/obex_session.h"

#include <algorithm>

#include "formats/byte_view.h"
#include "phone/folder_listing.h"
#include "phone/obex_packet.h"

namespace phonaria {
namespace {

constexpr int kDisconnectTimeoutMs = 200;
constexpr int kFormatTimeoutMs = 15000;
// A memory answer: code, length, the parameters header and one 6-byte parameter.
constexpr std::size_t kMemoryAnswerBytes = 12;

bool Succeeded(const std::optional<std::vector<std::uint8_t>>& answer) {
  return answer && !answer->empty() && (*answer)[0] == kObexSuccess;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ObexSession::Request(const std::vector<std::uint8_t>& packet,
                                                              int timeout_ms, int tries) {
  auto answer = bfb_.ExchangeObex(packet, timeout_ms, tries);
  // An empty answer packet is no answer.
  if (!answer || answer->empty()) return std::nullopt;
  return answer;
}

bool ObexSession::RequestOk(const std::vector<std::uint8_t>& packet, int timeout_ms) {
  auto answer = Request(packet, timeout_ms, kTries);
  return answer && answer->size() >= 3 && (*answer)[0] == kObexSuccess;
}

bool ObexSession::Connect() {
  auto answer = Request(BuildObexConnect());
  if (!Succeeded(answer)) return false;
  // Code, length, version, flags, then the phone's maximum packet length.
  if (answer->size() >= 7)
    peer_max_packet_ = std::max<std::size_t>(kLeastMaxPacket, std::size_t{(*answer)[5]} << 8 | (*answer)[6]);
  return true;
}

void ObexSession::Disconnect() { Request(BuildObexDisconnect(), kDisconnectTimeoutMs, 1); }

bool ObexSession::SetPath(const std::optional<std::u16string>& name, bool create) {
  return Succeeded(Request(BuildObexSetPath(name, create)));
}

bool ObexSession::ChangeFolder(std::string_view path, bool create) {
  if (!path.empty() && path[0] == '\\') {
    if (!SetPath(std::nullopt, false)) return false;
    path.remove_prefix(1);
  }
  while (!path.empty()) {
    std::size_t sep = path.find('\\');
    if (!EnterFolder(path.substr(0, sep), create)) return false;
    if (sep == std::string_view::npos) break;
    path.remove_prefix(sep + 1);
  }
  return true;
}

bool ObexSession::EnterFolder(std::string_view name, bool create) {
  auto wire_name = ObexName(name);
  return wire_name && SetPath(*wire_name, create);
}

bool ObexSession::LeaveFolder() { return Succeeded(Request(BuildObexSetPathParent())); }

bool ObexSession::GetObject(const std::vector<std::uint8_t>& request, PagedBuffer& out,
                            Overflow overflow) {
  auto answer = Request(request);
  if (!answer || answer->size() < 3) return false;
  bool full = false;
  for (;;) {
    auto walk = WalkObexGetAnswer(*answer);
    if (!walk || (walk->code != kObexContinue && walk->code != kObexSuccess)) return false;
    if (walk->has_body && !full && !out.Write(walk->body)) {
      full = true;
      if (overflow == Overflow::kDrop) return false;  // a file that does not fit is not delivered cut
      out.Write(walk->body.first(out.capacity() - out.size()));
    }
    if (walk->code == kObexSuccess) return walk->consistent;
    answer = Request(BuildObexBareGet());
    // The phone stopped answering in the middle of the object: what arrived is
    // not the whole object.
    if (!answer || answer->size() < 3) return false;
  }
}

std::optional<FolderEntryList> ObexSession::ListFolder(std::string_view filter, bool folders) {
  PagedBuffer buffer(PagedBuffer::kListingPages);
  // The listing is text up to its first zero byte; it needs room for one after it.
  const std::uint8_t zero = 0;
  if (!GetObject(BuildObexListingRequest(), buffer, Overflow::kDrop) || buffer.size() == 0 ||
      !buffer.Write(std::span(&zero, 1)))
    return std::nullopt;
  const std::string_view text = TextOf(std::span(buffer.data(), buffer.size()));
  return ParseFolderListing(text.substr(0, text.find('\0')), filter, folders);
}

std::optional<std::vector<std::uint8_t>> ObexSession::GetFile(std::string_view name,
                                                              std::size_t capacity) {
  auto wire_name = ObexName(name);
  if (!wire_name) return std::nullopt;
  PagedBuffer out = PagedBuffer::WithByteLimit(capacity);
  if (!GetObject(BuildObexGetName(*wire_name), out, Overflow::kDrop)) return std::nullopt;
  return out.Take();
}

std::optional<std::string> ObexSession::GetFileStart(std::string_view name, std::size_t limit) {
  auto wire_name = ObexName(name);
  if (!wire_name) return std::nullopt;
  PagedBuffer out = PagedBuffer::WithByteLimit(limit);
  if (!GetObject(BuildObexGetName(*wire_name), out, Overflow::kCut) || out.size() == 0)
    return std::nullopt;
  return std::string(TextOf(std::span(out.data(), out.size())));
}

bool ObexSession::PutFile(std::string_view name, std::span<const std::uint8_t> data,
                          const TransferProgress& progress) {
  auto wire_name = ObexName(name);
  if (!wire_name || data.size() > 0xFFFFFFFFu) return false;
  // Each packet carries the body that fits into the first, the fullest (opcode and length, Name,
  // Length and Body headers), within the largest packet both the phone and this program take:
  // every packet costs its headers, a data frame, the phone's answer and an acknowledgement on
  // the line, so fewer and larger packets carry the file faster.
  const std::size_t first_overhead = ObexPacket(kObexPut).AppendName(*wire_name).bytes().size() + 5 + 3;
  const std::size_t packet_max = std::min<std::size_t>(peer_max_packet_, kObexMaxPacket);
  if (packet_max <= first_overhead) return false;
  const std::size_t body_bytes = packet_max - first_overhead;
  if (!DeleteFile(name)) return false;
  const std::size_t count = std::max<std::size_t>(1, (data.size() + body_bytes - 1) / body_bytes);
  for (std::size_t i = 1; i <= count; ++i) {
    if (progress) progress(static_cast<int>(i), static_cast<int>(count));
    const std::size_t offset = (i - 1) * body_bytes;
    const auto body = data.subspan(offset, std::min(body_bytes, data.size() - offset));
    const bool last = i == count;
    ObexPacket packet(last ? kObexPutFinal : kObexPut);
    if (i == 1) packet.AppendName(*wire_name).AppendLength(static_cast<std::uint32_t>(data.size()));
    packet.AppendHeader(last ? kHeaderEndOfBody : kHeaderBody, body);
    auto answer = Request(packet.bytes());
    if (!answer || answer->size() < 3 || (*answer)[0] != (last ? kObexSuccess : kObexContinue))
      return false;
  }
  return true;
}

bool ObexSession::DeleteFile(std::string_view name) {
  auto wire_name = ObexName(name);
  return wire_name && RequestOk(BuildObexDelete(*wire_name));
}

bool ObexSession::RenameFile(std::string_view old_path, std::string_view new_path) {
  auto request = BuildObexRename(old_path, new_path);
  return request && RequestOk(*request);
}

std::optional<MemoryInfo> ObexSession::ReadMemoryInfo() {
  MemoryInfo info;
  for (std::uint8_t which : {kMemoryTotal, kMemoryFree}) {
    auto answer = Request(BuildObexMemoryQuery(which));
    if (!answer || answer->size() < kMemoryAnswerBytes || (*answer)[0] != kObexSuccess)
      return std::nullopt;
    (which == kMemoryTotal ? info.total : info.free) = ParseObexMemoryAnswer(*answer);
  }
  return info;
}

bool ObexSession::FormatMemory() { return RequestOk(BuildObexFormat(), kFormatTimeoutMs); }

}  // namespace phonaria
