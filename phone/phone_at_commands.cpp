// PhoneLink: identification, status and clock, phonebook and SMS storage commands.
#include <cstdio>
#include <string>

#include "phone/at_answers.h"
#include "phone/model_quirks.h"
#include "phone/phone_link.h"

namespace phonaria {
namespace {

constexpr int kIdentifyTimeoutMs = 500;
constexpr int kTimeoutMs = 5000;
constexpr int kSendTimeoutMs = 10000;  // a message sent waits for the network

std::string Indexed(std::string_view command, int index) {
  return std::string(command) + std::to_string(index) + "\r";
}

// Taking the result of Command directly folds a failed command and an answer without a readable
// status into the same nullopt.
std::optional<StorageStatus> StorageStatusIn(const std::optional<std::string>& answer,
                                             std::string_view prefix) {
  StorageStatus status;
  if (!answer || !ParseStorageStatus(*answer, prefix, &status.used, &status.total)) return std::nullopt;
  return status;
}

}  // namespace

// ---------------------------------------------------------------- identification

std::optional<std::string> PhoneLink::ReadManufacturer() {
  // DisconnectOnError is held at 0 over both attempts and put back whatever they gave. There is no
  // return in between, and a new one would have to restore it too.
  const int saved = DisconnectOnError;
  DisconnectOnError = 0;
  std::optional<std::string> text = Command("AT+CGMI\r", kAtOk, true, kIdentifyTimeoutMs);
  if (!text) text = Command("AT+CGMI\r", kAtOk, true, kIdentifyTimeoutMs);
  DisconnectOnError = saved;
  return text;
}

std::optional<std::string> PhoneLink::ReadModel() {
  // Both flags are cleared before the query, so a failed one does not leave the previous model's
  // settings behind. QuirkOfModel gives at most one quirk, so at most one flag is set afterwards;
  // a nullopt compares unequal to both and leaves them at 0.
  ExtensionDisabled = 0;
  KeepLowSpeed = 0;
  std::optional<std::string> text = Command("AT+CGMM\r", kAtOk, true, kIdentifyTimeoutMs);
  if (!text) return std::nullopt;
  const std::optional<ModelQuirk> quirk = QuirkOfModel(*text);
  if (quirk == ModelQuirk::kNoExtension) ExtensionDisabled = 1;
  if (quirk == ModelQuirk::kKeepLowSpeed) KeepLowSpeed = 1;
  return text;
}

// ---------------------------------------------------------------- status and clock

std::optional<std::string> PhoneLink::ReadRevision() {
  return Command("AT+CGMR\r", kAtOk, true, kIdentifyTimeoutMs);
}

std::optional<std::string> PhoneLink::ReadSerialNumber() {
  return Command("AT+CGSN\r", kAtOk, true, kIdentifyTimeoutMs);
}

std::optional<std::string> PhoneLink::ReadSubscriberId() {
  return Command("AT+CIMI\r", kAtOk, true, kIdentifyTimeoutMs);
}

std::optional<BatteryStatus> PhoneLink::ReadBattery() {
  const std::optional<std::string> text = Command("AT+CBC\r", kAtOk, true, kTimeoutMs);
  BatteryStatus battery;
  if (!text || !ParseTwoNumbers(*text, "+CBC:", &battery.status, &battery.charge)) return std::nullopt;
  return battery;
}

std::optional<SignalQuality> PhoneLink::ReadSignal() {
  const std::optional<std::string> text = Command("AT+CSQ\r", kAtOk, true, kTimeoutMs);
  SignalQuality signal;
  if (!text || !ParseTwoNumbers(*text, "+CSQ:", &signal.rssi, &signal.ber)) return std::nullopt;
  return signal;
}

std::optional<std::string> PhoneLink::ReadServiceCenter() {
  const std::optional<std::string> text = Command("AT+CSCA?\r", kAtOk, true, kTimeoutMs);
  std::string number;
  if (!text || !ParseServiceCenter(*text, &number)) return std::nullopt;
  return number;
}

std::optional<int> PhoneLink::QueryObjectCount(std::string_view kind) {
  const std::optional<std::string> text = Command("AT^SBNR=?\r", kAtOk, true, kTimeoutMs);
  if (!text) return std::nullopt;
  return ParseObjectCount(*text, kind);
}

std::optional<int> PhoneLink::QueryDatabaseCount() {
  const std::optional<std::string> text = Command("AT^SDBR=?\r", kAtOk, false, kTimeoutMs);
  if (!text) return std::nullopt;
  return ParseDatabaseCount(*text);
}

std::optional<SystemTime> PhoneLink::ReadClock() {
  const std::optional<std::string> text = Command("AT+CCLK?\r", kAtOk, true, kTimeoutMs);
  SystemTime time;
  if (!text || !ParseClock(*text, &time)) return std::nullopt;
  return time;
}

bool PhoneLink::WriteClock(const SystemTime& t) {
  char command[64];
  // %02d pads but does not cut: month 3 becomes 03, while a year of 2005 would go out with four
  // digits, so t.year has to hold the two-digit form. The braces make the compiler reject a field
  // type that int cannot hold in full.
  std::snprintf(command, sizeof command, "AT+CCLK=\"%02d/%02d/%02d,%02d:%02d:%02d\"\r", int{t.year},
                int{t.month}, int{t.day}, int{t.hour}, int{t.minute}, int{t.second});
  return Command(command, kAtOk, true, kTimeoutMs).has_value();
}

bool PhoneLink::ToggleRingTone() { return Command("AT^SRTC\r", kAtOk, true, kTimeoutMs).has_value(); }

// ---------------------------------------------------------------- phonebook

std::optional<StorageStatus> PhoneLink::ReadPhonebookStatus() {
  return StorageStatusIn(Command("AT+CPBS?\r", kAtOk, true, kTimeoutMs), "+CPBS:");
}

bool PhoneLink::SelectPhonebook(std::string_view storage) {
  if (!IsSafeStorageName(storage)) return false;
  if (!Command("AT+CPBS=\"" + std::string(storage) + "\"\r", kAtOk, true, kTimeoutMs)) return false;
  // The result is ignored, as the selection itself has already succeeded. The character set
  // matters to WritePhonebookEntry, which sends names in UCS2 form, so a phonebook has to be
  // selected before entries are written.
  Command("AT+CSCS=\"UCS2\"\r", kAtOk, true, kTimeoutMs);
  return true;
}

PhonebookSlot PhoneLink::ReadPhonebookEntry(int index) {
  PhonebookSlot slot;
  const std::optional<std::string> text = Command(Indexed("AT+CPBR=", index), kAtOk, true, kTimeoutMs);
  if (!text) return slot;
  // An answer without a readable entry is a free position.
  slot.state = ParsePhonebookEntry(*text, &slot.name, &slot.number) ? PhonebookSlot::State::kEntry
                                                                    : PhonebookSlot::State::kEmpty;
  // A parse that fails partway may have filled one of the strings; a free position is returned
  // with both empty.
  if (slot.state == PhonebookSlot::State::kEmpty) {
    slot.name.clear();
    slot.number.clear();
  }
  return slot;
}

bool PhoneLink::WritePhonebookEntry(int index, std::optional<std::string_view> name,
                                    std::string_view number) {
  // An index alone clears the position, and the number is then ignored. An empty name is a
  // different case: it still writes an entry with the number.
  if (!name) return Command(Indexed("AT+CPBW=", index), kAtOk, true, kTimeoutMs).has_value();
  // The number goes into a quoted field as it is: refuse anything that would end it.
  if (!IsSafeQuotedField(number)) return false;
  // The empty field between the commas leaves the type of the number to the phone.
  const std::string command = "AT+CPBW=" + std::to_string(index) + ",\"" + std::string(number) +
                              "\",,\"" + EncodeUcs2Hex(*name) + "\"\r";
  return Command(command, kAtOk, true, kTimeoutMs).has_value();
}

// ---------------------------------------------------------------- SMS storage

bool PhoneLink::SelectSmsStorage(std::string_view storage, bool writes_too) {
  if (!IsSafeStorageName(storage)) return false;
  std::string command = "AT+CPMS=" + std::string(storage);
  // The first storage is the one messages are read and deleted in, the second the one they are
  // written to and sent from: "SM" with writes_too gives AT+CPMS=SM,SM. StoreMessage and
  // SendStoredMessage work on the second.
  if (writes_too) command += "," + std::string(storage);
  return Command(command + "\r", kAtOk, true, kTimeoutMs).has_value();
}

std::optional<StorageStatus> PhoneLink::ReadSmsStorageStatus() {
  return StorageStatusIn(Command("AT+CPMS?\r", kAtOk, true, kTimeoutMs), "+CPMS:");
}

std::optional<std::vector<ListedMessage>> PhoneLink::ListMessages(SmsListFilter filter) {
  const std::optional<std::string> text =
      Command(Indexed("AT^SMGL=", static_cast<int>(filter)), kAtOk, false, kTimeoutMs);
  if (!text) return std::nullopt;
  std::vector<ListedMessage> messages;
  std::size_t cursor = 0;
  // The cursor carries the position from one call to the next, and the loop ends when no entry is
  // left. An answer without entries gives an empty list; nullopt stands only for a failed command.
  while (auto entry = NextSmglEntry(*text, &cursor))
    messages.push_back(ListedMessage{entry->index, entry->status, std::move(entry->pdu)});
  return messages;
}

std::optional<int> PhoneLink::CountUnreadMessages() {
  const std::optional<std::string> text =
      Command(Indexed("AT^SMGL=", static_cast<int>(SmsListFilter::kReceivedUnread)), kAtOk, false,
              kTimeoutMs);
  if (!text) return std::nullopt;
  return CountSmglEntries(*text);
}

bool PhoneLink::StoreMessage(std::span<const std::uint8_t> pdu, StoreMode mode, std::optional<int> status) {
  // The length announced is the TPDU's: the service-centre field (its length octet first)
  // is not counted.
  if (pdu.empty() || pdu.size() <= std::size_t{pdu[0]} + 1) return false;
  // pdu[0] counts the service-centre bytes after it, and the check above makes sure that at least
  // one TPDU byte follows them. With pdu[0] = 7, a PDU of 8 bytes is refused and one of 20 bytes
  // announces 20 - 1 - 7 = 12.
  std::string announce = std::string(mode == StoreMode::kSend ? "AT+CMGS=" : "AT+CMGW=") +
                         std::to_string(static_cast<int>(pdu.size()) - 1 - pdu[0]);
  if (mode != StoreMode::kSend && status) announce += "," + std::to_string(StatOfSmsStatus(*status));
  announce += "\r";
  // The phone has to show its prompt before the body may follow; without it nothing more is sent.
  if (!Command(announce, kAtPrompt, false, kTimeoutMs)) return false;
  // The body carries the whole PDU with the service-centre field, although the announced length
  // leaves that out. kAtEndOfData ends it in place of a carriage return.
  std::string body = EncodeHexPairs(pdu);
  body.push_back(kAtEndOfData);
  const std::optional<std::string> answer =
      Command(body, kAtOk, true, mode == StoreMode::kSend ? kSendTimeoutMs : kTimeoutMs);
  if (!answer) return false;
  // "+CMGS: <reference>" or "+CMGW: <storage index>".
  const std::size_t colon = answer->find(':');
  if (colon == std::string::npos) return false;
  // Only kWriteThenSend uses the number: "+CMGW: 12" makes it send the message at index 12. For
  // kSend it is the message reference and is dropped.
  const int index = ReadDecimal(std::string_view(*answer).substr(colon + 1));
  if (mode == StoreMode::kWriteThenSend && index != 0) return SendStoredMessage(index);
  return true;
}

bool PhoneLink::SendStoredMessage(int index) {
  return Command(Indexed("AT+CMSS=", index), kAtOk, true, kSendTimeoutMs).has_value();
}

bool PhoneLink::DeleteMessage(int index) {
  return Command(Indexed("AT+CMGD=", index), kAtOk, true, kTimeoutMs).has_value();
}

// The message text is dropped and only success is reported. By the SMS command standard, reading
// also turns a received unread message into a read one.
bool PhoneLink::ReadMessage(int index) {
  return Command(Indexed("AT+CMGR=", index), kAtOk, true, kTimeoutMs).has_value();
}

}  // namespace phonaria
