// The program's date-time record: eight unsigned 16-bit fields, year first, in
// the order the phone-era record keeps them. A month of 0 means "no date".
// Years are stored as given: four digits, or two (the phone's own form).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

struct DateTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfWeek = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;

  bool IsSet() const { return month != 0; }
  bool operator==(const DateTime&) const = default;
};

// A short message's service-centre time stamp (two-digit year).
using SmsTime = DateTime;

// "%02i-%02i-%02i %02i:%02i:%02i" (year, month, day, hour, minute, second);
// empty when the month is 0.
std::string FormatDateTime(const DateTime& t);

// "%04i%02i%02iT%02i%02i00Z" (seconds always 00); empty when the month is 0.
std::string FormatIsoDateTime(const DateTime& t);

// Reads "yyyymmddThhmmss..." (at least 15 characters; character 8 is skipped,
// anything after 15 ignored). Shorter texts give an all-zero record. Each field
// is the decimal value of its digits; a non-digit ends that field early.
DateTime ParseIsoDateTime(std::string_view text);

// Reads the clock form "yy/mm/dd,hh:mm:ss" and the list form "yy-mm-dd hh:mm:ss":
// numbers at offsets 0, 3, 6, 9, 12, 15, each ending at the first non-digit.
// Texts of 16 characters or fewer give an all-zero record.
DateTime ParseClockText(std::string_view text);

// Compares year, month, day, hour, minute, second: 1 later, -1 earlier, 0 equal.
int CompareDateTime(const DateTime& a, const DateTime& b);

// Minutes from `from` to `to` along the calendar, seconds ignored; std::nullopt
// unless both are real dates (four-digit year) with hour and minute in range.
std::optional<long long> MinutesBetween(const DateTime& from, const DateTime& to);

// `t` moved by `minutes` (seconds kept, day of week and milliseconds 0);
// std::nullopt unless `t` is a real date as above and the result's year is
// within 0..9999.
std::optional<DateTime> AddMinutes(const DateTime& t, long long minutes);

// The moment a local date-time (four-digit year) names, by the system's time-zone rules;
// nullopt for a record without a date or one the rules cannot place.
std::optional<std::time_t> LocalMoment(const DateTime& local);

// The local time now (four-digit year).
DateTime LocalNow();

// Converts a local date-time (four-digit year) to UTC with the system's time-zone
// rules; a record without a date is returned unchanged.
DateTime LocalToUtc(const DateTime& local);

// The fields of a broken-down time (four-digit year, milliseconds 0).
DateTime DateTimeFromTm(const std::tm& tm);

}  // namespace phonaria
