/*
 * Converts an appointment to and from vCalendar text. Parse looks each property up by name in the
 * whole text, so their order does not matter, and falls back to defaults for what is absent or
 * unknown. ToText writes a fixed order of lines. The alarm is a moment in the text but a distance
 * before the start in the entry, so both directions work it out from the start time.
 */
#include "formats/calendar_entry.h"

#include <limits>
#include <optional>

#include "formats/quoted_printable.h"
#include "formats/text_encoding.h"
#include "formats/vcard_property.h"

namespace phonaria {

namespace {

// The value after ":" or ";" up to the line end; parameters are not read.
std::string_view RawValue(std::string_view text, std::string_view property) {
  return FindProperty(text, property).rest;
}

std::string ReadDescription(std::string_view text) {
  PropertyLine line = FindProperty(text, "DESCRIPTION");
  if (line.after == ':') return GbkToUtf8(line.rest);
  // Only this one spelling of the parameters is understood; others, and text that fails to decode,
  // give an empty description.
  if (line.after == ';' && StartsWithIgnoreCase(line.rest, kQuotedUtf8Params)) {
    return DecodeQuotedUtf8(line.rest.substr(kQuotedUtf8Params.size())).value_or(std::string());
  }
  return {};
}

}  // namespace

CalendarEntry CalendarEntry::Parse(std::string_view bytes) {
  std::string_view text = UpToNul(bytes);
  CalendarEntry e;
  e.valid = FindProperty(text, "BEGIN:VCALENDAR").found && FindProperty(text, "END:VCALENDAR").found;
  // Without both markers the other fields keep their defaults, so callers must look at valid
  // first.
  if (!e.valid) return e;
  e.description = ReadDescription(text);

  // An absent or unknown category counts as MISCELLANEOUS.
  e.category = 2;
  std::string_view category = RawValue(text, "CATEGORIES");
  for (std::size_t i = 0; i < kCalendarCategoryKeywords.size(); ++i) {
    if (EqualsIgnoreCase(category, kCalendarCategoryKeywords[i])) {
      e.category = static_cast<int>(i);
      break;
    }
  }

  std::string_view rule = RawValue(text, "RRULE");
  static constexpr std::string_view kPrefixes[] = {"D1", "W1", "MD1", "YD1"};
  for (int i = 0; i < 4; ++i) {
    // The position in the list plus one is the repeat kind. Only the start is compared, so "MD1
    // 04" is monthly (3), and "D1" does not match inside it.
    if (rule.starts_with(kPrefixes[i])) {
      e.repeat = i + 1;
      break;
    }
  }
  if (e.repeat == 2) {
    for (std::size_t d = 0; d < 7; ++d) {
      // The codes may stand in any order: "W1 MO FR" sets days 1 and 5, counting from Sunday as 0.
      e.weekdays[d] = rule.find(kWeekdayCodes[d]) != std::string_view::npos ? 1 : 0;
    }
  }

  std::string_view alarmText = RawValue(text, "DALARM");
  // Any alarm text switches the alarm on, even if its time cannot be read; the lead then stays 0.
  e.alarm = alarmText.empty() ? 0 : 1;
  e.start = ParseIsoDateTime(RawValue(text, "DTSTART"));
  e.end = ParseIsoDateTime(RawValue(text, "DTEND"));
  // An alarm set before the start keeps its distance; one at or after the start rings at it.
  const std::optional<long long> lead = MinutesBetween(ParseIsoDateTime(alarmText), e.start);
  if (e.alarm == 1 && lead && *lead > 0 && *lead <= std::numeric_limits<int>::max()) {
    e.alarmLeadMinutes = static_cast<int>(*lead);
  }
  return e;
}

std::string CalendarEntry::ToText() const {
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n";
  // An index outside the table is written as MISCELLANEOUS, the same fallback as in Parse.
  int cat = category >= 0 && category < 4 ? category : 2;
  out += "CATEGORIES:";
  out += kCalendarCategoryKeywords[static_cast<std::size_t>(cat)];
  out += "\r\n";
  std::string startText = FormatIsoDateTime(start);
  // The alarm line depends on the start, so an entry without a start time is written without
  // either.
  if (!startText.empty()) {
    if (alarm == 1) {
      std::string alarmText = startText;
      if (alarmLeadMinutes > 0) {
        // With a start at 09:00 and a lead of 15 the alarm is written as 08:45. If the earlier
        // time cannot be formed, the start time stands.
        if (std::optional<DateTime> at = AddMinutes(start, -alarmLeadMinutes)) {
          alarmText = FormatIsoDateTime(*at);
        }
      }
      out += "DALARM:" + alarmText + "\r\nAALARM:" + alarmText + "\r\n";
    }
    out += "DTSTART:" + startText + "\r\n";
  }
  std::string endText = FormatIsoDateTime(end);
  if (!endText.empty()) out += "DTEND:" + endText + "\r\n";
  switch (repeat) {
    case 1: out += "RRULE:D1\r\n"; break;
    case 2:
      out += "RRULE:W1";
      for (std::size_t d = 0; d < 7; ++d) {
        // A weekly entry with no day set is written as "W1" alone.
        if (weekdays[d]) {
          out += ' ';
          out += kWeekdayCodes[d];
        }
      }
      out += "\r\n";
      break;
    case 3: out += "RRULE:MD1 04\r\n"; break;
    case 4: out += "RRULE:YD1\r\n"; break;
    default: break;
  }
  if (description.empty()) {
    out += "DESCRIPTION\r\n";
  } else if (IsPlainAscii(description)) {
    out += "DESCRIPTION:" + description + "\r\n";
  } else {
    // Non-ASCII text, and text with line breaks, which would otherwise end
    // the property early.
    out += "DESCRIPTION;";
    out += kQuotedUtf8Params;
    out += EncodeQuotedUtf8(description) + "\r\n";
  }
  out += "END:VEVENT\r\nEND:VCALENDAR\r\n";
  return out;
}

}  // namespace phonaria
