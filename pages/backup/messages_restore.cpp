/*
 * Adds the messages of an archive's SIM and phone list files to the phone's own message storage.
 * Plan and Run each load the archive afresh through LoadArchive; the plan carries only a text and
 * a size per message, so Run compares the texts position by position and stores nothing when they
 * differ. Both select phone storage before they ask for free places or store a message. A refused
 * message is noted with its reason and the next one follows, whereas a cancel or a lost link ends
 * the run at once.
 */
#include "pages/backup/messages_restore.h"

#include <optional>
#include <vector>

#include "app/util/files.h"
#include "formats/byte_view.h"
#include "formats/sms_list_file.h"
#include "pages/backup/messages_area.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// The largest list file read: far beyond any phone's storage.
constexpr std::size_t kMaxListFile = std::size_t{32} << 20;
// Where a restore puts every message: the phone's own storage.
constexpr std::string_view kPhoneStorage = "ME";

// The text is also what Run matches against the plan, so Plan and Run must both get it from
// Describe.
struct ArchivedMessage {
  std::string what;  // as the plan shows it
  SmsMessage message;
};

// When unreadable is set, messages may already hold the SIM's, so callers check unreadable before
// they use the list.
struct ArchivedMessages {
  bool listed = false;       // the manifest lists a list file of the area
  std::string unreadable;    // the archive path of a list file that could not be read
  std::vector<ArchivedMessage> messages;
};

std::string StatusWords(int status) {
  switch (status) {
    case SmsStatus::Unread: return "received, unread";
    case SmsStatus::Read: return "received, read";
    case SmsStatus::Unsent: return "unsent";
    case SmsStatus::Sent: return "sent";
    case SmsStatus::StatusReport: return "status report, read";
    case SmsStatus::UnreadStatusReport: return "status report, unread";
    default: return "status unknown";
  }
}

// Gives "SIM message 3 (sent, to 123)" for index 3, status Sent, number 123 and no time set. Sent
// and unsent messages say "to"; every other status, an unknown one included, says "from".
std::string Describe(std::string_view storage, const SmsMessage& m) {
  std::string what = std::string(storage) + " message " + std::to_string(m.index) + " (" + StatusWords(m.status);
  if (!m.number.empty())
    what += (m.status == SmsStatus::Sent || m.status == SmsStatus::Unsent ? ", to " : ", from ") + m.number;
  if (m.time.IsSet()) what += ", " + FormatDateTime(m.time);
  return what + ")";
}

// The messages of the archive's list files the manifest lists, SIM first.
ArchivedMessages LoadArchive(const RestoreSession& session) {
  ArchivedMessages archived;
  for (const auto& [path, storage] : {std::pair{kSimMessagesPath, "SIM"}, std::pair{kPhoneMessagesPath, "phone"}}) {
    const ArchiveEntry* entry = session.manifest.Find(path);
    if (!entry || entry->area != "messages") continue;
    archived.listed = true;
    const std::optional<std::string> content = ReadFileCapped(session.folder + path, kMaxListFile);
    SmsListFile file;
    if (!content || !ReadSmsListFile(BytesOf(*content), file)) {
      // One bad list file stops the loading: Plan then offers no items and Run stores nothing,
      // even if the SIM's file was read.
      archived.unreadable = path;
      return archived;
    }
    for (SmsMessage& message : file.messages) {
      // The text must be made before the message is moved from, as the move may empty its number.
      std::string what = Describe(storage, message);
      archived.messages.push_back({std::move(what), std::move(message)});
    }
  }
  return archived;
}

// Why the phone did not take a message it was given.
std::string RefusalReason(PhoneLink& link) {
  // Asked anew after each refusal; without an answer, or with places left, only the general reason
  // is given.
  const std::optional<StorageStatus> status = link.ReadSmsStorageStatus();
  if (status && status->used >= status->total) return "phone storage is full";
  return "the phone did not take the message";
}

}  // namespace

