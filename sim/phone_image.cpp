/*
 * Turns an image folder into the fields of PhoneImage and back. Load reads phone.ini first,
 * because its capacity keys create the phone books and SMS stores, then the text files of just
 * those stores, the objects folder and the file tree. Save writes the same layout. Rows pass
 * through ReadLines and SplitTabs, and message PDUs through the hex helpers. Malformed or
 * out-of-range rows are skipped, while a missing phone.ini ends the load with an error.
 */
#include "sim/phone_image.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace phonesim {
namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Empty fields are kept so that columns hold their position: 3, two tabs and 129 give three
// fields, the middle one empty. An empty line gives one empty field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    size_t tab = line.find('\t', pos);
    out.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
    if (tab == std::string::npos) break;
    pos = tab + 1;
  }
  return out;
}

// False means the file could not be opened; a file holding nothing but comments gives true and no
// rows. Rows are passed on untrimmed, so a tab at the end of a row still yields an empty last
// field.
bool ReadLines(const fs::path& p, std::vector<std::string>* lines) {
  std::ifstream in(p);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The blank test comes first and guarantees that line[0] exists. A # marks a comment only in
    // the first column.
    if (Trim(line).empty() || line[0] == '#') continue;
    lines->push_back(line);
  }
  return true;
}

// Returns the distance from the host clock, not the time itself: with the host at 12:00:00 UTC, a
// text for 13:00:00 the same day gives 3600. Text without all six numbers gives 0, which means the
// host's own clock.
std::time_t ParseClock(const std::string& text) {
  std::tm tm{};
  if (sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
             &tm.tm_sec) != 6)
    return 0;
  // std::tm counts years from 1900 and months from 0, so 2004-03 becomes 104 and 2.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return timegm(&tm) - std::time(nullptr);
}

std::string FormatClock(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// std::stoi throws on overflow and on text that does not start with a number; both give the
// fallback. Trailing characters are ignored, so 12x gives 12.
int ToInt(const std::string& s, int fallback) {
  try {
    return std::stoi(s);
  } catch (...) {
    return fallback;
  }
}

}  // namespace

