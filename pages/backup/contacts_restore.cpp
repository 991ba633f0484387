/*
 * Writes the archive's address book cards and phonebook entries back to the phone over
 * session.link. Both areas work in two passes: Plan reads the archive and the phone and describes
 * each item with what it would replace, then Run builds the same list anew from the manifest and
 * writes it. The two passes meet only in the item's text, which Run hands to Planned before it
 * touches the phone, so both must word it through the same helper. A refused item is noted and the
 * run goes on, while a cancel, a lost link or an unreadable archive ends the area with what was
 * written so far in the result.
 */
#include "pages/backup/contacts_restore.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/util/files.h"
#include "formats/byte_view.h"
#include "formats/csv_contacts.h"
#include "pages/backup/archive_names.h"
#include "pages/backup/contacts_area.h"
#include "pages/backup/restore_items.h"
#include "pages/contacts/phone_contacts.h"
#include "pages/list_sync/list_sync.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// The largest archive file of the area read back; the area's files are far smaller.
constexpr std::size_t kFileCapacity = 4 * 1024 * 1024;

// An archive file the manifest lists, read; nullopt when it is not listed, not plain or
// cannot be read.
std::optional<std::string> ListedFile(const RestoreSession& session, std::string_view path, bool* listed = nullptr) {
  // `listed` tells a file the archive never had from one it names but cannot give. It is set
  // before the area and path checks, so an entry that fails them counts as listed and unreadable,
  // not as absent.
  const ArchiveEntry* entry = session.manifest.Find(std::string(path));
  if (listed) *listed = entry != nullptr;
  if (!entry || entry->area != kContactsArea || !IsPlainRelativePath(entry->path)) return std::nullopt;
  return ReadFileCapped(session.folder + entry->path, kFileCapacity);
}

std::string NameOrPlaceholder(std::string name) { return name.empty() ? "(no name)" : name; }

// ---- Address book

// A card of the archive and where it goes.
struct ArchivedCard {
  std::string path;        // in the archive
  std::string phone_name;  // "<n>.vcf"
  std::optional<int> number;
};

// Sorted by number as a number, so 2 comes before 10. Cards without a number count as -1 and go
// first, and the stable sort leaves ties in manifest order.
std::vector<ArchivedCard> ArchivedCards(const RestoreSession& session) {
  std::vector<ArchivedCard> cards;
  for (const ArchiveEntry& entry : session.manifest.entries) {
    if (entry.area != kContactsArea || !entry.path.starts_with(kAddressBookFolder)) continue;
    ArchivedCard card;
    card.path = entry.path;
    // The name the phone listed it by, when it was read from the contact folder.
    const std::string folder = std::string(kContactFolder) + "\\";
    // A phone path of the contact folder followed by "\5.vcf" gives "5.vcf". A card with any other
    // phone path takes its name from the archive path instead.
    card.phone_name = entry.phone_path.starts_with(folder) ? entry.phone_path.substr(folder.size())
                                                           : entry.path.substr(kAddressBookFolder.size());
    card.number = LeadingNumber(card.phone_name);
    cards.push_back(std::move(card));
  }
  std::stable_sort(cards.begin(), cards.end(), [](const ArchivedCard& a, const ArchivedCard& b) {
    return a.number.value_or(-1) < b.number.value_or(-1);
  });
  return cards;
}

// How this phone holds its cards: files of the contact folder, or numbered objects.
enum class CardAccess { kNone, kFiles, kObjects };

// The contact folder is preferred, and numbered objects are asked for only when it cannot be
// entered. kNone also comes back when the link closed on the way, so a caller that must tell the
// two apart asks IsOpen afterwards.
CardAccess OpenCards(PhoneLink& link) {
  if (!link.ExtensionDisabled && link.ChangeFolder(kContactFolder, false)) return CardAccess::kFiles;
  if (link.IsOpen() && link.QueryObjectCount("vcf")) return CardAccess::kObjects;
  return CardAccess::kNone;
}

