/*
 * Does the phone exchanges behind the page: reading a list, deleting messages and counting unread
 * ones. Reads and deletes first select the storage or folder on the link, since the calls after
 * that name only an index or a file. Most steps report through the status bar, and results come
 * back as values; the list passed to a delete is not changed, so the caller has to remove what
 * went.
 */
#include "pages/sms/sms_tasks.h"

#include "app/ui.h"
#include "formats/siemens_message_file.h"
#include "phone/phone_link.h"
#include "phone/sms_storage.h"

namespace phonaria {

bool SelectListStorage(PhoneLink& link, bool phone_memory) {
  return link.SelectSmsStorage(phone_memory ? "ME" : "SM");
}

SmsList ReadStorage(PhoneLink& link, bool phone_memory) {
  SmsList list;
  // Set before the first exchange, so a list returned early still tells which storage it stands
  // for; a later delete selects by these two fields.
  list.use_phone_memory = phone_memory;
  list.source = SmsSource::kPhoneStorage;
  std::optional<StorageStatus> status;
  // The order matters: the storage is selected before its status is asked for, and `status` stays
  // empty if either step fails. That lets the branch below record the capacity of a storage that
  // answered but holds nothing.
  if (!SelectListStorage(link, phone_memory) || !(status = link.ReadSmsStorageStatus()) || status->used == 0 ||
      status->total == 0) {
    SetStatusText("没有短消息");
    if (status) list.phone_total = status->total;
    return list;
  }
  list.phone_total = status->total;
  SetStatusText("读取短消息(共" + std::to_string(status->used) + "/" + std::to_string(status->total) + "条)...");
  std::optional<std::vector<SmsMessage>> messages = ListStoredMessages(link);
  if (!messages) {
    SetStatusText("读取短消息失败");
    return list;
  }
  for (SmsMessage& message : *messages) list.Add(std::move(message));
  SetStatusText("共" + std::to_string(list.size()) + "/" + std::to_string(status->total) + "条短消息");
  list.caption = std::string("短消息: ") + (phone_memory ? "手机" : "SIM卡");
  return list;
}

SmsList ReadSmsFolder(PhoneLink& link) {
  SmsList list;
  list.source = SmsSource::kPhoneSmsFolder;
  std::optional<FolderEntryList> entries;
  if (!link.ChangeFolder(kPhoneSmsFolder, false) || !(entries = link.ListFolder(".sm", false))) {
    SetStatusText("打开手机SMS目录失败");
    return list;
  }
  const int n = static_cast<int>(entries->size());
  int i = 0;
  for (const FolderEntry& entry : *entries) {
    SetStatusText("读取短消息(第" + std::to_string(++i) + "/" + std::to_string(n) + "条)...");
    std::optional<std::vector<std::uint8_t>> content = link.GetFile(entry.name, kMaxSiemensMessageFileSize);
    // A file that cannot be fetched or parsed is skipped. The progress number still counts it,
    // while the index follows the list size and so runs without gaps.
    if (!content || content->empty()) continue;
    SmsMessage message;
    if (!message.FromBytes(*content, SmsStatus::Read, SmsLayout::SiemensFile)) continue;
    message.name = entry.name;
    message.index = static_cast<int>(list.size()) + 1;
    list.Add(std::move(message));
  }
  SetStatusText("共" + std::to_string(list.size()) + "条短消息");
  return list;
}

// An index not in the list returns false before any status text or exchange. A list from local
// files matches neither branch and ends as a failed delete.
bool DeleteOne(PhoneLink& link, const SmsList& list, int index) {
  const SmsMessage* message = list.Find(index);
  if (!message) return false;
  SetStatusText("删除短消息...");
  bool deleted = false;
  if (list.source == SmsSource::kPhoneStorage) {
    // The index has meaning only within the storage it was read from, so that storage is selected
    // again before the delete.
    deleted = SelectListStorage(link, list.use_phone_memory) && link.DeleteMessage(index);
  } else if (list.source == SmsSource::kPhoneSmsFolder) {
    deleted = link.ChangeFolder(kPhoneSmsFolder, false) && link.DeleteFile(message->name);
  }
  SetStatusText(deleted ? "删除短消息成功" : "删除短消息失败");
  return deleted;
}

// Gives back positions in messages(), not message indexes, in the form RemoveAt takes. A failed
// delete is left out and the loop goes on: if the second of three fails, the result is {0, 2}.
std::vector<std::size_t> DeleteEvery(PhoneLink& link, const SmsList& list) {
  std::vector<std::size_t> deleted;
  const bool storage = list.source == SmsSource::kPhoneStorage;
  if (storage ? !SelectListStorage(link, list.use_phone_memory) : !link.ChangeFolder(kPhoneSmsFolder, false))
    return deleted;
  const std::string total = std::to_string(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const SmsMessage& message = list.messages()[i];
    SetStatusText("删除短消息(" + std::to_string(i + 1) + "/" + total + ")...");
    if (storage ? link.DeleteMessage(message.index) : link.DeleteFile(message.name)) deleted.push_back(i);
  }
  return deleted;
}

// A null link and a failed count both give 0, so the caller cannot tell them from having no unread
// messages.
int CountUnread(PhoneLink* link) { return link ? link->CountUnreadMessages().value_or(0) : 0; }

}  // namespace phonaria
