// The store of a list page whose records are held locally (one numbered file each under a
// folder of the data folder), on the phone, or both: loading the local files, saving and
// removing either side, pairing what the phone holds with identical local records, forgetting
// the phone side, and the lowest free file name or phone id. The contact and calendar stores
// are thin over it; what differs between them comes from the store itself (`Store`, which
// derives from PresenceStore<Store, Record>):
//
//   static std::string LocalFolder();        the folder of the local files, ending in '/'
//   std::string FreeLocalName(const Record&) const;   a local file name for a new record
//   std::string FreePhoneId(const Record&) const;     a phone id for a record new there
//   bool WriteOnPhone(const Record&, const std::string& id, const std::string& text, PhoneLink&) const;
//   bool DeleteOnPhone(const Record&, PhoneLink&) const;
//   bool Pairs(const Record& local, const Record& phone) const;   the same record on both sides
//   bool Covers(const Record&) const;        ForgetPhone works on such records only
//
// Records have `valid`, `presence` (InLocal / OnPhone bits), `localFileName` (set exactly when
// InLocal is), `phoneId` (set exactly when OnPhone is) and ToText(), the bytes of their file.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/util/files.h"
#include "formats/contact_record.h"  // presence bits InLocal / OnPhone

namespace phonaria {

class PhoneLink;

// Creates `folder` when missing and calls `take(name, text)` for every readable, non-empty
// regular file in it whose name ends in `extension` (letter case aside), in the order of the
// numbers the names start with: the folder's own order means nothing.
void ForEachLocalFile(const std::string& folder, std::string_view extension,
                      const std::function<void(std::string name, std::string_view text)>& take);

// Deletes a local file; one already gone is as good as deleted.
bool RemoveLocalFile(const std::string& path);

// Names already held, letter case aside, and the lowest "<number><extension>" not among them.
class TakenNames {
 public:
  void Add(std::string_view name);
  std::string LowestFree(int first, std::string_view extension) const;

 private:
  std::unordered_set<std::string> lowered_;
};

template <typename Store, typename RecordT>
class PresenceStore {
 public:
  using Record = RecordT;

  PresenceStore() = default;
  explicit PresenceStore(std::vector<Record> records) : records_(std::move(records)) {}

  // Writes the record where the mask asks (InLocal: its local file, through a temporary file;
  // OnPhone: the phone, when `link` is given). A part that succeeds sets its presence bit and
  // keeps its name for good; the first failing part ends with false.
  bool Save(Record& record, int where, PhoneLink* link) {
    Changed();
    const std::string text = record.ToText();
    if (where & InLocal) {
      std::string name = (record.presence & InLocal) ? record.localFileName : self().FreeLocalName(record);
      if (!WriteLocalFileWhole(Store::LocalFolder() + name, text)) return false;
      if (!(record.presence & InLocal)) {
        record.presence |= InLocal;
        record.localFileName = std::move(name);
      }
    }
    if ((where & OnPhone) && link) {
      std::string id = (record.presence & OnPhone) ? record.phoneId : self().FreePhoneId(record);
      if (!self().WriteOnPhone(record, id, text, *link)) return false;
      if (!(record.presence & OnPhone)) {
        record.presence |= OnPhone;
        record.phoneId = std::move(id);
      }
    }
    return true;
  }

  // Deletes the parts of record `index` that the mask names (the phone part only with a
  // link); a record left with no presence is dropped from the store. False on the first
  // failing part.
  bool Remove(std::size_t index, int where, PhoneLink* link) {
    if (index >= records_.size()) return false;
    Changed();
    Record& record = records_[index];
    if (where & record.presence & InLocal) {
      if (!RemoveLocalFile(Store::LocalFolder() + record.localFileName)) return false;
      record.presence &= ~InLocal;
      record.localFileName.clear();
    }
    if ((where & record.presence & OnPhone) && link) {
      if (!self().DeleteOnPhone(record, *link)) return false;
      record.presence &= ~OnPhone;
      record.phoneId.clear();
    }
    if (record.presence == 0) records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }

  // Takes a record just read from the phone (presence OnPhone and its phone id set): a
  // local-only record it pairs with, searched from the last, becomes held on both sides;
  // otherwise the record is appended.
  void MergeFromPhone(Record record) {
    Changed();
    if (record.valid) {
      for (std::size_t i = records_.size(); i-- > 0;) {
        Record& local = records_[i];
        if (local.presence != InLocal || !self().Pairs(local, record)) continue;
        local.presence |= record.presence;
        local.phoneId = std::move(record.phoneId);
        return;
      }
    }
    records_.push_back(std::move(record));
  }

  // Clears the mask's bits of every covered record that has one: a record held nowhere else
  // goes, the others lose that side's name.
  void ForgetPhone(int mask) {
    Changed();
    for (std::size_t i = records_.size(); i-- > 0;) {
      Record& record = records_[i];
      if (!(record.presence & mask) || !self().Covers(record)) continue;
      if ((record.presence & ~mask) == 0) {
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      record.presence &= ~mask;
      if (!(record.presence & InLocal)) record.localFileName.clear();
      if (!(record.presence & OnPhone)) record.phoneId.clear();
    }
  }

  // Appends a record (a new one the caller has saved) and returns its index.
  std::size_t Append(Record record) {
    Changed();
    records_.push_back(std::move(record));
    return records_.size() - 1;
  }

  // Every record, moved out; the store is left empty.
  std::vector<Record> TakeRecords() {
    Changed();
    return std::exchange(records_, {});
  }
  void ReplaceRecords(std::vector<Record> records) {
    Changed();
    records_ = std::move(records);
  }

  std::size_t size() const { return records_.size(); }
  std::span<const Record> records() const { return records_; }
  const Record& operator[](std::size_t index) const { return records_[index]; }
  // A record to change in place (an edit).
  Record& Edit(std::size_t index) {
    Changed();
    return records_[index];
  }

 protected:
  // Appends every local file of `extension` as a local record, `parse(text)` reading it.
  template <typename Parse>
  void LoadLocalFiles(std::string_view extension, Parse parse) {
    Changed();
    ForEachLocalFile(Store::LocalFolder(), extension, [&](std::string name, std::string_view text) {
      Record record = parse(text);
      record.presence = InLocal;
      record.localFileName = std::move(name);
      records_.push_back(std::move(record));
    });
  }

  // The lowest free "<number><extension>" from `first` among the local names (purpose
  // InLocal) or phone ids (OnPhone) of the records `counts` lets in.
  template <typename Counts>
  std::string FreeNameAmong(int purpose, int first, std::string_view extension, Counts counts) const {
    TakenNames taken;
    for (const Record& record : records_)
      if ((record.presence & purpose) && counts(record))
        taken.Add(purpose == InLocal ? record.localFileName : record.phoneId);
    return taken.LowestFree(first, extension);
  }

  // Goes up with every change that may touch the records: indexes built over them compare it.
  std::size_t changes() const { return changes_; }

  std::vector<Record> records_;

 private:
  Store& self() { return static_cast<Store&>(*this); }
  const Store& self() const { return static_cast<const Store&>(*this); }
  void Changed() { ++changes_; }

  std::size_t changes_ = 0;
};

// A new record saved locally and, with a link, on the phone, then kept in the store. A
// local file written before a failed phone write keeps the record as a local one.
enum class AddResult { kSaved, kLocalOnly, kFailed };
template <typename Store>
AddResult AddRecord(Store& store, typename Store::Record record, PhoneLink* link) {
  const bool saved = store.Save(record, link ? InLocal | OnPhone : InLocal, link);
  if (record.presence == 0) return AddResult::kFailed;
  store.Append(std::move(record));
  return saved ? AddResult::kSaved : AddResult::kLocalOnly;
}

}  // namespace phonaria
