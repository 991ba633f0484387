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
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/contact_record.h"
#include "pages/list_sync/presence_store.h"

namespace phonaria {

class PhoneLink;

// What FreeName allocates.
enum class NamePurpose {
  kLocalFile,  // "%i.vcf" / "%i.pb" under Card/
  kPhoneId,    // an address-book file name on the phone, or a phonebook position "%i.pb"
};

class ContactStore : public PresenceStore<ContactStore, ContactRecord> {
 public:
  ContactStore() = default;
  // A store of `records` showing `source`: page work on the worker changes such a copy while
  // the program's store stays as it is, and the page puts the result back with
  // ReplaceRecords on the user-interface thread.
  ContactStore(std::vector<ContactRecord> records, int source) : PresenceStore(std::move(records)), source_(source) {}
  ContactStore(const ContactStore&) = delete;
  ContactStore& operator=(const ContactStore&) = delete;

  // The folder of the local files: the data folder + "Card/".
  static std::string LocalFolder();

  // The kind the contacts page shows (kContactAddressBook or kContactPhonebook). Several
  // operations work on the records of this kind only: pairing with what the phone holds,
  // forgetting the phone side and FreeName.
  int ContactSource() const { return source_; }
  void SetContactSource(int kind) { source_ = kind; }

  // Creates the local folder and appends every "*.vcf" (address book) and "*.pb"
  // (phonebook) file in it, in the order of their numbers, as a local record. Files that
  // cannot be read or are empty are skipped; unparsable ones enter as invalid records.
  void LoadLocal();

  // Save and Remove are PresenceStore's; for an address-book contact the caller has made the
  // phone's contact folder current. A phonebook entry is written at its position in its
  // storage.

  // mask OnPhone: drops the phone side of the shown kind (phone-only records go, records
  // held on both sides become local-only). mask -1: empties the store.
  void ForgetPhone(int mask);

  // The lowest free local file name or phone id of the shown kind ("%i.vcf" from 0, "%i.pb"
  // from 1); phonebook positions count per storage (`sim` chooses the SIM card's).
  std::string FreeName(NamePurpose purpose, bool sim) const;

  // The name of the first record, in store order, one of whose numbers (a phonebook entry's
  // number; a contact's home, work, mobile and fax numbers) ends in the same eight
  // characters as `number` (a shorter text is compared whole). A number that does not start
  // with "0" is looked up with a "0" in front. The index behind it is rebuilt after any
  // change to the records.
  std::optional<std::string> LookupName(std::string_view number) const;

 private:
  friend class PresenceStore<ContactStore, ContactRecord>;
  std::string FreeNameOfKind(int kind, NamePurpose purpose, bool sim) const;
  std::string FreeLocalName(const ContactRecord& record) const;
  std::string FreePhoneId(const ContactRecord& record) const;
  bool WriteOnPhone(const ContactRecord& record, const std::string& id, const std::string& text, PhoneLink& link) const;
  bool DeleteOnPhone(const ContactRecord& record, PhoneLink& link) const;
  // An identical local-only record of the shown kind.
  bool Pairs(const ContactRecord& local, const ContactRecord& phone) const;
  bool Covers(const ContactRecord& record) const { return record.kind == source_; }

  int source_ = kContactAddressBook;

  // Last eight characters of a number -> index of the first record holding it, as of the
  // store's change count `indexed_at_`.
  mutable std::mutex index_mutex_;
  mutable std::unordered_map<std::string, std::size_t> by_number_;
  mutable std::optional<std::size_t> indexed_at_;
};

// The program's one store.
ContactStore& Contacts();

}  // namespace phonaria
