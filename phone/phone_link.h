// PhoneLink: the one connection to the phone, a facade over its layers — the
// serial port, the AT channel, the BFB channel, the OBEX session and the
// binary-object commands — that keeps the mode flags and offers the
// operations the pages use.
//
// Results are values: texts, numbers and records are nullopt when the
// exchange failed or the answer lacked what was asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phone/at_channel.h"
#include "phone/bfb_channel.h"
#include "phone/binary_objects.h"
#include "phone/folder_entry.h"
#include "phone/link_error.h"
#include "phone/obex_session.h"
#include "phone/serial_port.h"
#include "phone/transfer_progress.h"

namespace phonaria {

// "+CBC": connection status (0 on battery, 1 on the charger, 2 no battery) and charge level.
struct BatteryStatus {
  int status = 0;
  int charge = 0;
};

// "+CSQ": received-signal-strength and bit-error-rate codes, as the phone gives them.
struct SignalQuality {
  int rssi = 0;
  int ber = 0;
};

// Fill level of a phonebook or message storage.
struct StorageStatus {
  int used = 0;
  int total = 0;
};

// One phonebook position as read.
struct PhonebookSlot {
  enum class State {
    kFailed,  // no usable answer
    kEmpty,   // a free position, or one the phone answered without a readable entry
    kEntry,
  };
  State state = State::kFailed;
  std::string name;  // both empty unless kEntry
  std::string number;
};

// The listing filter of "AT^SMGL" (the GSM stat values).
enum class SmsListFilter {
  kReceivedUnread = 0,
  kReceivedRead = 1,
  kStoredUnsent = 2,
  kStoredSent = 3,
  kAll = 4,
};

// One entry of an SMS listing: storage index, record status (1 unread,
// 3 read, 2 unsent, 4 sent) and the PDU bytes as the phone holds them.
struct ListedMessage {
  int index = 0;
  int status = 0;
  std::vector<std::uint8_t> pdu;
};

enum class StoreMode {
  kWrite,          // into storage (CMGW)
  kSend,           // at once (CMGS)
  kWriteThenSend,  // into storage, then sent from there (CMGW, CMSS)
};

class PhoneLink {
 public:
  PhoneLink() = default;
  PhoneLink(const PhoneLink&) = delete;
  PhoneLink& operator=(const PhoneLink&) = delete;
  // Does not close the port; the owner calls Close (or DisconnectPhone) first.
  virtual ~PhoneLink() = default;

  // Flags read by the pages.
  int DisconnectOnError = 0;
  int KeepLowSpeed = 0;
  int ExtensionDisabled = 0;

  // ---- Transport and AT transaction ----
  // Opens port `port` (0 = infrared device, 1..8 = COM1..COM8 as mapped by the
  // host's settings). Fails (and leaves the link closed) when already open.
  bool Open(int port, int baud, int dtr);
  // Same, on an explicit device path (`infrared` marks the infrared device).
  bool OpenDevice(const std::string& path, bool infrared, int baud, int dtr);
  // Why the last Open failed; kNone after one that succeeded.
  LinkError last_error() const { return last_error_; }
  // abrupt = false leaves BFB mode first.
  void Close(bool abrupt);
  bool IsOpen() const { return port_.IsOpen(); }
  bool IsBfbMode() const { return bfb_mode_; }
  bool IsInfrared() const { return infrared_; }
  int baud_rate() const { return baud_rate_; }

  // `command` is the whole line with its CR; the answer is read until it holds
  // `success` (failing at once on "ERROR"). In AT mode the answer starts after
  // the phone's echo; in BFB mode (no echo) at its start.
  std::optional<std::string> Transact(std::string_view command, std::string_view success,
                                      int timeout_ms);
  // Transact, then the answer past its leading line breaks, and with
  // `first_line_only` only up to the next CR.
  std::optional<std::string> Command(std::string_view command, std::string_view success,
                                     bool first_line_only, int timeout_ms);
  bool Ping(int tries);

  // ---- Identification ----
  std::optional<std::string> ReadManufacturer();
  std::optional<std::string> ReadModel();  // sets ExtensionDisabled / KeepLowSpeed

  // ---- Status and clock ----
  std::optional<std::string> ReadRevision();
  std::optional<std::string> ReadSerialNumber();
  std::optional<std::string> ReadSubscriberId();
  std::optional<BatteryStatus> ReadBattery();
  std::optional<SignalQuality> ReadSignal();
  std::optional<std::string> ReadServiceCenter();
  // The highest index the phone takes for objects of `kind` ("vcf", "vcs").
  std::optional<int> QueryObjectCount(std::string_view kind);
  std::optional<int> QueryDatabaseCount();
  // Four-digit year; fields the answer does not give are 0.
  std::optional<SystemTime> ReadClock();
  bool WriteClock(const SystemTime& time);  // year as the phone wants it (two digits)
  bool ToggleRingTone();

  // ---- Phonebook ----
  std::optional<StorageStatus> ReadPhonebookStatus();
  bool SelectPhonebook(std::string_view storage);
  PhonebookSlot ReadPhonebookEntry(int index);
  // name nullopt deletes the entry.
  bool WritePhonebookEntry(int index, std::optional<std::string_view> name,
                           std::string_view number);

