/*
 * Moves contacts between the phone and ContactRecord by two separate routes. Cards are whole .vcf
 * files in the link's current folder, so the caller has to enter that folder before listing or
 * writing them. Phonebook entries are addressed by storage and position, and each read or write
 * here selects its storage first.
 */
#include "pages/contacts/phone_contacts.h"

#include <utility>

#include "phone/phone_link.h"

namespace phonaria {

std::optional<FolderEntryList> ListPhoneCards(PhoneLink& link) { return link.ListFolder(".vcf", false); }

ContactRecord CardRecord(const std::optional<std::string>& text, std::string phone_name) {
  ContactRecord record = text ? ContactRecord::Parse(*text, kContactAddressBook) : ContactRecord{};
  if (!text) record.valid = false;
  record.kind = kContactAddressBook;
  record.presence = OnPhone;
  record.phoneId = std::move(phone_name);
  return record;
}

bool WritePhoneCard(PhoneLink& link, std::string_view phone_name, std::span<const std::uint8_t> bytes) {
  return link.PutFile(phone_name, bytes, {});
}

bool ReadPhonebookStorage(PhoneLink& link, std::string_view storage, const std::function<void(int, int)>& progress,
                          const std::function<void(PhonebookPosition)>& found) {
  if (!link.SelectPhonebook(storage)) return false;
  std::optional<StorageStatus> status = link.ReadPhonebookStatus();
  if (!status) return false;
  // An empty storage is a successful read. Leaving here also matters for the count below: taken is
  // at least 1 when compared, so it could never equal a used of 0.
  if (status->used <= 0 || status->total <= 0) return true;
  int taken = 0;
  for (int index = 1; index <= status->total; ++index) {
    if (progress) progress(index, status->total);
    PhonebookSlot slot = link.ReadPhonebookEntry(index);
    if (slot.state == PhonebookSlot::State::kFailed) return false;
    if (slot.state == PhonebookSlot::State::kEmpty) continue;
    found({index, std::move(slot.name), std::move(slot.number)});
    // Positions can have gaps, so finds are counted, not indexes: with 2 used of 100, at positions
    // 1 and 5, the loop ends after 5.
    if (++taken == status->used) break;
  }
  return true;
}

ContactRecord PhonebookRecord(PhonebookPosition position, std::string_view location) {
  ContactRecord record;
  record.kind = kContactPhonebook;
  record.name = std::move(position.name);
  // Only one mark is taken off: "Ann!!" becomes "Ann!" with vip 1, and WritePhonebookRecord adds
  // the one mark back.
  if (record.name.ends_with('!')) {
    record.name.pop_back();
    record.vip = 1;
  }
  record.homePhone = std::move(position.number);
  record.location = std::string(location);
  record.presence = OnPhone;
  record.phoneId = std::to_string(position.index) + ".pb";
  return record;
}

std::string_view PhonebookStorageOf(const ContactRecord& record) { return record.IsOnSim() ? "SM" : "ME"; }

bool WritePhonebookRecord(PhoneLink& link, const ContactRecord& record, int position) {
  if (position < 1 || !link.SelectPhonebook(PhonebookStorageOf(record))) return false;
  return link.WritePhonebookEntry(position, record.vip == 1 ? record.name + "!" : record.name, record.homePhone);
}

}  // namespace phonaria
