// phonaria-tool's text format commands: SMS PDUs, message files, contact and
// calendar texts and CSV files, printed as JSON.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/util/files.h"
#include "formats/calendar_entry.h"
#include "formats/contact_record.h"
#include "formats/csv_contacts.h"
#include "formats/siemens_message_file.h"
#include "formats/sms_list_file.h"
#include "formats/sms_pdu.h"
#include "tools/phonaria-tool/commands.h"

namespace phonaria::tool {
namespace {

using nlohmann::json;

// 64 shifted left by 20 bits is 67,108,864 bytes, or 64 MiB.
constexpr std::uintmax_t kMaxInputFile = 64u << 20;

void Print(const json& j) {
  std::string text = j.dump(2, ' ', false, json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

// out is changed only on success.
bool ReadWholeFile(const std::string& path, std::string& out) {
  std::optional<std::string> content = ReadFileCapped(path, kMaxInputFile);
  if (!content) return false;
  out = std::move(*content);
  return true;
}

// Two capital digits per byte, high half first: 0x4F gives "4F".
std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Builds one object per message, with an array of its parts, since a long text may be spread over
// several PDUs. Each part carries its own header elements, looked up by the part's position.
json MessageJson(const SmsMessage& msg) {
  json parts = json::array();
  for (std::size_t i = 0; i < msg.parts.size(); ++i) {
    json elements = json::array();
    for (const UdhElement& e : msg.ListUdhElements(i)) {
      elements.push_back({{"id", e.id}, {"a", e.a}, {"b", e.b}, {"c", e.c}, {"d", e.d}});
    }
    parts.push_back({{"text", msg.parts[i].text},
                     {"headerLength", msg.parts[i].headerLength},
                     {"headerOffset", msg.parts[i].headerOffset},
                     {"elements", elements}});
  }
  json j = {{"index", msg.index},
            {"status", msg.status},
            {"statusName", SmsStatusName(msg.status)},
            {"number", msg.number},
            {"time", FormatDateTime(msg.time)},
            {"reference", msg.reference},
            {"pduLength", msg.pduLength()},
            {"parts", parts}};
  // name and fileTime are left out altogether, not written as empty values, when the message has
  // no name.
  if (!msg.name.empty()) {
    j["name"] = msg.name;
    j["fileTime"] = FormatDateTime(msg.fileTime);
  }
  return j;
}

// Which keys exist depends on kind: address book records get the work, address and internet
// fields, while phonebook records get only a location besides the common ones.
json ContactJson(const ContactRecord& r) {
  json j = {{"valid", r.valid}, {"kind", r.kind}, {"name", r.name}, {"vip", r.vip},
            {"homePhone", r.homePhone}};
  if (r.kind == kContactAddressBook) {
    j.update({{"workPhone", r.workPhone},
              {"mobilePhone", r.mobilePhone},
              {"fax", r.fax},
              {"street", r.street},
              {"postcode", r.postcode},
              {"city", r.city},
              {"country", r.country},
              {"organisation", r.organisation},
              {"email", r.email},
              {"url", r.url}});
  } else {
    j["location"] = r.location;
  }
  return j;
}

// Returns 1 so that a command can end with "return Usage(...)".
int Usage(const char* text) {
  std::fprintf(stderr, "usage: phonaria-tool %s\n", text);
  return 1;
}

// pdu decode HEX [--status N]
int PduDecode(const std::vector<std::string>& args) {
  if (args.size() < 3) return Usage("pdu decode HEX [--status 1-6]");
  int status = SmsStatus::Read;
  // Reads the words after the PDU in pairs. Pairs with another name are passed over, and the last
  // --status wins. atoi turns a word that is no number into 0, which lies outside the 1..6 named
  // in the error below.
  for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
    if (args[i] == "--status") status = std::atoi(args[i + 1].c_str());
  }
  SmsMessage msg;
  if (!msg.FromHex(args[2], status, 0)) {
    std::fputs("pdu: no hexadecimal PDU or a status outside 1..6\n", stderr);
    return 1;
  }
  Print(MessageJson(msg));
  return 0;
}

// pdu encode --number N --text T [--report] [--validity 0-4] [--flash]
int PduEncode(const std::vector<std::string>& args) {
  std::string number, text;
  // Separate flags tell an option that was not given from one given as an empty string, so --text
  // "" passes the check after the loop.
  bool haveNumber = false, haveText = false, report = false, flash = false;
  int validity = 2;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--number" && i + 1 < args.size()) {
      number = args[++i];
      haveNumber = true;
    } else if (a == "--text" && i + 1 < args.size()) {
      text = args[++i];
      haveText = true;
    } else if (a == "--validity" && i + 1 < args.size()) {
      validity = std::atoi(args[++i].c_str());
    } else if (a == "--report") {
      report = true;
    } else if (a == "--flash") {
      flash = true;
    } else {
      return Usage("pdu encode --number N --text T [--report] [--validity 0-4] [--flash]");
    }
  }
  if (!haveNumber || !haveText) {
    return Usage("pdu encode --number N --text T [--report] [--validity 0-4] [--flash]");
  }
  // Decided once from the whole text, so all pieces of a long message share one alphabet. Deciding
  // per piece could mix them within a message.
  const bool sevenBit = IsSevenBitText(text);
  // Lines are collected first and printed after the loop. If a piece cannot be encoded, stdout
  // stays empty instead of holding part of a message.
  std::vector<std::string> lines;
  for (const std::string& piece : SplitForSending(text)) {
    auto pdu = EncodeSmsSubmit(number, piece, report, validity, sevenBit, flash);
    if (pdu.empty()) {
      std::fputs("pdu: the number may hold only digits, '*' and '#' after '+' or '00' (20 at most)\n",
                 stderr);
      return 1;
    }
    lines.push_back(Hex(pdu));
  }
  for (const auto& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

// sms-file read FILE: an SMS list file or one phone message file.
int SmsFileRead(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "read") return Usage("sms-file read FILE");
  std::string bytes;
  if (!ReadWholeFile(args[2], bytes)) {
    std::fprintf(stderr, "sms-file: cannot read %s\n", args[2].c_str());
    return 1;
  }
  std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  json out;
  json messages = json::array();
  // The format is recognised from the bytes, not from the file name, so a renamed file still
  // works. The list format is tried first.
  if (IsSmsListFile(data)) {
    SmsListFile file;
    if (!ReadSmsListFile(data, file)) {
      std::fprintf(stderr, "sms-file: %s is damaged or of an unknown version\n", args[2].c_str());
      return 1;
    }
    for (const SmsMessage& m : file.messages) messages.push_back(MessageJson(m));
    out = {{"format", "sml"}, {"version", file.version}, {"source", file.source},
           {"count", file.count}, {"messages", messages}};
  } else if (IsSiemensMessageFile(data)) {
    std::filesystem::path path(args[2]);
    SmsMessage msg;
    // The file gives no storage position to use here, so the single message is numbered 1.
    msg.index = 1;
    // This reader takes a folder and a file name instead of the bytes already loaded. A bare name
    // such as "a.smi" has no parent path, so "." stands for the current folder.
    SiemensFileResult result =
        ReadSiemensMessageFile(path.has_parent_path() ? path.parent_path() : ".",
                               path.filename().string(), false, msg);
    if (result != SiemensFileResult::Ok) {
      std::fprintf(stderr, "sms-file: cannot read the message in %s\n", args[2].c_str());
      return 1;
    }
    messages.push_back(MessageJson(msg));
    out = {{"format", "siemens"}, {"messages", messages}};
  } else {
    std::fprintf(stderr, "sms-file: %s is neither an SMS list nor a message file\n", args[2].c_str());
    return 1;
  }
  Print(out);
  return 0;
}

// vcard read FILE [--kind 0|1]: ".pb" files are phonebook entries.
int VcardRead(const std::vector<std::string>& args) {
  if (args.size() < 3 || args[1] != "read") return Usage("vcard read FILE [--kind 0|1]");
  // The comparison is exact, so ".PB" is treated as an address book file unless --kind says
  // otherwise.
  int kind = std::filesystem::path(args[2]).extension() == ".pb" ? kContactPhonebook
                                                                 : kContactAddressBook;
  // Looked at only when there are exactly five words. Any number other than 0 gives 1, and a word
  // that is no number gives 0.
  if (args.size() == 5 && args[3] == "--kind") kind = std::atoi(args[4].c_str()) == 0 ? 0 : 1;
  std::string bytes;
  if (!ReadWholeFile(args[2], bytes)) {
    std::fprintf(stderr, "vcard: cannot read %s\n", args[2].c_str());
    return 1;
  }
  // A text that does not parse well is still printed with status 0; the "valid" key tells the
  // reader of the JSON.
  Print(ContactJson(ContactRecord::Parse(bytes, kind)));
  return 0;
}

int VcalRead(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "read") return Usage("vcal read FILE");
  std::string bytes;
  if (!ReadWholeFile(args[2], bytes)) {
    std::fprintf(stderr, "vcal: cannot read %s\n", args[2].c_str());
    return 1;
  }
  CalendarEntry e = CalendarEntry::Parse(bytes);
  json weekdays = json::array();
  // Adds the codes of the set days only, in table order, so an entry without weekdays gives an
  // empty array.
  for (std::size_t d = 0; d < 7; ++d) {
    if (e.weekdays[d]) weekdays.push_back(kWeekdayCodes[d]);
  }
  // category and repeat appear as number and as name. The number is the index into the name table,
  // so both must lie within their tables.
  Print({{"valid", e.valid},
         {"description", e.description},
         {"alarm", e.alarm},
         {"start", FormatIsoDateTime(e.start)},
         {"end", FormatIsoDateTime(e.end)},
         {"category", e.category},
         {"categoryName", kCalendarCategoryNames[static_cast<std::size_t>(e.category)]},
         {"repeat", e.repeat},
         {"repeatName", kCalendarRepeatNames[static_cast<std::size_t>(e.repeat)]},
         {"weekdays", weekdays}});
  return 0;
}

// csv read FILE [--phonebook [--location L]]
int CsvRead(const std::vector<std::string>& args) {
  if (args.size() < 3 || args[1] != "read") {
    return Usage("csv read FILE [--phonebook [--location 手机|SIM卡]]");
  }
  int kind = kContactAddressBook;
  // The default for phonebook records without --location. ContactJson prints a location only for
  // those, so without --phonebook the option does not show in the output.
  std::string location = "手机";
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--phonebook") {
      kind = kContactPhonebook;
    } else if (args[i] == "--location" && i + 1 < args.size()) {
      location = args[++i];
    } else {
      return Usage("csv read FILE [--phonebook [--location 手机|SIM卡]]");
    }
  }
  std::string bytes;
  if (!ReadWholeFile(args[2], bytes)) {
    std::fprintf(stderr, "csv: cannot read %s\n", args[2].c_str());
    return 1;
  }
  // Names rejected during the import are reported in the JSON next to the records, and the command
  // still returns 0.
  CsvImport in = ReadContactsCsv(bytes, kind, location);
  json records = json::array();
  for (const ContactRecord& r : in.records) records.push_back(ContactJson(r));
  Print({{"validFields", in.validFields}, {"invalidNames", in.invalidNames}, {"records", records}});
  return 0;
}

}  // namespace

// Only an empty list or a first word not known here gives kNotMine. A known command with wrong
// words prints its usage and returns 1, so it is not offered elsewhere as unclaimed.
int RunTextFormatCommand(const std::vector<std::string>& args) {
  if (args.empty()) return kNotMine;
  const std::string& command = args[0];
  if (command == "pdu") {
    if (args.size() >= 2 && args[1] == "decode") return PduDecode(args);
    if (args.size() >= 2 && args[1] == "encode") return PduEncode(args);
    return Usage("pdu decode HEX | pdu encode --number N --text T ...");
  }
  if (command == "sms-file") return SmsFileRead(args);
  if (command == "vcard") return VcardRead(args);
  if (command == "vcal") return VcalRead(args);
  if (command == "csv") return CsvRead(args);
  return kNotMine;
}

}  // namespace phonaria::tool
