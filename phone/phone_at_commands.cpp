// PhoneLink: identification, status and clock, phonebook and SMS storage commands.
#include <cstdio>
#include <cstring>
#include <string>

#include "phone/at_answers.h"
#include "phone/last_error.h"
#include "phone/model_quirks.h"
#include "phone/phone_link.h"

namespace phonaria {
namespace {

std::string Format(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

// ---------------------------------------------------------------- identification

const char* PhoneLink::ReadManufacturer() {
  const int saved = DisconnectOnError;
  DisconnectOnError = 0;
  const char* text = Command("AT+CGMI\r", nullptr, true, 500);
  if (!text) text = Command("AT+CGMI\r", nullptr, true, 500);
  DisconnectOnError = saved;
  return text;
}

const char* PhoneLink::ReadModel() {
  ExtensionDisabled = 0;
  KeepLowSpeed = 0;
  const char* text = Command("AT+CGMM\r", nullptr, true, 500);
  if (!text) return nullptr;
  const std::optional<ModelQuirk> quirk = QuirkOfModel(text);
  if (quirk == ModelQuirk::kNoExtension) ExtensionDisabled = 1;
  if (quirk == ModelQuirk::kKeepLowSpeed) KeepLowSpeed = 1;
  return text;
}

// ---------------------------------------------------------------- status and clock

const char* PhoneLink::ReadRevision() { return Command("AT+CGMR\r", nullptr, true, 500); }
const char* PhoneLink::ReadSerialNumber() { return Command("AT+CGSN\r", nullptr, true, 500); }
const char* PhoneLink::ReadSubscriberId() { return Command("AT+CIMI\r", nullptr, true, 500); }

bool PhoneLink::ReadBattery(int* status, int* charge) {
  const char* text = Command("AT+CBC\r", nullptr, true, 5000);
  return text && ParseTwoNumbers(text, "+CBC:", status, charge);
}

bool PhoneLink::ReadSignal(int* rssi, int* ber) {
  const char* text = Command("AT+CSQ\r", nullptr, true, 5000);
  return text && ParseTwoNumbers(text, "+CSQ:", rssi, ber);
}

bool PhoneLink::ReadServiceCenter(std::string* number) {
  const char* text = Command("AT+CSCA?\r", nullptr, true, 5000);
  return text && ParseServiceCenter(text, number);
}

int PhoneLink::QueryObjectCount(std::string_view kind) {
  const char* text = Command("AT^SBNR=?\r", nullptr, true, 5000);
  return text ? ParseObjectCount(text, kind) : 0;
}

int PhoneLink::QueryDatabaseCount() {
  const char* text = Command("AT^SDBR=?\r", nullptr, false, 5000);
  return text ? ParseDatabaseCount(text) : 0;
}

bool PhoneLink::ReadClock(SystemTime* time) {
  const char* text = Command("AT+CCLK?\r", nullptr, true, 5000);
  return text && ParseClock(text, time);
}

bool PhoneLink::WriteClock(const SystemTime& t) {
  const std::string command =
      Format("AT+CCLK=\"%02d/%02d/%02d,%02d:%02d:%02d\"\r", int{t.year}, int{t.month}, int{t.day},
             int{t.hour}, int{t.minute}, int{t.second});
  return Command(command, nullptr, true, 5000) != nullptr;
}

bool PhoneLink::ToggleRingTone() { return Command("AT^SRTC\r", nullptr, true, 5000) != nullptr; }

// ---------------------------------------------------------------- phonebook

bool PhoneLink::ReadPhonebookStatus(int* used, int* total) {
  const char* text = Command("AT+CPBS?\r", nullptr, true, 5000);
  return text && ParseStorageStatus(text, "+CPBS:", used, total);
}

bool PhoneLink::SelectPhonebook(std::string_view storage) {
  if (!IsSafeStorageName(storage)) return false;
  if (!Command("AT+CPBS=\"" + std::string(storage) + "\"\r", nullptr, true, 5000)) return false;
  Command("AT+CSCS=\"UCS2\"\r", nullptr, true, 5000);
  return true;
}

bool PhoneLink::ReadPhonebookEntry(int index, std::string* name, std::string* number) {
  name->clear();
  number->clear();
  const char* text = Command(Format("AT+CPBR=%i\r", index), nullptr, true, 5000);
  if (!text) return false;
  if (ParsePhonebookEntry(text, name, number)) {
    SetLastLinkError(LinkError::kNone);
  } else {
    SetLastLinkError(LinkError::kEmpty);
  }
  return true;
}

bool PhoneLink::WritePhonebookEntry(int index, std::optional<std::string_view> name,
                                    std::string_view number) {
  if (!name) return Command(Format("AT+CPBW=%i\r", index), nullptr, true, 5000) != nullptr;
  // The number goes into a quoted field as it is: refuse anything that would end it.
  if (!IsSafeQuotedField(number)) return false;
  std::string command = Format("AT+CPBW=%i,\"", index) + std::string(number) + "\",,\"" +
                        EncodeUcs2Hex(*name) + "\"\r";
  return Command(command, nullptr, true, 5000) != nullptr;
}

// ---------------------------------------------------------------- SMS storage

bool PhoneLink::SelectSmsStorage(std::string_view storage) {
  if (!IsSafeStorageName(storage)) return false;
  return Command("AT+CPMS=" + std::string(storage) + "\r", nullptr, true, 5000) != nullptr;
}

bool PhoneLink::ReadSmsStorageStatus(int* used, int* total) {
  const char* text = Command("AT+CPMS?\r", nullptr, true, 5000);
  return text && ParseStorageStatus(text, "+CPMS:", used, total);
}

bool PhoneLink::ListMessages(int stat) {
  listing_ = CommandText(Format("AT^SMGL=%i\r", stat), kAtOk, false, 5000);
  listing_pos_ = 0;
  return listing_.has_value();
}

std::optional<ListedMessage> PhoneLink::NextListedMessage() {
  if (!listing_ || !IsOpen()) return std::nullopt;
  auto entry = NextSmglEntry(*listing_, &listing_pos_);
  if (!entry) {
    listing_.reset();
    return std::nullopt;
  }
  return ListedMessage{entry->index, entry->status, std::move(entry->pdu)};
}

int PhoneLink::CountUnreadMessages() {
  if (!ListMessages(0)) return 0;
  return CountSmglEntries(*listing_);
}

bool PhoneLink::StoreMessage(std::span<const std::uint8_t> pdu, int mode) {
  if (pdu.empty()) return false;
  const std::string announce =
      Format("AT+%s=%i\r", mode == 1 ? "CMGS" : "CMGW", static_cast<int>(pdu.size()) - 1);
  if (!Command(announce, kAtPrompt.data(), false, 5000)) return false;
  std::string body = EncodeHexPairs(pdu);
  body.push_back(kAtEndOfData);
  const char* answer = Command(body, nullptr, true, mode == 1 ? 10000 : 5000);
  if (!answer) return false;
  const char* colon = std::strchr(answer, ':');
  if (!colon) return false;
  const int index = ReadDecimal(colon + 1);
  if (mode == 2 && index != 0) return SendStoredMessage(index);
  return true;
}

bool PhoneLink::SendStoredMessage(int index) {
  return Command(Format("AT+CMSS=%i\r", index), nullptr, true, 10000) != nullptr;
}

bool PhoneLink::DeleteMessage(int index) {
  return Command(Format("AT+CMGD=%i\r", index), nullptr, true, 5000) != nullptr;
}

bool PhoneLink::ReadMessage(int index) {
  return Command(Format("AT+CMGR=%i\r", index), nullptr, true, 5000) != nullptr;
}

}  // namespace phonaria
