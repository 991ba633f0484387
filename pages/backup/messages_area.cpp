#include "pages/backup/messages_area.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "app/util/files.h"
#include "formats/ascii_case.h"
#include "formats/byte_view.h"
#include "formats/number_key.h"
#include "formats/siemens_message_file.h"
#include "formats/sms_export.h"
#include "formats/sms_export_records.h"
#include "formats/sms_list_file.h"
#include "formats/vcard_numbers.h"
#include "pages/backup/area_files.h"
#include "pages/backup/archive_names.h"
#include "pages/sms/sms_list.h"
#include "phone/phone_link.h"
#include "phone/sms_storage.h"

namespace phonaria {

namespace {

// The messages of one storage; nullopt when it could not be selected or listed.
std::optional<std::vector<SmsMessage>> ReadStorageMessages(PhoneLink& link, std::string_view storage) {
  if (!link.SelectSmsStorage(storage)) return std::nullopt;
  // An empty storage is not listed, as the short-message page does not list it.
  if (const std::optional<StorageStatus> status = link.ReadSmsStorageStatus(); status && status->used == 0)
    return std::vector<SmsMessage>{};
  return ListStoredMessages(link);
}

// The message files of the phone's "\SMS" folder as the "files" area archived them, decoded
// as the short-message page decodes them when it reads that folder.
std::vector<SmsMessage> ArchivedFolderMessages(const BackupSession& session) {
  std::vector<SmsMessage> messages;
  for (const ArchiveEntry& entry : session.manifest.entries) {
    if (entry.area != "files" || !StartsWithNoCase(entry.phone_path, "\\SMS\\") ||
        entry.phone_path.find('\\', 5) != std::string::npos || !IsPlainRelativePath(entry.path) ||
        !(EndsWithNoCase(entry.phone_path, ".smi") || EndsWithNoCase(entry.phone_path, ".smo")))
      continue;
    const std::optional<std::string> content = ReadFileCapped(session.folder + entry.path, kMaxSiemensMessageFileSize);
    if (!content || content->empty()) continue;
    SmsMessage message;
    if (!message.FromBytes(BytesOf(*content), SmsStatus::Read, SmsLayout::SiemensFile)) continue;
    message.name = entry.phone_path.substr(5);
    messages.push_back(std::move(message));
  }
  return messages;
}

// Names by number from the archive's contacts export, matched as the program matches numbers
// everywhere (NumberKey); the first card holding a number names it.
std::unordered_map<std::string, std::string> ContactNames(const BackupSession& session) {
  std::unordered_map<std::string, std::string> names;
  const std::optional<std::string> text = ReadFileCapped(session.folder + kContactsVCardPath);
  if (!text) return names;
  for (const VCardNumbers& card : ReadVCardNumbers(*text))
    for (const std::string& number : card.numbers)
      if (!card.name.empty()) names.try_emplace(NumberKey(number), card.name);
  return names;
}

}  // namespace

AreaResult MessagesArea::Run(BackupSession& session) {
  AreaResult result;
  const std::string area(name());
  PhoneLink& link = session.link;
  BackupStatus status;
  status.area = area;
  status.files_total = 4;
  if (session.progress) session.progress->AreaStarted(status);

  auto put = [&](const std::string& path, std::span<const std::uint8_t> bytes) {
    switch (PutArchiveFile(session, area, path, bytes)) {
      case ArchiveFileWrite::kWritten:
        ++result.files_read;
        result.bytes_read += static_cast<long long>(bytes.size());
        break;
      case ArchiveFileWrite::kKept:
        ++result.files_kept;
        break;
      case ArchiveFileWrite::kFailed:
        return false;
    }
    ++status.files_done;
    status.current.clear();
    if (session.progress) session.progress->Update(status);
    return true;
  };

  std::vector<SmsMessage> every;
  for (const auto& [storage, path] : {std::pair{"SM", kSimMessagesPath}, std::pair{"ME", kPhoneMessagesPath}}) {
    if (session.Cancelled()) {
      result.outcome = AreaOutcome::kCancelled;
      return result;
    }
    status.current = storage;
    if (session.progress) session.progress->Update(status);
    std::optional<std::vector<SmsMessage>> messages = ReadStorageMessages(link, storage);
    if (!messages) {
      if (!link.IsOpen()) {
        result.outcome = AreaOutcome::kLinkLost;
        return result;
      }
      // A storage the phone will not list keeps what an earlier run archived of it.
      result.unreadable.push_back(storage);
      continue;
    }
    const std::vector<std::uint8_t> bytes =
        WriteSmsListFile(*messages, static_cast<std::uint32_t>(SmsSource::kPhoneStorage));
    if (!put(path, bytes)) {
      result.outcome = AreaOutcome::kWriteFailed;
      return result;
    }
    every.insert(every.end(), std::make_move_iterator(messages->begin()), std::make_move_iterator(messages->end()));
  }

  if (!result.unreadable.empty()) {
    // Exports of part of the messages would replace whole ones an earlier run wrote.
    result.outcome = AreaOutcome::kIncomplete;
    return result;
  }
  std::vector<SmsMessage> folder = ArchivedFolderMessages(session);
  every.insert(every.end(), std::make_move_iterator(folder.begin()), std::make_move_iterator(folder.end()));
  const std::unordered_map<std::string, std::string> names = ContactNames(session);
  const std::vector<SmsExportRecord> records =
      SmsExportRecords(every, [&names](std::string_view number) -> std::optional<std::string> {
        const auto found = names.find(LookupNumberKey(number));
        if (found == names.end()) return std::nullopt;
        return found->second;
      });
  for (const auto& [path, text] : {std::pair{kMessagesXmlPath, WriteSmsBackupXml(records)},
                                   std::pair{kMessagesCsvPath, WriteSmsCsv(records)}}) {
    if (!put(path, BytesOf(text))) {
      result.outcome = AreaOutcome::kWriteFailed;
      return result;
    }
  }
  if (session.progress) session.progress->AreaFinished(status);
  return result;
}

}  // namespace phonaria
