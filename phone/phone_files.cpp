// PhoneLink: the OBEX file operations, on the OBEX session.
#include "phone/phone_link.h"

namespace phonaria {
namespace {

constexpr std::size_t kEntryFileBytes = 1024;

}  // namespace

bool PhoneLink::SetPath(const std::optional<std::u16string>& name, bool create) {
  return obex_.SetPath(name, create);
}

bool PhoneLink::ChangeFolder(std::string_view path, bool create) {
  // EnterBfbMode's own result is dropped and the flag tested instead: it sets bfb_mode_ only after
  // obex_.Connect has succeeded, so past this pair of lines a session has been connected for the
  // request to run on. A link already in BFB mode skips the switch.
  if (!bfb_mode_) EnterBfbMode();
  if (!bfb_mode_) return false;
  return obex_.ChangeFolder(path, create);
}

bool PhoneLink::EnterFolder(std::string_view name) {
  if (!bfb_mode_) EnterBfbMode();
  if (!bfb_mode_) return false;
  return obex_.EnterFolder(name, false);
}

// Outside BFB mode the && stops before obex_, giving false with no exchange; EnterFolder would try
// to switch modes first.
bool PhoneLink::LeaveFolder() { return bfb_mode_ && obex_.LeaveFolder(); }

std::optional<FolderEntryList> PhoneLink::ListFolder(std::string_view filter, bool folders) {
  // Neither checks nor switches the mode. It relies on an earlier call such as ChangeFolder for
  // that, and lists whichever folder that call left current.
  return obex_.ListFolder(filter, folders);
}

std::optional<std::vector<std::uint8_t>> PhoneLink::GetFile(std::string_view name,
                                                            std::size_t capacity) {
  return obex_.GetFile(name, capacity);
}

std::optional<std::string> PhoneLink::ReadContactFile(std::string_view file_name) {
  return obex_.GetFileStart(file_name, kEntryFileBytes);
}

std::optional<std::string> PhoneLink::ReadCalendarFile(std::string_view file_name) {
  return obex_.GetFileStart(file_name, kEntryFileBytes);
}

bool PhoneLink::PutFile(std::string_view name, std::span<const std::uint8_t> data,
                        const TransferProgress& progress) {
  return obex_.PutFile(name, data, progress);
}

bool PhoneLink::DeleteFile(std::string_view name) { return obex_.DeleteFile(name); }

bool PhoneLink::RenameFile(std::string_view old_path, std::string_view new_path) {
  return obex_.RenameFile(old_path, new_path);
}

std::optional<MemoryInfo> PhoneLink::ReadMemoryInfo() {
  if (!bfb_mode_) EnterBfbMode();
  // nullopt therefore covers a failed mode switch as well as a failed query.
  if (!bfb_mode_) return std::nullopt;
  return obex_.ReadMemoryInfo();
}

bool PhoneLink::FormatMemory() { return obex_.FormatMemory(); }

}  // namespace phonaria
