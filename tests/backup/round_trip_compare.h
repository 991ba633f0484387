// Comparing an archive with the one a backup makes after it was restored onto a blank phone:
// which entries may differ by design, which the phone takes from no host, and one text naming
// every difference, so that a round trip through the library and one through phonaria-tool
// are judged alike.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/ascii_control.h"
#include "formats/sms_list_file.h"
#include "pages/backup/archive_manifest.h"

namespace phonaria::test {

namespace round_trip_fs = std::filesystem;

// Archive entries an area cannot bring back identical by the nature of what it holds; an area
// that has such entries names them here. Messages: the SIM's go back into phone storage, so
// the two storages' lists differ while the messages they hold together do not (compared by
// MessagesOf below). The calendar export is stamped with the time its archive was begun
// (compared without its DTSTAMP lines by CalendarWithoutStamps).
inline bool DiffersAfterRestoreByDesign(const ArchiveEntry& entry) {
  return entry.path == "messages/sim.sml" || entry.path == "messages/phone.sml" ||
         entry.path == "calendar/calendar.ics";
}

// An archive's calendar.ics without the lines that carry the archive's time.
inline std::string CalendarWithoutStamps(const std::string& archive) {
  std::ifstream in(archive + "calendar/calendar.ics", std::ios::binary);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (!line.starts_with("DTSTAMP:")) kept += line + "\n";
  return kept;
}

// Phonebook entries an image gave the phone that the phone takes from no host (a SIM name
// over 14 characters, a phone-memory name over 30, a number with other characters than
// digits, "+", "*", "#", "p" and "w" or over 20 long): a restore names them as refused.
inline std::size_t PhonebookEntriesNoHostWrites(const round_trip_fs::path& image) {
  std::size_t count = 0;
  for (const auto& [book, name_limit] : {std::pair{"SM", 14}, std::pair{"ME", 30}}) {
    std::ifstream in(image / "phonebook" / (std::string(book) + ".txt"));
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> fields;
      for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      if (fields.size() < 4) continue;
      const std::string& number = fields[1];
      const bool number_taken = number.size() <= 20 && std::all_of(number.begin(), number.end(), [](char c) {
        return (c >= '0' && c <= '9') || std::string_view("+*#pPwW").find(c) != std::string_view::npos;
      });
      const auto characters = std::count_if(fields[3].begin(), fields[3].end(),
                                            [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
      count += !number_taken || characters > name_limit;
    }
  }
  return count;
}

// The archive files made from the phonebooks: they differ after a restore whose phone refused
// some of their entries.
inline bool MadeFromPhonebooks(const ArchiveEntry& entry) {
  return entry.path == "contacts/sim-phonebook.csv" || entry.path == "contacts/phone-phonebook.csv" ||
         entry.path == "contacts/phonebook-positions.txt" || entry.path == "contacts/contacts.vcf";
}

// Every message of both storages' lists of an archive, as PDU and status, in one sorted list.
inline std::vector<std::pair<std::vector<std::uint8_t>, int>> MessagesOf(const std::string& archive) {
  std::vector<std::pair<std::vector<std::uint8_t>, int>> messages;
  for (const char* list : {"messages/sim.sml", "messages/phone.sml"}) {
    std::ifstream in(archive + list, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SmsListFile file;
    if (!bytes.empty()) {
      EXPECT_TRUE(ReadSmsListFile(bytes, file)) << list;
    }
    for (const SmsMessage& message : file.messages) messages.emplace_back(message.pdu, message.status);
  }
  std::sort(messages.begin(), messages.end());
  return messages;
}

// Files whose phone name holds a control character: the image gave them to the phone, but the
// phone takes no such name from a host, so a restore names them as refused.
inline bool PhoneTakesNoSuchName(const ArchiveEntry& entry) {
  if (entry.area != "files") return false;
  for (char c : entry.phone_path)
    if (IsAsciiControl(static_cast<unsigned char>(c))) return true;
  return false;
}

// area -> archive path -> SHA-256, for the areas the manifest lists.
using ArchiveHashes = std::map<std::string, std::map<std::string, std::string>>;

inline ArchiveHashes HashesOf(const Manifest& manifest, const std::function<bool(const ArchiveEntry&)>& leave_out) {
  ArchiveHashes hashes;
  for (const auto& [area, state] : manifest.areas) hashes[area];
  for (const ArchiveEntry& entry : manifest.entries)
    if (!leave_out(entry)) hashes[entry.area][entry.path] = entry.sha256;
  return hashes;
}

// Every difference between the archive `first` (of the phone image `image`) and `second`,
// backed up from a blank phone that the first was restored onto, one line each; "" when
// they hold the same. Entries the phone refused by their nature, and what the archive made
// from them, are left out; the messages are compared as one list of both storages.
inline std::string RoundTripDifferences(const std::string& first, const std::string& second,
                                        const round_trip_fs::path& image) {
  const Manifest before = ReadManifest(first).value_or(Manifest{});
  const Manifest after = ReadManifest(second).value_or(Manifest{});
  const std::size_t refusable_entries = PhonebookEntriesNoHostWrites(image);
  auto differs = [&](const ArchiveEntry& e) {
    return DiffersAfterRestoreByDesign(e) || (refusable_entries > 0 && MadeFromPhonebooks(e));
  };
  // A refused file is missing after the restore, and with it what the archive made from it
  // ("pictures/<name>.png", "ringtones/<name>" for "files/<name>").
  std::set<std::string> refused_sources;
  for (const ArchiveEntry& e : before.entries)
    if (PhoneTakesNoSuchName(e)) refused_sources.insert(round_trip_fs::path(e.path.substr(6)).replace_extension().string());
  auto made_from_refused = [&](const ArchiveEntry& e) {
    const std::size_t slash = e.path.find('/');
    return (e.area == "pictures" || e.area == "ringtones") &&
           refused_sources.count(round_trip_fs::path(e.path.substr(slash + 1)).replace_extension().string()) > 0;
  };
  ArchiveHashes expected = HashesOf(
      before, [&](const ArchiveEntry& e) { return differs(e) || PhoneTakesNoSuchName(e) || made_from_refused(e); });
  ArchiveHashes found = HashesOf(after, differs);
  // Only the areas both archives hold are compared.
  std::erase_if(expected, [&](const auto& area) { return !found.count(area.first); });
  std::erase_if(found, [&](const auto& area) { return !expected.count(area.first); });
  if (expected.empty()) return "no area in both archives\n";
  std::string differing;
  for (const auto& [area, files] : expected)
    for (const auto& [path, sha256] : files)
      if (found[area].count(path) == 0 || found[area][path] != sha256) differing += "before only or changed: " + path + "\n";
  for (const auto& [area, files] : found)
    for (const auto& [path, sha256] : files)
      if (expected[area].count(path) == 0) differing += "after only: " + path + "\n";
  if (MessagesOf(second) != MessagesOf(first)) differing += "the messages differ\n";
  if (CalendarWithoutStamps(second) != CalendarWithoutStamps(first)) differing += "calendar/calendar.ics differs\n";
  return differing;
}

// How many items a restore of the image's archive onto a blank phone is refused.
inline std::size_t RefusableItems(const std::string& first, const round_trip_fs::path& image) {
  std::size_t refusable = PhonebookEntriesNoHostWrites(image);
  for (const ArchiveEntry& entry : ReadManifest(first).value_or(Manifest{}).entries)
    refusable += PhoneTakesNoSuchName(entry);
  return refusable;
}

}  // namespace phonaria::test