// The text is both what the user reads and the key that ties a card in Run to its item in the
// plan, for example "address book 5.vcf: Anna". Changing the wording in one pass alone would leave
// every card unplanned.
std::string CardWhat(const ArchivedCard& card, const std::optional<std::string>& text) {
  return "address book " + card.phone_name + ": " +
         (text ? NameOrPlaceholder(ContactRecord::Parse(*text, kContactAddressBook).name) : "(unreadable)");
}

// ---- Phonebooks

struct ArchivedEntry {
  int position = 0;
  ContactRecord record;
};

struct ArchivedStorage {
  std::string_view storage;  // "SM", "ME"
  std::string_view label;    // in the texts of the plan
  std::vector<ArchivedEntry> entries;
};

// Both storages' entries; nullopt when a listed file cannot be read or the positions do not
// match the rows.
std::optional<std::vector<ArchivedStorage>> ArchivedPhonebooks(const RestoreSession& session) {
  std::vector<ArchivedStorage> storages = {{"SM", "SIM", {}}, {"ME", "phone", {}}};
  bool positions_listed = false;
  const std::optional<std::string> positions = ListedFile(session, kPhonebookPositionsPath, &positions_listed);
  // A missing position list is allowed, an unreadable one is not: numbering the rows from 1
  // instead could put entries over others the phone holds.
  if (positions_listed && !positions) return std::nullopt;
  for (ArchivedStorage& storage : storages) {
    const bool sim = storage.storage == "SM";
    bool listed = false;
    const std::optional<std::string> csv = ListedFile(session, sim ? kSimPhonebookPath : kPhonePhonebookPath, &listed);
    // A storage without a CSV in the archive stays in the result with no entries, so callers
    // always get both storages.
    if (!listed) continue;
    if (!csv) return std::nullopt;
    std::vector<ContactRecord> records = ReadContactsCsv(*csv, kContactPhonebook, sim ? "SIM卡" : "手机").records;
    std::vector<int> at;
    if (positions) {
      at = PhonebookPositionsIn(*positions, storage.storage);
    } else {
      // Without the positions the rows go to the first positions in order.
      for (std::size_t i = 0; i < records.size(); ++i) at.push_back(static_cast<int>(i) + 1);
    }
    // Rows and positions are paired by index, so 3 rows with 2 positions cannot be matched. The
    // whole restore of both storages stops rather than shift entries to wrong places.
    if (at.size() != records.size()) return std::nullopt;
    for (std::size_t i = 0; i < records.size(); ++i) storage.entries.push_back({at[i], std::move(records[i])});
  }
  return storages;
}

std::string EntryText(std::string_view name, std::string_view number) {
  return NameOrPlaceholder(std::string(name)) + ", " + std::string(number);
}

// Gives texts such as "SIM 3: Anna, 123", or "SIM 3: Anna!, 123" when vip is 1. As with the cards,
// Run looks the entry up in the plan by this text.
std::string EntryWhat(const ArchivedStorage& storage, const ArchivedEntry& entry) {
  const std::string name = entry.record.vip == 1 ? entry.record.name + "!" : entry.record.name;
  return std::string(storage.label) + " " + std::to_string(entry.position) + ": " +
         EntryText(name, entry.record.homePhone);
}

}  // namespace