RestorePlan MessagesRestore::Plan(RestoreSession& session) {
  RestorePlan plan;
  ArchivedMessages archived = LoadArchive(session);
  if (!archived.listed) {
    plan.nothing_in_archive = true;
    return plan;
  }
  PhoneLink& link = session.link;
  if (!link.SelectSmsStorage(kPhoneStorage, true)) {
    // An open link means the phone itself refused the selection; a closed one tells nothing about
    // the model, so supported is left alone.
    if (link.IsOpen()) {
      plan.supported = false;
      plan.skipped_because = "this phone has no message storage of its own";
    } else {
      plan.note = "The phone did not answer.";
    }
    return plan;
  }
  if (!archived.unreadable.empty()) {
    plan.note = archived.unreadable + " could not be read.";
    return plan;
  }
  if (archived.messages.empty()) {
    plan.nothing_in_archive = true;
    return plan;
  }
  // Run relies on the items having the order and number of the loaded messages.
  for (const ArchivedMessage& m : archived.messages)
    plan.items.push_back({m.what, "", static_cast<long long>(m.message.pdu.size())});

  const std::optional<StorageStatus> status = link.ReadSmsStorageStatus();
  const long long count = static_cast<long long>(plan.items.size());
  if (status) {
    // Kept at zero should the phone report more used than total. With 97 of 100 places used and 5
    // messages, 3 are free and the note says the last 2 will not fit.
    const long long free = std::max(0, status->total - status->used);
    plan.note = "Phone storage has " + std::to_string(free) + " of " + std::to_string(status->total) +
                " places free for " + std::to_string(count) + " messages.";
    if (count > free)
      plan.note += " The last " + std::to_string(count - free) + " will not fit and will be refused.";
  } else {
    plan.note = "Phone storage did not say how many places it has free.";
  }
  plan.note += " Each message is added to phone storage; nothing on the phone is replaced. "
               "Messages that were on the SIM go into phone storage too.";
  return plan;
}

RestoreAreaResult MessagesRestore::Run(RestoreSession& session, const RestorePlan& plan) {
  RestoreAreaResult result;
  const ArchivedMessages archived = LoadArchive(session);
  // The plan was made from the same files; other messages now mean the archive changed.
  bool same = archived.unreadable.empty() && archived.messages.size() == plan.items.size();
  // The sizes were compared first, so the index is valid in both lists; the loop ends at the first
  // difference.
  for (std::size_t i = 0; same && i < plan.items.size(); ++i) same = archived.messages[i].what == plan.items[i].what;
  if (!same) {
    result.outcome = RestoreAreaOutcome::kArchiveUnreadable;
    return result;
  }
  PhoneLink& link = session.link;
  // An empty plan needs no storage and runs through to a complete result.
  if (!plan.items.empty() && !link.SelectSmsStorage(kPhoneStorage, true)) {
    if (!link.IsOpen()) {
      result.outcome = RestoreAreaOutcome::kLinkLost;
      return result;
    }
    for (const ArchivedMessage& m : archived.messages)
      result.refused.push_back(m.what + ": phone storage could not be chosen");
    result.outcome = RestoreAreaOutcome::kRefused;
    return result;
  }

  BackupStatus status;
  status.area = std::string(name());
  status.files_total = static_cast<int>(plan.items.size());
  for (const RestoreItem& item : plan.items) status.bytes_total += item.bytes;
  if (session.progress) session.progress->AreaStarted(status);
  for (const ArchivedMessage& m : archived.messages) {
    // Checked between messages, so a cancel does not cut off a store under way, and what was
    // stored before stays listed in written.
    if (session.Cancelled()) {
      result.outcome = RestoreAreaOutcome::kCancelled;
      return result;
    }
    status.current = m.what;
    if (session.progress) session.progress->Update(status);
    if (m.message.layout != SmsLayout::Pdu || m.message.pdu.size() < 3) {
      // A list file of the older kind keeps fields only: the phone takes nothing but PDUs.
      result.refused.push_back(m.what + ": kept without its PDU");
    } else if (link.StoreMessage(m.message.pdu, StoreMode::kWrite, m.message.status)) {
      result.written.push_back(m.what);
    } else if (!link.IsOpen()) {
      result.outcome = RestoreAreaOutcome::kLinkLost;
      return result;
    } else {
      result.refused.push_back(m.what + ": " + RefusalReason(link));
    }
    // Refused messages count as done too, so the file count reaches its total.
    ++status.files_done;
    status.bytes_done += static_cast<long long>(m.message.pdu.size());
    status.current.clear();
    if (session.progress) session.progress->Update(status);
  }
  if (session.progress) session.progress->AreaFinished(status);
  result.outcome = result.refused.empty() ? RestoreAreaOutcome::kComplete : RestoreAreaOutcome::kRefused;
  return result;
}

}  // namespace phonaria
