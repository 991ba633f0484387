// phonaria-tool's phone commands: info, pb, sms, fs, obj (and backup, in backup_commands.cpp, and restore, in restore_command.cpp) on the program's phone link.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "phone/at_answers.h"
#include "phone/link_host.h"
#include "phone/phone_link.h"
#include "phone/serial_port.h"
#include "tools/phonaria-tool/commands.h"

namespace phonaria::tool {
namespace {

// Prints one line on stderr and hands back kFailed, so a command can end with "return Fail(...)"
// and pass the result on as its status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "phonaria-tool: %s\n", message.c_str());
  return kFailed;
}

// Replaces whatever *out held. The stream buffer iterators copy raw bytes without skipping
// whitespace, and an empty file counts as success with an empty vector.
bool ReadLocalFile(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Opening with trunc empties an existing file before the first byte is written, so its earlier
// content is gone even when the write then fails.
bool WriteLocalFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Phone paths may use "\" or "/"; returns the "\"-separated form starting at the root.
std::string PhonePath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  // An empty path becomes "\", and "a/b/" becomes "\a\b". The loop below strips trailing
  // separators, but its size test keeps the single one that stands for the root.
  if (path.empty() || path[0] != '\\') path.insert(path.begin(), '\\');
  while (path.size() > 1 && path.back() == '\\') path.pop_back();
  return path;
}

// Splits "\a\b\c.txt" into folder "\a\b" and name "c.txt".
void SplitPhonePath(const std::string& path, std::string* folder, std::string* name) {
  // Expects a path from PhonePath, which has at least one separator. For "\c.txt" the separator is
  // at 0, and the folder must be "\" rather than an empty string; for "\" alone the name comes out
  // empty.
  std::size_t sep = path.rfind('\\');
  *folder = path.substr(0, sep == 0 ? 1 : sep);
  *name = path.substr(sep + 1);
}

// Takes a whole decimal number from 0 to 1'000'000 and leaves *value untouched on failure.
bool ParseInt(const std::string& text, int* value) {
  // strtol on an empty string gives 0 with end at the terminator, which the check below would
  // accept as a number.
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // Rejects trailing characters, as in "12x", where end stops at the x. A number too large for
  // long comes back as LONG_MAX or LONG_MIN, so the range test catches it too.
  if (*end != 0 || v < 0 || v > 1'000'000) return false;
  *value = static_cast<int>(v);
  return true;
}

// Pads every field with zeros, so the fields line up and sort as text: 9 March 2004, 7:05 is
// "2004-03-09 07:05:00".
std::string FormatTime(const SystemTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// Connects silently: the tool reports its own one-line failures; the phone pane is not shown.
class ToolHost : public StderrLinkHost {
 public:
  using StderrLinkHost::StderrLinkHost;
  void SetPhoneStatusText(std::optional<std::string_view>) override {}
};

// Ties the disconnect to a scope: however the command inside ends, the destructor calls
// DisconnectPhone. It borrows the link and does not delete it.
class Session {
 public:
  explicit Session(PhoneLink* link) : link_(link) {}
  ~Session() { DisconnectPhone(); }
  PhoneLink& link() { return *link_; }

 private:
  PhoneLink* link_;
};

// Asks for each value on its own. One that the phone does not give is printed as "?" and the next
// is still read, so the result is kOk even if every line shows "?".
int Info(PhoneLink& link) {
  auto line = [](const char* key, const std::string& value) {
    std::printf("%s: %s\n", key, value.c_str());
  };
  auto text = [](const std::optional<std::string>& value) { return value.value_or("?"); };
  auto pair = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b); };
  // Used before total, as in "34/250" for 34 entries in a storage of 250.
  auto fill = [](const std::optional<StorageStatus>& status) {
    return status ? std::to_string(status->used) + "/" + std::to_string(status->total) : "?";
  };
  line("manufacturer", text(link.ReadManufacturer()));
  line("model", text(link.ReadModel()));
  line("revision", text(link.ReadRevision()));
  line("imei", text(link.ReadSerialNumber()));
  line("imsi", text(link.ReadSubscriberId()));
  const auto battery = link.ReadBattery();
  line("battery", battery ? pair(battery->status, battery->charge) : "?");
  const auto signal = link.ReadSignal();
  line("signal", signal ? pair(signal->rssi, signal->ber) : "?");
  line("service-centre", text(link.ReadServiceCenter()));
  const auto clock = link.ReadClock();
  line("clock", clock ? FormatTime(*clock) : "?");
  // ReadPhonebookStatus takes no storage name, so the matching SelectPhonebook has to come right
  // before it; if the selection fails, the status is not read. The message storages below follow
  // the same pattern.
  for (const char* storage : {"SM", "ME"}) {
    line((std::string("phonebook-") + storage).c_str(),
         link.SelectPhonebook(storage) ? fill(link.ReadPhonebookStatus()) : "?");
  }
  for (const char* storage : {"SM", "ME"}) {
    line((std::string("sms-") + storage).c_str(),
         link.SelectSmsStorage(storage) ? fill(link.ReadSmsStorageStatus()) : "?");
  }
  line("bfb", link.IsBfbMode() ? "1" : "0");
  return kOk;
}