RestorePlan AddressBookRestore::Plan(RestoreSession& session) {
  RestorePlan plan;
  PhoneLink& link = session.link;
  const std::vector<ArchivedCard> cards = ArchivedCards(session);
  plan.nothing_in_archive = cards.empty();
  const CardAccess access = OpenCards(link);
  if (access == CardAccess::kNone) {
    plan.supported = false;
    plan.skipped_because = "this phone has no address book";
    return plan;
  }
  // In file access only names found in the listing are read from the phone. When the listing fails
  // the set stays empty and no item is marked as replacing a card.
  std::set<std::string> held;
  if (access == CardAccess::kFiles)
    if (std::optional<FolderEntryList> listed = ListPhoneCards(link))
      for (const FolderEntry& entry : *listed) held.insert(entry.name);
  for (const ArchivedCard& card : cards) {
    const std::optional<std::string> text = ReadFileCapped(session.folder + card.path, kFileCapacity);
    RestoreItem item;
    item.what = CardWhat(card, text);
    item.bytes = text ? static_cast<long long>(text->size()) : 0;
    std::optional<std::string> now;
    if (access == CardAccess::kFiles && held.count(card.phone_name)) {
      now = link.ReadContactFile(card.phone_name);
      // The card is there though it cannot be read; the empty text keeps `now` set, so the item
      // still says it replaces something.
      if (!now) now = "";
    } else if (access == CardAccess::kObjects && card.number) {
      // An object that reads as empty counts as a free number, and the item then names nothing to
      // replace.
      if (std::optional<std::vector<std::uint8_t>> bytes = link.ReadContactObject(*card.number); bytes && !bytes->empty())
        now = std::string(TextOf(*bytes));
    }
    if (now)
      item.replaces = card.phone_name + ": " + NameOrPlaceholder(CardRecord(*now, card.phone_name).name);
    plan.items.push_back(std::move(item));
  }
  return plan;
}

RestoreAreaResult AddressBookRestore::Run(RestoreSession& session, const RestorePlan& plan) {
  RestoreAreaResult result;
  PhoneLink& link = session.link;
  const CardAccess access = OpenCards(link);
  if (access == CardAccess::kNone) {
    // OpenCards gives the same answer for a phone without cards and for a closed link; the link's
    // state decides which outcome is told.
    result.outcome = link.IsOpen() ? RestoreAreaOutcome::kRefused : RestoreAreaOutcome::kLinkLost;
    for (const RestoreItem& item : plan.items) result.refused.push_back(item.what + ": this phone has no address book");
    return result;
  }
  ItemFigures figures(session, name(), plan);
  for (const ArchivedCard& card : ArchivedCards(session)) {
    if (session.Cancelled()) {
      result.outcome = RestoreAreaOutcome::kCancelled;
      return result;
    }
    const std::optional<std::string> text = ReadFileCapped(session.folder + card.path, kFileCapacity);
    const std::string what = CardWhat(card, text);
    // Asked before the text is checked, so an unreadable card outside the plan does not end the
    // run.
    if (!Planned(plan, what)) continue;
    if (!text) {
      result.outcome = RestoreAreaOutcome::kArchiveUnreadable;
      return result;
    }
    figures.Next(what, static_cast<long long>(text->size()));
    bool written = false;
    if (access == CardAccess::kFiles) {
      written = WritePhoneCard(link, card.phone_name, BytesOf(*text));
    } else if (!card.number) {
      result.refused.push_back(what + ": its file name gives no card number");
      continue;
    } else {
      written = link.WriteContactObject(*card.number, BytesOf(*text));
    }
    if (!written) {
      // A failed write means either a refusal, after which the next card is tried, or a closed
      // link, after which no further card could be written.
      if (!link.IsOpen()) {
        result.outcome = RestoreAreaOutcome::kLinkLost;
        return result;
      }
      result.refused.push_back(what + ": the phone refused it");
      continue;
    }
    result.written.push_back(what);
  }
  figures.Finished();
  result.outcome = result.refused.empty() ? RestoreAreaOutcome::kComplete : RestoreAreaOutcome::kRefused;
  return result;
}

