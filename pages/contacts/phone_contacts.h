// How contacts are read from and written to the phone, for the contacts page and the
// whole-phone backup alike: the address book's cards in the contact folder (or, on phones
// without OBEX, as numbered objects), and the phonebook storages position by position.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_record.h"
#include "phone/folder_entry.h"

namespace phonaria {

class PhoneLink;

// The phone's contact folder, made current for the address book's files.
inline constexpr std::string_view kContactFolder = "\\telecom\\pb";

// The address book's cards of the current folder (the contact folder), as listed.
std::optional<FolderEntryList> ListPhoneCards(PhoneLink& link);

// A card's record: a card that could not be read or parsed still holds its name on the
// phone and enters as an invalid record, so that no new contact is written over it.
ContactRecord CardRecord(const std::optional<std::string>& text, std::string phone_name);

// Writes card `phone_name` of the contact folder (made current) whole.
bool WritePhoneCard(PhoneLink& link, std::string_view phone_name, std::span<const std::uint8_t> bytes);

// One used position of a phonebook storage, as read.
struct PhonebookPosition {
  int index = 0;
  std::string name;  // as the phone holds it: a VIP entry ends with "!"
  std::string number;
};

// Reads every used position of `storage` ("SM", "ME") in order, handing each to `found`; the
// read stops once as many as the phone counts as used were found. False when the phone
// refused the storage or stopped answering (what was found before is handed on already).
// `progress(position, total)` hears of each position before it is read.
bool ReadPhonebookStorage(PhoneLink& link, std::string_view storage, const std::function<void(int, int)>& progress,
                          const std::function<void(PhonebookPosition)>& found);

// The phonebook record of a position, its storage named by `location` ("手机", "SIM卡").
ContactRecord PhonebookRecord(PhonebookPosition position, std::string_view location);

// The storage a phonebook record belongs to, as the phone names it.
std::string_view PhonebookStorageOf(const ContactRecord& record);

// Writes phonebook record `record` at `position` of its storage.
bool WritePhonebookRecord(PhoneLink& link, const ContactRecord& record, int position);

}  // namespace phonaria
