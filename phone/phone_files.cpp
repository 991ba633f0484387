// PhoneLink: the OBEX file operations, on the OBEX session.
#include <algorithm>

#include "phone/phone_link.h"

namespace phonaria {
namespace {

constexpr std::size_t kEntryFileBytes = 1024;

}  // namespace

bool PhoneLink::SetPath(const std::optional<std::u16string>& name, bool create) {
  return obex_.SetPath(name, create);
}

bool PhoneLink::ChangeFolder(std::string_view path, bool create) {
  if (!bfb_mode_) EnterBfbMode();
  if (!bfb_mode_) return false;
  return obex_.ChangeFolder(path, create);
}

bool PhoneLink::ListFolder(FolderEntryList* list, std::string_view filter, bool folders) {
  std::optional<FolderEntryList> entries = obex_.ListFolder(filter, folders);
  if (!entries) return false;
  list->insert(list->end(), entries->begin(), entries->end());
  return true;
}

std::size_t PhoneLink::GetFile(std::string_view name, std::uint8_t* buffer, std::size_t capacity) {
  auto file = obex_.GetFile(name, capacity);
  if (!file) return 0;
  std::copy(file->begin(), file->end(), buffer);
  return file->size();
}

bool PhoneLink::GetFileInto(std::string_view name, PagedBuffer* out) {
  auto file = obex_.GetFile(name, out->capacity() - out->size());
  return file && out->Write(*file);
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

bool PhoneLink::ReadMemoryInfo(long long* total, long long* free) {
  if (!bfb_mode_) EnterBfbMode();
  if (!bfb_mode_) return false;
  *total = -1;
  *free = -1;
  std::optional<MemoryInfo> memory = obex_.ReadMemoryInfo();
  if (!memory) return false;
  *total = memory->total.value_or(-1);
  *free = memory->free.value_or(-1);
  return true;
}

bool PhoneLink::FormatMemory() { return obex_.FormatMemory(); }

}  // namespace phonaria