// Prints index, number and name, separated by tabs, for each filled slot. Entries printed before a
// failed read stay on stdout, although the command then returns kFailed.
int PhonebookList(PhoneLink& link, const std::string& storage) {
  const std::optional<StorageStatus> status =
      link.SelectPhonebook(storage) ? link.ReadPhonebookStatus() : std::nullopt;
  if (!status) return Fail("cannot select phonebook " + storage);
  int found = 0;
  // Slots are numbered from 1 and may have gaps, so the walk ends at the last slot or once all
  // used entries have been seen. With 3 used of 100, in slots 1, 2 and 7, it stops after 7 reads.
  for (int index = 1; index <= status->total && found < status->used; ++index) {
    const PhonebookSlot slot = link.ReadPhonebookEntry(index);
    if (slot.state == PhonebookSlot::State::kFailed)
      return Fail("cannot read phonebook entry " + std::to_string(index));
    // An empty slot must not raise found, or the loop would end before the last filled slots.
    if (slot.state == PhonebookSlot::State::kEmpty) continue;
    ++found;
    std::printf("%d\t%s\t%s\n", index, slot.number.c_str(), slot.name.c_str());
  }
  return kOk;
}

// Prints index, status number and the raw PDU in hexadecimal per message; the text is not decoded
// here.
int SmsList(PhoneLink& link, const std::string& storage) {
  const std::optional<StorageStatus> status =
      link.SelectSmsStorage(storage) ? link.ReadSmsStorageStatus() : std::nullopt;
  if (!status) return Fail("cannot select message storage " + storage);
  // An empty storage is a success with no output, and the phone is not asked for a list.
  if (status->used == 0 || status->total == 0) return kOk;
  const auto messages = link.ListMessages(SmsListFilter::kAll);
  if (!messages) return Fail("cannot list messages");
  for (const ListedMessage& message : *messages)
    std::printf("%d\t%d\t%s\n", message.index, message.status, EncodeHexPairs(message.pdu).c_str());
  return kOk;
}

