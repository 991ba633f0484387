// PhoneLink: the one connection to the phone, a facade over its layers — the
// serial port, the AT channel, the BFB channel, the OBEX session and the
// binary-object commands — that keeps the mode flags and offers the
// operations the pages use.
//
// Text results are valid until the next exchange on the same link, nullptr
// for failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phone/at_channel.h"
#include "phone/bfb_channel.h"
#include "phone/binary_objects.h"
#include "phone/folder_entry.h"
#include "phone/obex_session.h"
#include "phone/paged_buffer.h"
#include "phone/serial_port.h"
#include "phone/transfer_progress.h"

namespace phonaria {

// One entry of an SMS listing: storage index, record status (1 unread,
// 3 read, 2 unsent, 4 sent) and the PDU bytes as the phone holds them.
struct ListedMessage {
  int index = 0;
  int status = 0;
  std::vector<std::uint8_t> pdu;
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
  // abrupt = false leaves BFB mode first.
  void Close(bool abrupt);
  bool IsOpen() const { return port_.IsOpen(); }
  bool IsBfbMode() const { return bfb_mode_; }
  bool IsInfrared() const { return infrared_; }
  int baud_rate() const { return baud_rate_; }

  // `command` is the whole line with its CR; success nullptr means "OK".
  const char* Transact(std::string_view command, const char* success, int timeout_ms);
  const char* Command(std::string_view command, const char* success, bool first_line_only,
                      int timeout_ms);
  bool Ping(int tries);

  // ---- Identification ----
  const char* ReadManufacturer();
  const char* ReadModel();  // sets ExtensionDisabled / KeepLowSpeed

  // ---- Status and clock ----
  const char* ReadRevision();
  const char* ReadSerialNumber();
  const char* ReadSubscriberId();
  bool ReadBattery(int* status, int* charge);
  bool ReadSignal(int* rssi, int* ber);
  bool ReadServiceCenter(std::string* number);
  int QueryObjectCount(std::string_view kind);
  int QueryDatabaseCount();
  bool ReadClock(SystemTime* time);
  bool WriteClock(const SystemTime& time);  // year as the phone wants it (two digits)
  bool ToggleRingTone();

  // ---- Phonebook ----
  bool ReadPhonebookStatus(int* used, int* total);
  bool SelectPhonebook(std::string_view storage);
  // True also for a free slot: then GetLastLinkError() == LinkError::kEmpty.
  bool ReadPhonebookEntry(int index, std::string* name, std::string* number);
  // name nullopt deletes the entry.
  bool WritePhonebookEntry(int index, std::optional<std::string_view> name,
                           std::string_view number);

  // ---- SMS storage ----
  bool SelectSmsStorage(std::string_view storage);
  bool ReadSmsStorageStatus(int* used, int* total);
  bool ListMessages(int stat);
  std::optional<ListedMessage> NextListedMessage();
  int CountUnreadMessages();
  // mode 0 write (CMGW), 1 send (CMGS), 2 write then send from storage.
  bool StoreMessage(std::span<const std::uint8_t> pdu, int mode);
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
  bool WriteCalendarObject(int index, const std::uint8_t* data, std::size_t size);
  // Bytes stored, 0 on a malformed answer, -1 when the command failed.
  long ReadBitmapObject(int index, std::uint8_t* buffer, std::size_t capacity);
  bool WriteBitmapObject(int index, const std::uint8_t* data, std::size_t size,
                         const TransferProgress& progress);
  // Appends the melody bytes to `out`; same results as ReadBitmapObject.
  long ReadMelodyObject(int index, std::vector<std::uint8_t>* out);
  bool WriteMelodyObject(int index, const std::uint8_t* data, std::size_t size,
                         const TransferProgress& progress);

  // ---- OBEX files ----
  bool SetPath(const std::optional<std::u16string>& name, bool create);
  // `path` uses "\" as separator.
  bool ChangeFolder(std::string_view path, bool create);
  // filter e.g. ".vcf" or empty for all.
  bool ListFolder(FolderEntryList* list, std::string_view filter, bool folders);
  // Byte count, 0 on failure; never more than `capacity`.
  std::size_t GetFile(std::string_view name, std::uint8_t* buffer, std::size_t capacity);
  // Whole file into `out` (fails when it does not fit); tells an empty file from a failure.
  bool GetFileInto(std::string_view name, PagedBuffer* out);
  bool PutFile(std::string_view name, std::span<const std::uint8_t> data,
               const TransferProgress& progress);
  bool DeleteFile(std::string_view name);
  // Paths use "/" and start at the root.
  bool RenameFile(std::string_view old_path, std::string_view new_path);
  bool ReadMemoryInfo(long long* total, long long* free);
  bool FormatMemory();
  // The first 1024 bytes of an entry file of the current folder; nullopt when nothing was read.
  std::optional<std::string> ReadContactFile(std::string_view file_name);
  std::optional<std::string> ReadCalendarFile(std::string_view file_name);

  // Every byte written/read and every line-speed change, for diagnosis and tests.
  void SetTranscript(SerialPort::Transcript transcript) { port_.SetTranscript(std::move(transcript)); }

 private:
  // A time-out or a failed device: drops the link when DisconnectOnError is set.
  void LineFailed();
  // An AT command in the mode the link is in: the answer after the echo, and
  // the part of it used.
  std::optional<std::string> TransactText(std::string_view command, std::string_view success,
                                          int timeout_ms);
  std::optional<std::string> CommandText(std::string_view command, std::string_view success,
                                         bool first_line_only, int timeout_ms);
  // Keeps `text` for the caller until the next exchange.
  const char* Keep(std::optional<std::string> text);

  SerialPort port_;
  AtChannel at_{port_, [this] { LineFailed(); }};
  BfbChannel bfb_{port_, at_, [this] { LineFailed(); }};
  ObexSession obex_{bfb_};
  BinaryObjects objects_{[this](std::string_view command, std::string_view success,
                                bool first_line_only, int timeout_ms) {
    return CommandText(command, success, first_line_only, timeout_ms);
  }};
  std::string answer_;                  // the text last handed out
  std::optional<std::string> listing_;  // the SMS listing being walked
  std::size_t listing_pos_ = 0;
  bool infrared_ = false;
  bool bfb_mode_ = false;
  int baud_rate_ = 0;
};

// ---- The program's one link ----
// Opens and identifies the phone on first use (see the settings of the link
// host), switches it to BFB mode when allowed; later calls return the open link
// without any exchange. silent = true shows nothing. nullptr on failure.
PhoneLink* ConnectPhone(bool silent);
// Closes the global link (leaving BFB mode first) when it is open.
void DisconnectPhone();
bool IsPhoneConnected();
bool IsBfbMode();
// The global link itself (for the pages that only read its flags).
PhoneLink& GlobalPhoneLink();

}  // namespace phonaria
