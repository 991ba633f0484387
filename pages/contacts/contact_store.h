// The process-wide contact store: address-book contacts and phonebook entries of both
// kinds in one list, in insertion order, each held locally (one file under the data
// folder's "Card/"), on the phone, or both. The contacts page, CSV import, the recipient
// picker and the message pages use it.
//
// No lock guards the records: only one page task runs at a time and the user-interface
// thread leaves the store alone while one does. The number index behind LookupName has its
// own lock, as it is rebuilt inside a const call.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/contact_record.h"

namespace phonaria {

class PhoneLink;

// What FreeName allocates.
enum class NamePurpose {
  kLocalFile,  // "%i.vcf" / "%i.pb" under Card/
  kPhoneId,    // an address-book file name on the phone, or a phonebook position "%i.pb"
};

class ContactStore {
 public:
  ContactStore() = default;
  // A store of `records` showing `source`: page work on the worker changes such a copy while
  // the program's store stays as it is, and the page puts the result back with
  // ReplaceRecords on the user-interface thread.
  ContactStore(std::vector<ContactRecord> records, int source) : records_(std::move(records)), source_(source) {}
  ContactStore(const ContactStore&) = delete;
  ContactStore& operator=(const ContactStore&) = delete;

  // The folder of the local files: the data folder + "Card/".
  static std::string LocalFolder();

  // The kind the contacts page shows (kContactAddressBook or kContactPhonebook). Several
  // operations below work on the records of this kind only.
  int ContactSource() const { return source_; }
  void SetContactSource(int kind) { source_ = kind; }

  // Creates the local folder and appends every "*.vcf" (address book) and "*.pb"
  // (phonebook) file in it, in the order of their numbers, as a local record. Files that
  // cannot be read or are empty are skipped; unparsable ones enter as invalid records.
  void LoadLocal();

  // Writes the record where the mask asks (InLocal: its local file; OnPhone: the phone, when
  // `link` is given). A part that succeeds sets its presence bit and keeps its name for
  // good; the first failing part ends with false. For an address-book contact the caller has
  // made the phone's contact folder current.
  bool Save(ContactRecord& record, int where, PhoneLink* link);

  // Deletes the parts of record `index` that the mask names (the phone part only with a
  // link); a record left with no presence is dropped from the store. False on the first
  // failing part.
  bool Remove(std::size_t index, int where, PhoneLink* link);

  // Takes a record just read from the phone (presence OnPhone and its phone id set): an
  // identical local-only record of its kind, searched from the last, becomes held on both
  // sides; otherwise the record is appended.
  void MergeFromPhone(ContactRecord record);

  // mask OnPhone: drops the phone side of the shown kind (phone-only records go, records
  // held on both sides become local-only). mask -1: empties the store.
  void ForgetPhone(int mask);

  // The lowest free local file name or phone id of the shown kind ("%i.vcf" from 0, "%i.pb"
  // from 1); phonebook positions count per storage (`sim` chooses the SIM card's).
  std::string FreeName(NamePurpose purpose, bool sim) const;

  // The name of the first record, in store order, one of whose numbers (a phonebook entry's
  // number; a contact's home, work, mobile and fax numbers) ends in the same eight
  // characters as `number` (a shorter text is compared whole). A number that does not start
  // with "0" is looked up with a "0" in front.
  std::optional<std::string> LookupName(std::string_view number) const;

  // Appends a record (a new one the caller has saved) and returns its index.
  std::size_t Append(ContactRecord record);

  // Every record, moved out; the store is left empty.
  std::vector<ContactRecord> TakeRecords();
  // Every record replaced by `records` (the shown kind stays).
  void ReplaceRecords(std::vector<ContactRecord> records);

  std::size_t size() const { return records_.size(); }
  std::span<const ContactRecord> records() const { return records_; }
  const ContactRecord& operator[](std::size_t index) const { return records_[index]; }
  // A record to change in place (an edit); the number index is rebuilt on the next lookup.
  ContactRecord& Edit(std::size_t index);

 private:
  std::string FreeNameOfKind(int kind, NamePurpose purpose, bool sim) const;
  void Changed();

  std::vector<ContactRecord> records_;
  int source_ = kContactAddressBook;

  // Last eight characters of a number -> index of the first record holding it.
  mutable std::mutex index_mutex_;
  mutable std::unordered_map<std::string, std::size_t> by_number_;
  mutable bool index_stale_ = true;
};

// The program's one store.
ContactStore& Contacts();

}  // namespace phonaria
