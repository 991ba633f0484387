#include "pages/backup/contacts_area.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "app/util/files.h"
#include "formats/byte_view.h"
#include "formats/csv_contacts.h"
#include "formats/vcard_export.h"
#include "pages/backup/area_files.h"
#include "pages/backup/archive_names.h"
#include "pages/backup/file_system_area.h"
#include "pages/contacts/phone_contacts.h"
#include "phone/phone_link.h"

namespace phonaria {


namespace {

// The largest card taken whole into the archive; the phone's cards are far smaller.
constexpr std::size_t kCardCapacity = 64 * 1024;

// A manifest entry of the archive file at `path`, to be filled in.
ArchiveEntry ArchivePath(std::string_view path) {
  ArchiveEntry entry;
  entry.path = std::string(path);
  return entry;
}

// A card of the address book as this run has it: read now, or kept from the archive.
struct Card {
  std::string phone_name;
  std::string text;
};

class AreaRun {
 public:
  explicit AreaRun(BackupSession& session) : session_(session), link_(session.link) {}

  AreaResult Run() {
    BackupStatus status;
    status.area = std::string(kContactsArea);
    if (!ReadAddressBook(status)) return result_;
    Started(status);
    if (!ReadPhonebooks() || !WriteDerived()) return result_;
    if (result_.unreadable.empty()) DropOthers();
    if (result_.outcome == AreaOutcome::kComplete && !result_.unreadable.empty())
      result_.outcome = AreaOutcome::kIncomplete;
    if (session_.progress) session_.progress->AreaFinished(status);
    return result_;
  }

 private:
  // Once the cards to read are known (none on a phone without an address book).
  void Started(const BackupStatus& status) {
    if (started_ || !session_.progress) return;
    started_ = true;
    session_.progress->AreaStarted(status);
  }

  // Ends the area: false for the caller to return at once.
  bool Stop(AreaOutcome outcome) {
    result_.outcome = outcome;
    return false;
  }

  // Puts `bytes` into the archive at `path` unless the archive holds those bytes there
  // already; the manifest is committed after each file written.
  bool Store(ArchiveEntry entry, std::string_view bytes) {
    produced_.insert(entry.path);
    entry.area = std::string(kContactsArea);
    const ArchiveEntry* held = session_.manifest.Find(entry.path);
    if (held && held->area == entry.area && ArchiveHolds(session_, entry.path, BytesOf(bytes))) {
      entry.size = held->size;
      entry.sha256 = held->sha256;
      if (*held == entry) return true;
      session_.manifest.Put(std::move(entry));  // the phone's listing changed, not the bytes
      return session_.Commit() || Stop(AreaOutcome::kWriteFailed);
    }
    return WriteArchiveFile(session_, std::move(entry), BytesOf(bytes)) || Stop(AreaOutcome::kWriteFailed);
  }

  bool ReadAddressBook(BackupStatus& status) {
    if (session_.Cancelled()) return Stop(AreaOutcome::kCancelled);
    if (!link_.ExtensionDisabled && link_.ChangeFolder(kContactFolder, false)) return ReadCardFiles(status);
    if (!link_.IsOpen()) return Stop(AreaOutcome::kLinkLost);
    return ReadCardObjects(status);
  }

