/*
 * Turns messages into export records, joining the parts of linked ones. A first pass sorts
 * positions in `messages` into groups, each a map from part number to position; a second pass
 * makes one record per group. Groups are kept in order of creation, which gives the record order,
 * while the map puts the parts in sequence however they arrived. Missing parts are not waited for:
 * the record holds the text of those found.
 */
#include "formats/sms_export_records.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace phonaria {

namespace {

struct LinkedPart {
  unsigned reference = 0;
  bool wide = false;  // a 16-bit reference
  unsigned total = 0;
  unsigned sequence = 0;
};

// The concatenation element of the message's first part, when it is one part of several.
std::optional<LinkedPart> LinkOf(const SmsMessage& message) {
  if (message.parts.empty()) return std::nullopt;
  for (const UdhElement& e : message.ListUdhElements(0)) {
    // These are the two concatenation elements, with an 8-bit and a 16-bit reference. `a` is the
    // reference, `b` the part count and `c` the part number.
    if (e.id != 0x00 && e.id != 0x08) continue;
    // Impossible numbering, such as part 4 of 3, or a count of 1 makes the message stand alone.
    if (e.b < 2 || e.c < 1 || e.c > e.b) return std::nullopt;
    return LinkedPart{e.a, e.id == 0x08, e.b, e.c};
  }
  return std::nullopt;
}

bool IsSent(const SmsMessage& m) { return m.status == SmsStatus::Sent || m.status == SmsStatus::Unsent; }

// A year of 24 becomes 2024; a year from 100 up is kept.
DateTime FourDigitYear(DateTime t) {
  if (t.IsSet() && t.year < 100) t.year = static_cast<std::uint16_t>(t.year + 2000);
  return t;
}

}  // namespace

std::string ServiceCentreOf(const SmsMessage& message) {
  const std::vector<std::uint8_t>& pdu = message.pdu;
  // The first octet counts the address octets after it, including the type octet. With 7, the type
  // is at index 1 and six digit octets fill 2 to 7, so at least 8 octets are needed.
  if (message.layout != SmsLayout::Pdu || pdu.size() < 2 || pdu[0] < 2 || pdu.size() < std::size_t{pdu[0]} + 1u)
    return "";
  const std::string digits = DecodeSemiOctets(std::span(pdu).subspan(2, pdu[0] - 1u));
  if (digits.empty()) return "";
  // These bits hold the type of number: 0x91 masked gives 0x10, international.
  return (pdu[1] & 0x70) == 0x10 ? "+" + digits : digits;
}

std::vector<SmsExportRecord> SmsExportRecords(std::span<const SmsMessage> messages, const SmsContactLookup& lookup) {
  using Key = std::tuple<std::string, bool, bool, unsigned, unsigned>;
  // Each record's parts, by position in `messages`, keyed by part number.
  std::vector<std::map<unsigned, std::size_t>> groups;
  // Holds the newest group for each key, the one that takes further parts.
  std::map<Key, std::size_t> group_of;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const SmsMessage& m = messages[i];
    if (m.status == SmsStatus::StatusReport || m.status == SmsStatus::UnreadStatusReport) continue;
    const std::optional<LinkedPart> link = LinkOf(m);
    if (!link) {
      groups.push_back({{1u, i}});
      continue;
    }
    const Key key{m.number, IsSent(m), link->wide, link->reference, link->total};
    // groups.size() is the position a new group will get, so the emplace_back must follow before
    // anything else is added.
    auto [found, added] = group_of.try_emplace(key, groups.size());
    if (added) groups.emplace_back();
    std::map<unsigned, std::size_t>& parts = groups[found->second];
    // A part number met twice starts a message of its own: the same reference used again.
    if (parts.count(link->sequence)) {
      // Later parts now go to the new group: parts arriving as 1, 2, 1, 2 give two records. The
      // push_back may invalidate `parts`, so it must not be used afterwards.
      found->second = groups.size();
      groups.push_back({{link->sequence, i}});
      continue;
    }
    parts.emplace(link->sequence, i);
  }

  std::vector<SmsExportRecord> records;
  records.reserve(groups.size());
  for (const std::map<unsigned, std::size_t>& parts : groups) {
    // A group always holds at least one part, so begin() is valid.
    const SmsMessage& first = messages[parts.begin()->second];
    SmsExportRecord record;
    record.number = first.number;
    record.time = FourDigitYear(first.time);
    record.sent = IsSent(first);
    record.serviceCentre = ServiceCentreOf(first);
    for (const auto& [sequence, position] : parts) {
      const SmsMessage& part = messages[position];
      record.text += part.JoinedText();
      if (part.status == SmsStatus::Unread) record.read = false;
      // Falls back to the first later part that names a service centre.
      if (record.serviceCentre.empty()) record.serviceCentre = ServiceCentreOf(part);
    }
    // Calling an empty std::function would throw, hence the test.
    if (lookup && !record.number.empty()) record.contactName = lookup(record.number).value_or("");
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace phonaria