RestorePlan PhonebooksRestore::Plan(RestoreSession& session) {
  RestorePlan plan;
  PhoneLink& link = session.link;
  const std::optional<std::vector<ArchivedStorage>> storages = ArchivedPhonebooks(session);
  // Stays false when the archive could not be read, so an unreadable archive is not taken for an
  // empty one.
  plan.nothing_in_archive = storages && std::all_of(storages->begin(), storages->end(), [](const ArchivedStorage& s) {
                              return s.entries.empty();
                            });
  if (!storages) return plan;  // Run tells the archive could not be read
  bool any_storage = false;
  for (const ArchivedStorage& storage : *storages) {
    std::optional<StorageStatus> status;
    // The status and entry reads below name no storage: they go to the phonebook selected here, so
    // the selection has to come first in each round.
    if (link.SelectPhonebook(storage.storage)) status = link.ReadPhonebookStatus();
    any_storage = any_storage || status.has_value();
    for (const ArchivedEntry& entry : storage.entries) {
      RestoreItem item;
      item.what = EntryWhat(storage, entry);
      item.bytes = static_cast<long long>(entry.record.name.size() + entry.record.homePhone.size());
      // With a total of 100, position 101 is not asked for; the item is still planned, without
      // anything to replace.
      if (status && entry.position <= status->total) {
        const PhonebookSlot slot = link.ReadPhonebookEntry(entry.position);
        if (slot.state == PhonebookSlot::State::kEntry) item.replaces = EntryText(slot.name, slot.number);
      }
      plan.items.push_back(std::move(item));
    }
  }
  if (!any_storage) {
    plan.supported = false;
    plan.skipped_because = "this phone has no phonebooks";
    // Neither storage answered, so the items gathered above have nowhere to go. One storage that
    // answers is enough to keep them all, and Run then refuses those of the other.
    plan.items.clear();
  }
  return plan;
}

RestoreAreaResult PhonebooksRestore::Run(RestoreSession& session, const RestorePlan& plan) {
  RestoreAreaResult result;
  PhoneLink& link = session.link;
  const std::optional<std::vector<ArchivedStorage>> storages = ArchivedPhonebooks(session);
  if (!storages) {
    result.outcome = RestoreAreaOutcome::kArchiveUnreadable;
    return result;
  }
  ItemFigures figures(session, name(), plan);
  for (const ArchivedStorage& storage : *storages) {
    std::optional<StorageStatus> status;
    // A storage with no entries is never selected. For the others the selection has to last
    // through the inner loop, as the writes pass only a position.
    if (!storage.entries.empty() && link.SelectPhonebook(storage.storage)) status = link.ReadPhonebookStatus();
    for (const ArchivedEntry& entry : storage.entries) {
      if (session.Cancelled()) {
        result.outcome = RestoreAreaOutcome::kCancelled;
        return result;
      }
      const std::string what = EntryWhat(storage, entry);
      if (!Planned(plan, what)) continue;
      figures.Next(what, static_cast<long long>(entry.record.name.size() + entry.record.homePhone.size()));
      // Checked before `status`, because a link lost while selecting also leaves the status empty
      // and would otherwise be reported as a missing phonebook.
      if (!link.IsOpen()) {
        result.outcome = RestoreAreaOutcome::kLinkLost;
        return result;
      }
      if (!status) {
        result.refused.push_back(what + ": this phone has no " + std::string(storage.label) + " phonebook");
        continue;
      }
      // Positions count from 1, so the total itself is the last one that can be written: with 250
      // positions, 250 goes through and 251 is refused.
      if (entry.position > status->total) {
        result.refused.push_back(what + ": the phonebook has only " + std::to_string(status->total) + " positions");
        continue;
      }
      if (!WritePhonebookRecord(link, entry.record, entry.position)) {
        if (!link.IsOpen()) {
          result.outcome = RestoreAreaOutcome::kLinkLost;
          return result;
        }
        result.refused.push_back(what + ": the phone refused it");
        continue;
      }
      result.written.push_back(what);
    }
  }
  figures.Finished();
  // One refusal is enough for kRefused, even when the other entries were written; `written` and
  // `refused` tell them apart.
  result.outcome = result.refused.empty() ? RestoreAreaOutcome::kComplete : RestoreAreaOutcome::kRefused;
  return result;
}

}  // namespace phonaria
