/*
 * Supplies the contact-specific steps of the store: matching, writing, deleting and naming
 * records, and finding a name by number. Most steps split by kind, since an address-book contact
 * is a file on the phone while a phonebook entry is a numbered position in a storage. The phone id
 * serves both, with PositionOf reading 12 back from "12.pb".
 */
#include "pages/contacts/contact_store.h"

#include <utility>

#include "app/settings/settings.h"
#include "formats/ascii_case.h"
#include "formats/byte_view.h"
#include "formats/number_key.h"
#include "pages/contacts/phone_contacts.h"
#include "pages/list_sync/list_sync.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

std::string_view Extension(int kind) { return kind == kContactAddressBook ? ".vcf" : ".pb"; }

// The position a phonebook id ("%i.pb") names; 0 when it names none.
int PositionOf(std::string_view id) { return LeadingNumber(id).value_or(0); }

// The same contact on both sides: the fields its kind carries, letter case aside.
bool SameContent(const ContactRecord& a, const ContactRecord& b) {
  // The kind of a alone decides which fields count, so both records are expected to be of one
  // kind.
  if (a.vip != b.vip || !EqualsNoCase(a.name, b.name) || !EqualsNoCase(a.homePhone, b.homePhone)) return false;
  if (a.kind != kContactAddressBook) return a.location == b.location;
  return EqualsNoCase(a.workPhone, b.workPhone) && EqualsNoCase(a.mobilePhone, b.mobilePhone) &&
         EqualsNoCase(a.fax, b.fax) && EqualsNoCase(a.street, b.street) && EqualsNoCase(a.postcode, b.postcode) &&
         EqualsNoCase(a.city, b.city) && EqualsNoCase(a.country, b.country) &&
         EqualsNoCase(a.organisation, b.organisation) && EqualsNoCase(a.email, b.email) && EqualsNoCase(a.url, b.url);
}

}  // namespace

std::string ContactStore::LocalFolder() { return SystemFolder() + "Card/"; }

// Address-book files are appended before phonebook files. In a store that was empty, LookupName
// therefore prefers the contact when both kinds hold the same number.
void ContactStore::LoadLocal() {
  for (int kind : {kContactAddressBook, kContactPhonebook})
    LoadLocalFiles(Extension(kind), [kind](std::string_view text) { return ContactRecord::Parse(text, kind); });
}

bool ContactStore::WriteOnPhone(const ContactRecord& record, const std::string& id, const std::string& text,
                                PhoneLink& link) const {
  if (record.kind == kContactAddressBook) return WritePhoneCard(link, id, BytesOf(text));
  return WritePhonebookRecord(link, record, PositionOf(id));
}

bool ContactStore::DeleteOnPhone(const ContactRecord& record, PhoneLink& link) const {
  if (record.kind == kContactAddressBook) return link.DeleteFile(record.phoneId);
  const int position = PositionOf(record.phoneId);
  // An id without a number gives position 0 and stops here, before the phone is touched. The
  // storage is selected first because a position has meaning only within it; writing no number and
  // an empty name clears the entry.
  return position >= 1 && link.SelectPhonebook(PhonebookStorageOf(record)) &&
         link.WritePhonebookEntry(position, std::nullopt, "");
}

bool ContactStore::Pairs(const ContactRecord& local, const ContactRecord& phone) const {
  return local.kind == source_ && SameContent(local, phone);
}

void ContactStore::ForgetPhone(int mask) {
  // This branch drops local records and both kinds too. The other call must stay qualified, as the
  // plain name would call this method again.
  if (mask == -1) ReplaceRecords({});
  else PresenceStore::ForgetPhone(mask);
}

std::string ContactStore::FreeName(NamePurpose purpose, bool sim) const {
  return FreeNameOfKind(source_, purpose, sim);
}

// Goes by the record's own kind, not the shown one, so a phonebook entry gets a ".pb" name even
// while the address book is shown.
std::string ContactStore::FreeLocalName(const ContactRecord& record) const {
  return FreeNameOfKind(record.kind, NamePurpose::kLocalFile, false);
}

std::string ContactStore::FreePhoneId(const ContactRecord& record) const {
  return FreeNameOfKind(record.kind, NamePurpose::kPhoneId, record.IsOnSim());
}

std::string ContactStore::FreeNameOfKind(int kind, NamePurpose purpose, bool sim) const {
  // Phonebook numbering starts at 1 because 0 is what PositionOf returns for no position.
  const int first = kind == kContactAddressBook ? 0 : 1;
  if (purpose == NamePurpose::kLocalFile)
    return FreeNameAmong(InLocal, first, Extension(kind), [](const ContactRecord&) { return true; });
  // Phonebook positions count per storage; address-book names have no storage.
  return FreeNameAmong(OnPhone, first, Extension(kind),
                       [&](const ContactRecord& record) { return kind != kContactPhonebook || record.IsOnSim() == sim; });
}

std::optional<std::string> ContactStore::LookupName(std::string_view number) const {
  std::lock_guard lock(index_mutex_);
  // The stamp starts empty and so differs from any count, which makes the first lookup build the
  // index.
  if (indexed_at_ != changes()) {
    by_number_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i) {
      const ContactRecord& record = records_[i];
      auto add = [&](const std::string& phone) {
        // try_emplace leaves an existing key alone, so the earliest record keeps a shared number.
        // Empty numbers stay out, or they would all meet under one key.
        if (!phone.empty()) by_number_.try_emplace(NumberKey(phone), i);
      };
      add(record.homePhone);
      if (record.kind == kContactAddressBook) {
        add(record.workPhone);
        add(record.mobilePhone);
        add(record.fax);
      }
    }
    indexed_at_ = changes();
  }
  auto found = by_number_.find(LookupNumberKey(number));
  if (found == by_number_.end()) return std::nullopt;
  // The stored index still fits, because any change to the records moves the count and forces a
  // rebuild above.
  return records_[found->second].name;
}

ContactStore& Contacts() {
  static ContactStore store;
  return store;
}

}  // namespace phonaria
