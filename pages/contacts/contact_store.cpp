#include "pages/contacts/contact_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <span>
#include <unordered_set>
#include <utility>

#include "app/settings/settings.h"
#include "app/util/files.h"
#include "formats/ascii_case.h"
#include "pages/list_sync/list_sync.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

std::string_view Extension(int kind) { return kind == kContactAddressBook ? ".vcf" : ".pb"; }

// The number a file name or phone id starts with; -1 when it starts with no digit.
int NumberOf(std::string_view name) { return LeadingNumber(name).value_or(-1); }

// The storage of a phonebook entry, as the phone names it.
std::string_view PhonebookStorage(const ContactRecord& record) { return record.IsOnSim() ? "SM" : "ME"; }

std::string NumberKey(std::string_view number) {
  return std::string(number.size() > 8 ? number.substr(number.size() - 8) : number);
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

// The same contact on both sides: the fields its kind carries, letter case aside.
bool SameContent(const ContactRecord& a, const ContactRecord& b) {
  if (a.vip != b.vip || !EqualsNoCase(a.name, b.name) || !EqualsNoCase(a.homePhone, b.homePhone)) return false;
  if (a.kind != kContactAddressBook) return a.location == b.location;
  return EqualsNoCase(a.workPhone, b.workPhone) && EqualsNoCase(a.mobilePhone, b.mobilePhone) &&
         EqualsNoCase(a.fax, b.fax) && EqualsNoCase(a.street, b.street) && EqualsNoCase(a.postcode, b.postcode) &&
         EqualsNoCase(a.city, b.city) && EqualsNoCase(a.country, b.country) &&
         EqualsNoCase(a.organisation, b.organisation) && EqualsNoCase(a.email, b.email) && EqualsNoCase(a.url, b.url);
}

}  // namespace

std::string ContactStore::LocalFolder() { return SystemFolder() + "Card/"; }

void ContactStore::LoadLocal() {
  const std::string folder = LocalFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);

  for (int kind : {kContactAddressBook, kContactPhonebook}) {
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (EndsWithNoCase(name, Extension(kind)) && it->is_regular_file(ec)) names.push_back(std::move(name));
    }
    // The folder's own order means nothing; the numbers give a stable one.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return std::pair(NumberOf(a), std::string_view(a)) < std::pair(NumberOf(b), std::string_view(b));
    });
    for (std::string& name : names) {
      MappedFile file = MapFileReadOnly(folder + name);
      if (!file) continue;
      std::span<const unsigned char> bytes = file.bytes();
      ContactRecord record =
          ContactRecord::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kind);
      record.presence = InLocal;
      record.localFileName = std::move(name);
      records_.push_back(std::move(record));
    }
  }
  Changed();
}

bool ContactStore::Save(ContactRecord& record, int where, PhoneLink* link) {
  Changed();
  const std::string text = record.ToText();
  if (where & InLocal) {
    std::string name = (record.presence & InLocal) ? record.localFileName
                                                   : FreeNameOfKind(record.kind, NamePurpose::kLocalFile, false);
    if (!WriteLocalFileWhole(LocalFolder() + name, text)) return false;
    if (!(record.presence & InLocal)) {
      record.presence |= InLocal;
      record.localFileName = std::move(name);
    }
  }
  if ((where & OnPhone) && link) {
    std::string id = (record.presence & OnPhone) ? record.phoneId
                                                 : FreeNameOfKind(record.kind, NamePurpose::kPhoneId, record.IsOnSim());
    if (record.kind == kContactAddressBook) {
      if (!link->PutFile(id, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), {}))
        return false;
    } else {
      const int position = NumberOf(id);
      if (position < 1 || !link->SelectPhonebook(PhonebookStorage(record))) return false;
      const std::string name = record.vip == 1 ? record.name + "!" : record.name;
      if (!link->WritePhonebookEntry(position, name, record.homePhone)) return false;
    }
    if (!(record.presence & OnPhone)) {
      record.presence |= OnPhone;
      record.phoneId = std::move(id);
    }
  }
  return true;
}