  // ---- SMS storage ----
  // The storage listed and read; with `writes_too` also the one messages are written into.
  bool SelectSmsStorage(std::string_view storage, bool writes_too = false);
  std::optional<StorageStatus> ReadSmsStorageStatus();
  // The listed messages that decode, in the phone's order; undecodable entries are skipped.
  std::optional<std::vector<ListedMessage>> ListMessages(SmsListFilter filter);
  // Every entry the phone lists as received-unread, decodable or not.
  std::optional<int> CountUnreadMessages();
  // `status` (a record status: unread, read, unsent, sent) is given to a write as its GSM
  // stat; without it the phone files the message as it chooses (unsent for a write).
  bool StoreMessage(std::span<const std::uint8_t> pdu, StoreMode mode, std::optional<int> status = std::nullopt);
  bool SendStoredMessage(int index);
  bool DeleteMessage(int index);
  bool ReadMessage(int index);

// ---- BFB mode ----
  bool EnterBfbMode();
  bool LeaveBfbMode();
  // For a phone that did not answer "AT": one left in BFB mode by an earlier
  // abrupt close is asked to return to AT mode at either BFB line speed.
  void RecoverAtMode();

  // ---- Binary objects ----
  // Calendar: the joined entry text, nullopt on failure or when empty.
  std::optional<std::string> ReadCalendarObject(int index);
  // The same, telling a failed command apart from a free index.
  struct CalendarSlot {
    enum class State { kFailed, kEmpty, kEntry };
    State state = State::kFailed;
    std::string text;  // kEntry only
  };
  CalendarSlot ReadCalendarSlot(int index);
  // An address-book card by number, on phones without OBEX: nullopt when the command
  // failed, empty for a free number.
  std::optional<std::vector<std::uint8_t>> ReadContactObject(int index);
  // Bitmaps and melodies: nullopt when the command failed; empty when the
  // answer was malformed or held no object. A bitmap part that does not fit
  // in what is left of `capacity` ends the read with the parts before it.
  std::optional<std::vector<std::uint8_t>> ReadBitmapObject(int index, std::size_t capacity);
  std::optional<std::vector<std::uint8_t>> ReadMelodyObject(int index);
  // Writes in parts of 176 bytes (no bytes at all fail); nullopt deletes the object.
  bool WriteCalendarObject(int index, std::optional<std::span<const std::uint8_t>> data);
  bool WriteContactObject(int index, std::optional<std::span<const std::uint8_t>> data);
  bool WriteBitmapObject(int index, std::optional<std::span<const std::uint8_t>> data,
                         const TransferProgress& progress);
  bool WriteMelodyObject(int index, std::optional<std::span<const std::uint8_t>> data,
                         const TransferProgress& progress);

  // ---- OBEX files ----
  bool SetPath(const std::optional<std::u16string>& name, bool create);
  // `path` uses "\" as separator; enters BFB mode first when needed.
  bool ChangeFolder(std::string_view path, bool create);
  // A folder of the current one by its whole name (a "\" in it is no separator), and back
  // to the parent: how a name the phone listed is entered.
  bool EnterFolder(std::string_view name);
  bool LeaveFolder();
  // The current folder's files and, with `folders`, then its folders; filter
  // e.g. ".vcf" or empty for all.
  std::optional<FolderEntryList> ListFolder(std::string_view filter, bool folders);
  // A whole file of the current folder; nullopt when it could not be read or
  // is larger than `capacity`.
  std::optional<std::vector<std::uint8_t>> GetFile(std::string_view name, std::size_t capacity);
  bool PutFile(std::string_view name, std::span<const std::uint8_t> data,
               const TransferProgress& progress);
  bool DeleteFile(std::string_view name);
  // Paths use "/" and start at the root.
  bool RenameFile(std::string_view old_path, std::string_view new_path);
  // Enters BFB mode first when needed.
  std::optional<MemoryInfo> ReadMemoryInfo();
  bool FormatMemory();
  // The first 1024 bytes of an entry file of the current folder; nullopt when nothing was read.
  std::optional<std::string> ReadContactFile(std::string_view file_name);
  std::optional<std::string> ReadCalendarFile(std::string_view file_name);

  // Every byte written/read and every line-speed change, for diagnosis and tests.
  void SetTranscript(SerialPort::Transcript transcript) { port_.SetTranscript(std::move(transcript)); }

 private:
  // A time-out or a failed device: drops the link when DisconnectOnError is set.
  void LineFailed();

  SerialPort port_;
  AtChannel at_{port_, [this] { LineFailed(); }};
  BfbChannel bfb_{port_, at_, [this] { LineFailed(); }};
  ObexSession obex_{bfb_};
  BinaryObjects objects_{[this](std::string_view command, std::string_view success,
                                bool first_line_only, int timeout_ms) {
    return Command(command, success, first_line_only, timeout_ms);
  }};
  LinkError last_error_ = LinkError::kNone;
  bool infrared_ = false;
  bool bfb_mode_ = false;
  int baud_rate_ = 0;
};

// ---- The program's one link ----
// Opens and identifies the phone on first use (see the settings of the link
// host), switches it to BFB mode when allowed; later calls return the open link
// without any exchange. silent = true shows nothing. nullptr on failure; when
// the port could not be opened, GlobalPhoneLink().last_error() tells why.
PhoneLink* ConnectPhone(bool silent);
// What the program tells a user who may not open the device at `path`: the fix is
// membership of the device's group (usually "dialout").
std::string NoPermissionText(const std::string& path);
// Closes the global link (leaving BFB mode first) when it is open.
void DisconnectPhone();
bool IsPhoneConnected();
bool IsBfbMode();
// The global link itself (for the pages that only read its flags).
PhoneLink& GlobalPhoneLink();

}  // namespace phonaria