// args[0] is "fs" and args[1] the verb, which the caller has made sure exists. Every verb also
// tests its exact word count, so a known verb with too few or too many words falls through to the
// usage message at the end.
int FileCommand(PhoneLink& link, const std::vector<std::string>& args) {
  const std::string& verb = args[1];
  auto need = [&](std::size_t n) { return args.size() == n; };
  if (verb == "ls" && need(3)) {
    // ListFolder gets an empty name below, so the folder has to be entered first. The second
    // argument is false here and true only for mkdir.
    if (!link.ChangeFolder(PhonePath(args[2]), false)) return Fail("cannot open folder " + args[2]);
    const std::optional<FolderEntryList> list = link.ListFolder("", true);
    if (!list) return Fail("cannot list folder " + args[2]);
    for (const FolderEntry& e : *list) {
      std::string perms;
      // Letters appear in the order R, W, D and only for bits that are set, so a read-only entry
      // shows "R" and one with no bits leaves the column empty.
      if (e.permissions & kPermRead) perms += 'R';
      if (e.permissions & kPermWrite) perms += 'W';
      if (e.permissions & kPermDelete) perms += 'D';
      std::printf("%c\t%lld\t%s\t%s\t%s\n", e.is_folder ? 'd' : '-', e.size,
                  FormatTime(e.modified).c_str(), perms.c_str(), e.name.c_str());
    }
    return kOk;
  }
  if (verb == "get" && need(4)) {
    std::string folder, name;
    SplitPhonePath(PhonePath(args[2]), &folder, &name);
    if (!link.ChangeFolder(folder, false)) return Fail("cannot open folder " + folder);
    // The file is held in memory in full before the local one is opened, so a failed read from the
    // phone leaves an existing local file as it was.
    const auto file = link.GetFile(name, PagedBuffer::kFileCopyBytes);
    if (!file) return Fail("cannot read " + args[2]);
    if (!WriteLocalFile(args[3], *file)) return Fail("cannot write " + args[3]);
    return kOk;
  }
  if (verb == "put" && need(4)) {
    std::vector<std::uint8_t> data;
    // The local file is read before any call to the phone, so a missing one ends the command
    // without changing the folder there.
    if (!ReadLocalFile(args[2], &data)) return Fail("cannot read " + args[2]);
    std::string folder, name;
    SplitPhonePath(PhonePath(args[3]), &folder, &name);
    if (!link.ChangeFolder(folder, false)) return Fail("cannot open folder " + folder);
    if (!link.PutFile(name, data, nullptr)) return Fail("cannot write " + args[3]);
    return kOk;
  }
  if (verb == "rm" && need(3)) {
    std::string folder, name;
    SplitPhonePath(PhonePath(args[2]), &folder, &name);
    // DeleteFile is given the bare name, so its folder must be the current one by then.
    if (!link.ChangeFolder(folder, false)) return Fail("cannot open folder " + folder);
    if (!link.DeleteFile(name)) return Fail("cannot delete " + args[2]);
    return kOk;
  }
  if (verb == "mv" && need(4)) {
    // Unlike get, put and rm, a rename passes both paths in full from the root, with "/" as
    // separator: "a\b.txt" becomes "/a/b.txt". NEW is therefore not relative to the folder of OLD;
    // "mv \a\x y" names "/y".
    if (!link.ChangeFolder("\\", false)) return Fail("cannot reach the phone's files");
    auto slashes = [](std::string p) {
      p = PhonePath(p);
      for (char& c : p)
        if (c == '\\') c = '/';
      return p;
    };
    if (!link.RenameFile(slashes(args[2]), slashes(args[3])))
      return Fail("cannot rename " + args[2]);
    return kOk;
  }
  if (verb == "mkdir" && need(3)) {
    // There is no separate create call: entering the folder with true as second argument does the
    // work.
    if (!link.ChangeFolder(PhonePath(args[2]), true)) return Fail("cannot create " + args[2]);
    return kOk;
  }
  if (verb == "mem" && need(2)) {
    const std::optional<MemoryInfo> memory = link.ReadMemoryInfo();
    if (!memory) return Fail("cannot read memory information");
    // A figure missing from the answer is printed as -1, which keeps it apart from a real 0.
    std::printf("total: %lld\nfree: %lld\n", memory->total.value_or(-1), memory->free.value_or(-1));
    return kOk;
  }
  return Fail("usage: fs ls PATH | get PHONEPATH LOCALFILE | put LOCALFILE PHONEPATH | rm PATH | "
              "mv OLD NEW | mkdir PATH | mem");
}

// Checks verb, kind and index before the link is used. The size test comes first in the condition
// because the later parts index up to args[3]; ParseInt fills index as a side effect.
int ObjectCommand(PhoneLink& link, const std::vector<std::string>& args) {
  int index = 0;
  if (args.size() != 5 || (args[1] != "get" && args[1] != "put") || !ParseInt(args[3], &index) ||
      (args[2] != "bmp" && args[2] != "mid" && args[2] != "vcs"))
    return Fail("usage: obj get|put bmp|mid|vcs INDEX FILE");
  const std::string& kind = args[2];
  const std::string& file = args[4];
  if (args[1] == "get") {
    std::vector<std::uint8_t> bytes;
    if (kind == "bmp") {
      auto bitmap = link.ReadBitmapObject(index, 1 << 20);
      // An empty bitmap or melody counts as a failed read, so no empty file is written for it. The
      // calendar branch below tests only for a missing answer, and an empty text is written out as
      // an empty file.
      if (!bitmap || bitmap->empty()) return Fail("cannot read bitmap " + args[3]);
      bytes = std::move(*bitmap);
    } else if (kind == "mid") {
      auto melody = link.ReadMelodyObject(index);
      if (!melody || melody->empty()) return Fail("cannot read melody " + args[3]);
      bytes = std::move(*melody);
    } else {
      auto text = link.ReadCalendarObject(index);
      if (!text) return Fail("cannot read calendar entry " + args[3]);
      bytes.assign(text->begin(), text->end());
    }
    if (!WriteLocalFile(file, bytes)) return Fail("cannot write " + file);
    return kOk;
  }
  std::vector<std::uint8_t> data;
  if (!ReadLocalFile(file, &data)) return Fail("cannot read " + file);
  // The last branch can only be "vcs", since the check at the top let no other kind through.
  bool ok = kind == "bmp"   ? link.WriteBitmapObject(index, data, nullptr)
            : kind == "mid" ? link.WriteMelodyObject(index, data, nullptr)
                            : link.WriteCalendarObject(index, data);
  return ok ? kOk : Fail("cannot write " + kind + " " + args[3]);
}

}  // namespace