  // The contact folder's cards over OBEX, those the archive holds as listed kept.
  bool ReadCardFiles(BackupStatus& status) {
    std::optional<FolderEntryList> listed = ListPhoneCards(link_);
    if (!listed) {
      if (!link_.IsOpen()) return Stop(AreaOutcome::kLinkLost);
      result_.unreadable.push_back(std::string(kContactFolder));
      return true;
    }
    std::vector<std::string> names;
    for (const FolderEntry& entry : *listed) names.push_back(entry.name);
    const std::vector<std::string> local = LocalNamesFor(names);
    struct ToRead {
      const FolderEntry* listed;
      ArchiveEntry entry;
    };
    std::vector<ToRead> to_read;
    for (std::size_t i = 0; i < listed->size(); ++i) {
      const FolderEntry& file = (*listed)[i];
      ArchiveEntry entry;
      entry.path = std::string(kAddressBookFolder) + local[i];
      entry.phone_path = std::string(kContactFolder) + "\\" + file.name;
      entry.phone_size = file.size;
      entry.phone_time = PhoneTimeText(file.modified);
      const ArchiveEntry* held = session_.manifest.Find(entry.path);
      const bool listed_fully = file.size >= 0 || !entry.phone_time.empty();
      if (held && listed_fully && held->area == kContactsArea && held->phone_path == entry.phone_path &&
          held->phone_size == entry.phone_size && held->phone_time == entry.phone_time) {
        if (std::optional<std::string> text = ReadFileCapped(session_.folder + held->path, kCardCapacity);
            text && ArchiveHolds(session_, held->path, BytesOf(*text))) {
          produced_.insert(held->path);
          cards_.push_back({file.name, std::move(*text)});
          ++result_.files_kept;
          continue;
        }
      }
      to_read.push_back({&file, std::move(entry)});
      status.bytes_total += std::max(file.size, 0LL);
    }
    status.files_total = static_cast<int>(to_read.size());
    Started(status);
    for (ToRead& card : to_read) {
      if (session_.Cancelled()) return Stop(AreaOutcome::kCancelled);
      status.current = card.entry.phone_path;
      if (session_.progress) session_.progress->Update(status);
      std::optional<std::vector<std::uint8_t>> bytes = link_.GetFile(card.listed->name, kCardCapacity);
      if (!bytes) {
        if (!link_.IsOpen()) return Stop(AreaOutcome::kLinkLost);
        result_.unreadable.push_back(card.entry.phone_path);
      } else {
        const std::string text(TextOf(*bytes));
        if (!Store(std::move(card.entry), text)) return false;
        cards_.push_back({card.listed->name, text});
        ++result_.files_read;
        result_.bytes_read += static_cast<long long>(text.size());
      }
      ++status.files_done;
      status.bytes_done += std::max(card.listed->size, 0LL);
      status.current.clear();
      if (session_.progress) session_.progress->Update(status);
    }
    return true;
  }

  // Phones without OBEX: every card number the phone takes, read as a binary object. A phone
  // that takes none (a plain GSM modem) has no address book.
  bool ReadCardObjects(BackupStatus& status) {
    const std::optional<int> last = link_.QueryObjectCount("vcf");
    if (!last) {
      if (!link_.IsOpen()) return Stop(AreaOutcome::kLinkLost);
      // A phone whose cards the archive holds has an address book: this time it did not say
      // how many numbers it takes, and the cards stay as they are.
      for (const ArchiveEntry& entry : session_.manifest.entries)
        if (entry.area == kContactsArea && entry.path.starts_with(kAddressBookFolder)) {
          result_.unreadable.push_back("vcf");
          break;
        }
      return true;
    }
    status.files_total = *last + 1;
    Started(status);
    for (int index = 0; index <= *last; ++index) {
      if (session_.Cancelled()) return Stop(AreaOutcome::kCancelled);
      const std::string phone_name = std::to_string(index) + ".vcf";
      std::optional<std::vector<std::uint8_t>> bytes = link_.ReadContactObject(index);
      if (!bytes) {
        if (!link_.IsOpen()) return Stop(AreaOutcome::kLinkLost);
        result_.unreadable.push_back("vcf " + std::to_string(index));
      } else if (!bytes->empty()) {
        ArchiveEntry entry;
        entry.path = std::string(kAddressBookFolder) + phone_name;
        // Numbered cards carry no time: read again each run, counted as read only when new.
        const bool unchanged = ArchiveHolds(session_, entry.path, *bytes);
        const std::string text(TextOf(*bytes));
        if (!Store(std::move(entry), text)) return false;
        cards_.push_back({phone_name, text});
        if (unchanged) {
          ++result_.files_kept;
        } else {
          ++result_.files_read;
          result_.bytes_read += static_cast<long long>(text.size());
        }
      }
      ++status.files_done;
      if (session_.progress) session_.progress->Update(status);
    }
    return true;
  }