bool ContactStore::Remove(std::size_t index, int where, PhoneLink* link) {
  if (index >= records_.size()) return false;
  Changed();
  ContactRecord& record = records_[index];
  if (where & record.presence & InLocal) {
    // A file already gone is as good as deleted.
    if (::unlink((LocalFolder() + record.localFileName).c_str()) != 0 && errno != ENOENT) return false;
    record.presence &= ~InLocal;
    record.localFileName.clear();
  }
  if ((where & record.presence & OnPhone) && link) {
    if (record.kind == kContactAddressBook) {
      if (!link->DeleteFile(record.phoneId)) return false;
    } else {
      const int position = NumberOf(record.phoneId);
      if (position < 1 || !link->SelectPhonebook(PhonebookStorage(record)) ||
          !link->WritePhonebookEntry(position, std::nullopt, ""))
        return false;
    }
    record.presence &= ~OnPhone;
    record.phoneId.clear();
  }
  if (record.presence == 0) records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

void ContactStore::MergeFromPhone(ContactRecord record) {
  Changed();
  if (record.valid) {
    for (std::size_t i = records_.size(); i-- > 0;) {
      ContactRecord& local = records_[i];
      if (local.kind != source_ || local.presence != InLocal || !SameContent(local, record)) continue;
      local.presence |= record.presence;
      local.phoneId = std::move(record.phoneId);
      return;
    }
  }
  records_.push_back(std::move(record));
}

void ContactStore::ForgetPhone(int mask) {
  Changed();
  if (mask == -1) {
    records_.clear();
    return;
  }
  std::erase_if(records_, [&](const ContactRecord& record) {
    return record.kind == source_ && (record.presence & mask) && record.presence == mask;
  });
  for (ContactRecord& record : records_) {
    if (record.kind != source_ || !(record.presence & mask)) continue;
    record.presence &= ~mask;
    if (!(record.presence & InLocal)) record.localFileName.clear();
    if (!(record.presence & OnPhone)) record.phoneId.clear();
  }
}

std::string ContactStore::FreeName(NamePurpose purpose, bool sim) const {
  return FreeNameOfKind(source_, purpose, sim);
}

std::string ContactStore::FreeNameOfKind(int kind, NamePurpose purpose, bool sim) const {
  std::unordered_set<std::string> taken;
  for (const ContactRecord& record : records_) {
    if (purpose == NamePurpose::kLocalFile) {
      if (record.presence & InLocal) taken.insert(Lowered(record.localFileName));
    } else if (record.presence & OnPhone) {
      // Phonebook positions count per storage; address-book names have no storage.
      if (kind == kContactPhonebook && record.IsOnSim() != sim) continue;
      taken.insert(Lowered(record.phoneId));
    }
  }
  const std::string extension(Extension(kind));
  for (int number = kind == kContactAddressBook ? 0 : 1;; ++number) {
    std::string candidate = std::to_string(number) + extension;
    if (!taken.contains(candidate)) return candidate;
  }
}

std::optional<std::string> ContactStore::LookupName(std::string_view number) const {
  std::string wanted = number.starts_with('0') ? std::string(number) : "0" + std::string(number);
  std::lock_guard lock(index_mutex_);
  if (index_stale_) {
    by_number_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i) {
      const ContactRecord& record = records_[i];
      auto add = [&](const std::string& phone) {
        if (!phone.empty()) by_number_.try_emplace(NumberKey(phone), i);
      };
      add(record.homePhone);
      if (record.kind == kContactAddressBook) {
        add(record.workPhone);
        add(record.mobilePhone);
        add(record.fax);
      }
    }
    index_stale_ = false;
  }
  auto found = by_number_.find(NumberKey(wanted));
  if (found == by_number_.end()) return std::nullopt;
  return records_[found->second].name;
}

std::size_t ContactStore::Append(ContactRecord record) {
  Changed();
  records_.push_back(std::move(record));
  return records_.size() - 1;
}

std::vector<ContactRecord> ContactStore::TakeRecords() {
  Changed();
  return std::exchange(records_, {});
}

void ContactStore::ReplaceRecords(std::vector<ContactRecord> records) {
  Changed();
  records_ = std::move(records);
}

ContactRecord& ContactStore::Edit(std::size_t index) {
  Changed();
  return records_[index];
}

void ContactStore::Changed() {
  std::lock_guard lock(index_mutex_);
  index_stale_ = true;
}

ContactStore& Contacts() {
  static ContactStore store;
  return store;
}

}  // namespace phonaria
