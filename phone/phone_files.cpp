// PhoneLink: OBEX file access over BFB data frames.
#include <algorithm>
#include <cstring>

#include "phone/bfb_frame.h"
#include "phone/folder_listing.h"
#include "phone/obex_packet.h"
#include "phone/phone_link.h"

namespace phonaria {
namespace {

constexpr std::size_t kPutBodyBytes = 900;
constexpr std::size_t kEntryFileBytes = 1024;

}  // namespace

bool PhoneLink::SetPath(const std::optional<std::u16string>& name, bool create) {
  auto answer = ObexRequest(BuildObexSetPath(name, create), 5000, 5);
  return answer && !answer->empty() && (*answer)[0] == kObexSuccess;
}

bool PhoneLink::ChangeFolder(std::string_view path, bool create) {
  if (!bfb_mode_) EnterBfbMode();
  if (!bfb_mode_) return false;
  if (!path.empty() && path[0] == '\\') {
    if (!SetPath(std::nullopt, false)) return false;
    path.remove_prefix(1);
  }
  while (!path.empty()) {
    std::size_t sep = path.find('\\');
    std::string_view component = path.substr(0, sep);
    auto name = ObexName(component);
    if (!name || !SetPath(*name, create)) return false;
    if (sep == std::string_view::npos) break;
    path.remove_prefix(sep + 1);
  }
  return true;
}

bool PhoneLink::GetObject(const std::vector<std::uint8_t>& request, PagedBuffer* out,
                          Overflow overflow) {
  auto answer = ObexRequest(request, 5000, 5);
  if (!answer || answer->size() < 3) return false;
  bool full = false;
  for (;;) {
    auto walk = WalkObexGetAnswer(*answer);
    if (!walk || (walk->code != kObexContinue && walk->code != kObexSuccess)) return false;
    if (walk->has_body && !full && !out->Write(walk->body)) {
      full = true;
      if (overflow == Overflow::kDrop) return false;  // a file that does not fit is not delivered cut
      out->Write(walk->body.first(out->capacity() - out->size()));
    }
    if (walk->code == kObexSuccess) return walk->consistent;
    answer = ObexRequest(BuildObexBareGet(), 5000, 5);
    // The phone stopped answering in the middle of the object: what arrived is
    // not the whole object.
    if (!answer || answer->size() < 3) return false;
  }
}

bool PhoneLink::ListFolder(FolderEntryList* list, std::string_view filter, bool folders) {
  PagedBuffer buffer(PagedBuffer::kListingPages);
  const std::uint8_t zero = 0;
  if (!GetObject(BuildObexListingRequest(), &buffer, Overflow::kDrop) || buffer.size() == 0 ||
      !buffer.Write(std::span(&zero, 1)))
    return false;
  const char* text = reinterpret_cast<const char*>(buffer.data());
  ParseFolderListing(std::string_view(text, std::strlen(text)), filter, folders, list);
  return true;
}

std::size_t PhoneLink::GetFile(std::string_view name, std::uint8_t* buffer, std::size_t capacity) {
  PagedBuffer out = PagedBuffer::WithByteLimit(capacity);
  if (!GetFileInto(name, &out)) return 0;
  std::copy(out.bytes().begin(), out.bytes().end(), buffer);
  return out.size();
}

bool PhoneLink::GetFileInto(std::string_view name, PagedBuffer* out) {
  auto wire_name = ObexName(name);
  if (!wire_name) return false;
  return GetObject(BuildObexGetName(*wire_name), out, Overflow::kDrop);
}

std::optional<std::string> PhoneLink::ReadEntryFile(std::string_view file_name) {
  auto wire_name = ObexName(file_name);
  if (!wire_name) return std::nullopt;
  // Entry files are cut to their first 1024 bytes; the rest of the object is
  // still fetched so that the phone finishes the request.
  PagedBuffer out = PagedBuffer::WithByteLimit(kEntryFileBytes);
  if (!GetObject(BuildObexGetName(*wire_name), &out, Overflow::kCut) || out.size() == 0)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

std::optional<std::string> PhoneLink::ReadContactFile(std::string_view file_name) {
  return ReadEntryFile(file_name);
}

std::optional<std::string> PhoneLink::ReadCalendarFile(std::string_view file_name) {
  return ReadEntryFile(file_name);
}

bool PhoneLink::PutFile(std::string_view name, std::span<const std::uint8_t> data,
                        const TransferProgress& progress) {
  auto wire_name = ObexName(name);
  if (!wire_name || data.size() > 0xFFFFFFFFu) return false;
  if (!DeleteFile(name)) return false;
  const std::size_t count = std::max<std::size_t>(1, (data.size() + kPutBodyBytes - 1) / kPutBodyBytes);
  for (std::size_t i = 1; i <= count; ++i) {
    if (progress) progress(static_cast<int>(i), static_cast<int>(count));
    const std::size_t offset = (i - 1) * kPutBodyBytes;
    const auto body = data.subspan(offset, std::min(kPutBodyBytes, data.size() - offset));
    const bool last = i == count;
    ObexPacket packet(last ? kObexPutFinal : kObexPut);
    if (i == 1) packet.AppendName(*wire_name).AppendLength(static_cast<std::uint32_t>(data.size()));
    packet.AppendHeader(last ? kHeaderEndOfBody : kHeaderBody, body);
    auto answer = ObexRequest(packet.bytes(), 5000, 5);
    if (!answer || answer->size() < 3 || (*answer)[0] != (last ? kObexSuccess : kObexContinue))
      return false;
  }
  return true;
}

bool PhoneLink::DeleteFile(std::string_view name) {
  auto wire_name = ObexName(name);
  return wire_name && ObexRequestOk(BuildObexDelete(*wire_name), 5000);
}

bool PhoneLink::RenameFile(std::string_view old_path, std::string_view new_path) {
  auto request = BuildObexRename(old_path, new_path);
  return request && ObexRequestOk(*request, 5000);
}

bool PhoneLink::ReadMemoryInfo(long long* total, long long* free) {
  if (!bfb_mode_) EnterBfbMode();
  if (!bfb_mode_) return false;
  *total = -1;
  *free = -1;
  for (std::uint8_t which : {1, 2}) {
    auto answer = ObexRequest(BuildObexMemoryQuery(which), 5000, 5);
    if (!answer || answer->size() < 12 || (*answer)[0] != kObexSuccess) return false;
    if (auto value = ParseObexMemoryAnswer(*answer)) (which == 1 ? *total : *free) = *value;
  }
  return true;
}

bool PhoneLink::FormatMemory() { return ObexRequestOk(BuildObexFormat(), 15000); }

}  // namespace phonaria