  bool ReadPhonebooks() {
    return ReadStorage("SM", "SIM卡", sim_, sim_positions_, sim_read_) &&
           ReadStorage("ME", "手机", phone_, phone_positions_, phone_read_);
  }

  // One phonebook storage, kept only when every position was read.
  bool ReadStorage(std::string_view storage, std::string_view location, std::vector<ContactRecord>& records,
                   std::vector<int>& positions, bool& whole) {
    if (session_.Cancelled()) return Stop(AreaOutcome::kCancelled);
    std::vector<ContactRecord> read;
    std::vector<int> at;
    whole = ReadPhonebookStorage(link_, storage, nullptr, [&](PhonebookPosition position) {
      at.push_back(position.index);
      read.push_back(PhonebookRecord(std::move(position), location));
    });
    if (!whole) {
      if (!link_.IsOpen()) return Stop(AreaOutcome::kLinkLost);
      result_.unreadable.push_back("phonebook " + std::string(storage));
      return true;
    }
    records = std::move(read);
    positions = std::move(at);
    return true;
  }

  // The phonebook files of the storages read whole, and the vCard file of everything read.
  bool WriteDerived() {
    if (sim_read_ && !Store(ArchivePath(kSimPhonebookPath), WriteContactsCsv(sim_, kContactPhonebook)))
      return false;
    if (phone_read_ &&
        !Store(ArchivePath(kPhonePhonebookPath), WriteContactsCsv(phone_, kContactPhonebook)))
      return false;
    if (sim_read_ && phone_read_ &&
        !Store(ArchivePath(kPhonebookPositionsPath), PhonebookPositionsText(sim_positions_, phone_positions_)))
      return false;
    if (!result_.unreadable.empty()) return true;  // an export of part of the contacts would pass for all
    std::vector<ContactRecord> all;
    for (Card& card : cards_) all.push_back(CardRecord(card.text, card.phone_name));
    all.insert(all.end(), sim_.begin(), sim_.end());
    all.insert(all.end(), phone_.begin(), phone_.end());
    return Store(ArchivePath(kAllContactsPath), WriteVCards(all));
  }

  // Entries of the area this run did not make (cards gone from the phone, a model that lost
  // its address book) leave the manifest and the archive.
  void DropOthers() {
    if (!DropOtherEntries(session_, std::string(kContactsArea), produced_)) result_.outcome = AreaOutcome::kWriteFailed;
  }

  BackupSession& session_;
  PhoneLink& link_;
  AreaResult result_;
  std::set<std::string> produced_;
  std::vector<Card> cards_;
  std::vector<ContactRecord> sim_, phone_;
  std::vector<int> sim_positions_, phone_positions_;
  bool sim_read_ = false, phone_read_ = false;
  bool started_ = false;
};

}  // namespace

std::string PhonebookPositionsText(const std::vector<int>& sim, const std::vector<int>& phone) {
  std::string text;
  for (int position : sim) text += "SM " + std::to_string(position) + "\n";
  for (int position : phone) text += "ME " + std::to_string(position) + "\n";
  return text;
}

std::vector<int> PhonebookPositionsIn(std::string_view text, std::string_view storage) {
  std::vector<int> positions;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.starts_with(storage) || line.size() <= storage.size() + 1 || line[storage.size()] != ' ') continue;
    line.remove_prefix(storage.size() + 1);
    int position = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), position);
    if (error == std::errc() && rest == line.data() + line.size() && position > 0) positions.push_back(position);
  }
  return positions;
}

AreaResult ContactsArea::Run(BackupSession& session) { return AreaRun(session).Run(); }

}  // namespace phonaria