// Reads the options, checks the command's words, connects, runs one command and disconnects.
// kNotMine is returned only if no option was consumed; once one was, a missing or unknown command
// is an error reported here.
int RunPhoneCommand(const std::vector<std::string>& all) {
  // The program's own settings file gives the port, speed and device paths; options override them.
  ConnectionSettings settings = LoadConnectionSettings(Settings(Settings::DefaultFile()));
  std::optional<std::string> device;
  std::size_t i = 0;
  // Options count only before the command; the first other word ends the loop. An option that
  // lacks its value, such as a final "--port", also ends it and is then taken as the command word.
  for (; i < all.size(); ++i) {
    const std::string& a = all[i];
    if (a == "--device" && i + 1 < all.size()) {
      device = all[++i];
    } else if (a == "--port" && i + 1 < all.size()) {
      if (!ParseInt(all[++i], &settings.port) || settings.port > 8) return Fail("bad --port value");
    } else if (a == "--baud" && i + 1 < all.size()) {
      if (!ParseInt(all[++i], &settings.baud_rate)) return Fail("bad --baud value");
    } else if (a == "--no-bfb") {
      settings.disable_extension = 1;
    } else {
      break;
    }
  }
  std::vector<std::string> args(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
  if (args.empty()) return i == 0 ? kNotMine : Fail("missing command");
  const std::string& command = args[0];
  if (command != "info" && command != "pb" && command != "sms" && command != "fs" &&
      command != "obj" && command != "backup" && command != "restore")
    return i == 0 ? kNotMine : Fail("unknown command '" + command + "'");

  // Word counts are checked before connecting, so a mistyped command does not have to wait for the
  // phone. For fs only the presence of a verb is checked here, and obj checks its own words once
  // connected.
  if (command == "pb" || command == "sms") {
    if (args.size() != 3 || args[1] != "list" || (args[2] != "SM" && args[2] != "ME"))
      return Fail("usage: " + command + " list SM|ME");
  } else if (command == "fs" && args.size() < 2) {
    return Fail("usage: fs ls|get|put|rm|mv|mkdir|mem ...");
  } else if (command == "info" && args.size() != 1) {
    return Fail("usage: info");
  } else if (command == "backup" && args.size() != 2) {
    return Fail("usage: backup DIR");
  } else if (command == "restore") {
    if (const std::string problem = RestoreArgumentsProblem(args); !problem.empty()) return Fail(problem);
  }

  // The path goes into slot 0, which belongs to port 1, so a --port given as well has no effect.
  if (device) {
    settings.port = 1;
    settings.com_devices[0] = *device;
  }
  ToolHost host(settings);
  // The link keeps using this local object, so the pointer is cleared again on both ways out
  // before host is destroyed.
  SetLinkHost(&host);
  PhoneLink* link = ConnectPhone(true);
  if (!link) {
    SetLinkHost(nullptr);
    const std::string path = settings.DevicePath(settings.port);
    // ConnectPhone returns only null on failure; the reason is taken from the global link. Causes
    // without their own message end in the general "no phone answers" line.
    if (GlobalPhoneLink().last_error() == LinkError::kPortInUse) return Fail("device " + path + " is in use");
    if (GlobalPhoneLink().last_error() == LinkError::kNoPermission) {
      const std::string group = DeviceGroupName(path);
      return Fail("no permission to open " + path + ": add your user to the group '" + group +
                  "' (sudo usermod -aG " + group + " $USER), then log out and in again");
    }
    return Fail("no phone answers on " + (path.empty() ? std::string("that port") : path));
  }
  int status;
  {
    // The inner scope makes Session disconnect while the host is still set; SetLinkHost(nullptr)
    // must come after it.
    Session session(link);
    if (command == "info") status = Info(*link);
    else if (command == "pb") status = PhonebookList(*link, args[2]);
    else if (command == "sms") status = SmsList(*link, args[2]);
    else if (command == "fs") status = FileCommand(*link, args);
    else if (command == "backup") status = RunBackupCommand(*link, args);
    else if (command == "restore") status = RunRestoreCommand(*link, args);
    else status = ObjectCommand(*link, args);
  }
  SetLinkHost(nullptr);
  return status;
}

}  // namespace phonaria::tool