std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Two digits make a byte, in either case: 4F gives 4 * 16 + 15 = 79. An odd length fails before
// `out` is touched, a bad digit leaves the bytes decoded so far, and empty text succeeds with no
// bytes.
bool FromHex(const std::string& text, std::vector<uint8_t>* out) {
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (text.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = val(text[i]), lo = val(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

bool PhoneImage::Load(const std::string& dir, std::string* error) {
  fs::path root(dir);
  std::vector<std::string> lines;
  if (!ReadLines(root / "phone.ini", &lines)) {
    *error = "no phone.ini in " + dir;
    return false;
  }
  for (const std::string& line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    // Unknown keys are ignored, and a field whose key is absent stays as it was. A store's name is
    // the two characters after the prefix: in phonebook.SM.capacity the prefix is ten characters
    // long, so substr(10, 2) gives SM.
    if (key == "manufacturer") manufacturer = value;
    else if (key == "model") model = value;
    else if (key == "revision") revision = value;
    else if (key == "imei") imei = value;
    else if (key == "imsi") imsi = value;
    else if (key == "battery") sscanf(value.c_str(), "%d,%d", &battery_status, &battery_charge);
    else if (key == "signal") sscanf(value.c_str(), "%d,%d", &signal_rssi, &signal_ber);
    else if (key == "service_centre") service_centre = value;
    else if (key == "clock") clock_offset = value == "host" ? 0 : ParseClock(value);
    else if (key == "memory_total") files.memory_total = static_cast<uint64_t>(std::stoull(value));
    else if (key.rfind("phonebook.", 0) == 0 && key.size() > 10) phonebooks[key.substr(10, 2)].capacity = ToInt(value, 0);
    else if (key.rfind("sms.", 0) == 0 && key.size() > 4) sms[key.substr(4, 2)].capacity = ToInt(value, 0);
  }
  for (auto& [name, book] : phonebooks) {
    std::vector<std::string> rows;
    if (!ReadLines(root / "phonebook" / (name + ".txt"), &rows)) continue;
    for (const std::string& row : rows) {
      auto f = SplitTabs(row);
      if (f.size() < 4) continue;
      int index = ToInt(f[0], 0);
      // With a capacity of 250, rows for 0 and 251 are dropped. An unreadable index became 0 above
      // and is dropped here too.
      if (index < 1 || index > book.capacity) continue;
      book.entries[index] = PhonebookEntry{f[1], ToInt(f[2], 129), f[3]};
    }
  }
  for (auto& [name, store] : sms) {
    std::vector<std::string> rows;
    if (!ReadLines(root / "sms" / (name + ".txt"), &rows)) continue;
    for (const std::string& row : rows) {
      auto f = SplitTabs(row);
      StoredSms message;
      // The test also fills the PDU, so a row with bad hex is dropped before anything is stored.
      if (f.size() < 3 || !FromHex(Trim(f[2]), &message.pdu)) continue;
      int index = ToInt(f[0], 0);
      if (index < 1 || index > store.capacity) continue;
      message.stat = ToInt(f[1], 0);
      store.messages[index] = std::move(message);
    }
  }
  std::error_code ec;
  // With `ec` passed in, a missing objects folder gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator(root / "objects", ec)) {
    // objects/<kind>-<index>.<ext>
    std::string stem = entry.path().stem().string();
    // vcs-12.vcs has the stem vcs-12, hence kind vcs and index 12; the extension is not used.
    size_t dash = stem.find('-');
    if (dash == std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    objects[stem.substr(0, dash)][ToInt(stem.substr(dash + 1), 0)].assign(std::istreambuf_iterator<char>(in), {});
  }
  return files.Load((root / "files").string(), error);
}

bool PhoneImage::Save(const std::string& dir, std::string* error) const {
  fs::path root(dir);
  std::error_code ec;
  fs::create_directories(root, ec);
  {
    std::ofstream out(root / "phone.ini", std::ios::trunc);
    // A shifted clock is saved as the phone's present time, from which Load works out a new
    // offset. It therefore resumes at the moment of saving, whatever time passes before the next
    // load.
    out << "manufacturer = " << manufacturer << "\nmodel = " << model << "\nrevision = " << revision
        << "\nimei = " << imei << "\nimsi = " << imsi << "\nbattery = " << battery_status << "," << battery_charge
        << "\nsignal = " << signal_rssi << "," << signal_ber << "\nservice_centre = " << service_centre
        << "\nclock = " << (clock_offset == 0 ? std::string("host") : FormatClock(Now()))
        << "\nmemory_total = " << files.memory_total << "\n";
    for (const auto& [name, book] : phonebooks) out << "phonebook." << name << ".capacity = " << book.capacity << "\n";
    for (const auto& [name, store] : sms) out << "sms." << name << ".capacity = " << store.capacity << "\n";
    if (!out) {
      *error = "cannot write phone.ini";
      return false;
    }
  }
  fs::create_directories(root / "phonebook", ec);
  for (const auto& [name, book] : phonebooks) {
    std::ofstream out(root / "phonebook" / (name + ".txt"), std::ios::trunc);
    out << "# index\tnumber\ttype\tname (UTF-8)\n";
    for (const auto& [index, e] : book.entries) out << index << "\t" << e.number << "\t" << e.type << "\t" << e.name << "\n";
  }
  fs::create_directories(root / "sms", ec);
  for (const auto& [name, store] : sms) {
    std::ofstream out(root / "sms" / (name + ".txt"), std::ios::trunc);
    out << "# index\tstat\tPDU (hex, with service-centre field)\n";
    for (const auto& [index, m] : store.messages) out << index << "\t" << m.stat << "\t" << ToHex(m.pdu) << "\n";
  }
  // The folder is emptied first, because an object deleted from the map would otherwise leave its
  // file behind and come back with the next Load.
  fs::remove_all(root / "objects", ec);
  fs::create_directories(root / "objects", ec);
  for (const auto& [kind, list] : objects)
    for (const auto& [index, data] : list) {
      std::ofstream out(root / "objects" / (kind + "-" + std::to_string(index) + "." + kind), std::ios::binary);
      out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
  return files.Save((root / "files").string(), error);
}

}  // namespace phonesim
