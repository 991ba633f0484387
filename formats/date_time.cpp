/*
 * Converts date-times to and from text, compares them and does calendar arithmetic. MinutesBetween
 * and AddMinutes go through EpochMinute, which counts plain calendar minutes without any time
 * zone. LocalMoment, LocalNow and LocalToUtc rely on the C library and the system's zone rules
 * instead. Parsing does not check ranges, so a parsed record may hold an impossible date until one
 * of the calendar functions refuses it.
 */
#include "formats/date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace phonaria {

namespace {

// Decimal value of up to `width` characters from `pos`, stopping at a non-digit.
// Values that would not fit 16 bits saturate instead of wrapping.
std::uint16_t ReadNumber(std::string_view text, std::size_t pos, std::size_t width) {
  unsigned value = 0;
  for (std::size_t i = pos; i < text.size() && i < pos + width; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Capping after each digit keeps the next multiplication small: "99999" reaches 9999, then
    // 99999, and ends as 65535.
    if (value > 0xFFFF) value = 0xFFFF;
  }
  return static_cast<std::uint16_t>(value);
}

// The minute of `t` counted from the epoch, when `t` is a real date and time.
std::optional<long long> EpochMinute(const DateTime& t) {
  using namespace std::chrono;
  // ok() refuses month 0 and dates such as 30 February. A two-digit year passes as that literal
  // year, so 24 means the year 24 and callers must supply full years.
  const year_month_day date{year{t.year}, month{t.month}, day{t.day}};
  if (!date.ok() || t.hour > 23 || t.minute > 59) return std::nullopt;
  const long long days = sys_days(date).time_since_epoch().count();
  // For 1970-01-02 01:05 this gives 1 * 1440 + 60 + 5 = 1505.
  return days * 1440 + t.hour * 60 + t.minute;
}

}  // namespace

std::string FormatDateTime(const DateTime& t) {
  if (t.month == 0) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02i-%02i-%02i %02i:%02i:%02i", int{t.year}, int{t.month},
                int{t.day}, int{t.hour}, int{t.minute}, int{t.second});
  return buf;
}

// The "Z" is written without any conversion, so the record must already be in UTC, for example
// from LocalToUtc.
std::string FormatIsoDateTime(const DateTime& t) {
  if (t.month == 0) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04i%02i%02iT%02i%02i00Z", int{t.year}, int{t.month},
                int{t.day}, int{t.hour}, int{t.minute});
  return buf;
}

DateTime ParseIsoDateTime(std::string_view text) {
  DateTime t;
  if (text.size() < 15) return t;
  // The digits of this form run together, so the widths are what separates year, month and day.
  t.year = ReadNumber(text, 0, 4);
  t.month = ReadNumber(text, 4, 2);
  t.day = ReadNumber(text, 6, 2);
  t.hour = ReadNumber(text, 9, 2);
  t.minute = ReadNumber(text, 11, 2);
  t.second = ReadNumber(text, 13, 2);
  return t;
}

// The offsets fit a two-digit year: in "24/03/05,14:07:09" the month starts at 3 and the hour at
// 9. A four-digit year would shift every later number.
DateTime ParseClockText(std::string_view text) {
  DateTime t;
  if (text.size() <= 16) return t;
  // Each number runs to the first non-digit; the width only guards against
  // absurd digit runs.
  t.year = ReadNumber(text, 0, 6);
  t.month = ReadNumber(text, 3, 6);
  t.day = ReadNumber(text, 6, 6);
  t.hour = ReadNumber(text, 9, 6);
  t.minute = ReadNumber(text, 12, 6);
  t.second = ReadNumber(text, 15, 6);
  return t;
}

// Goes from the most significant field down and stops at the first difference. Day of week and
// milliseconds are left out, so a result of 0 does not imply that operator== holds.
int CompareDateTime(const DateTime& a, const DateTime& b) {
  const std::uint16_t lhs[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
  const std::uint16_t rhs[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
  for (int i = 0; i < 6; ++i) {
    if (lhs[i] > rhs[i]) return 1;
    if (lhs[i] < rhs[i]) return -1;
  }
  return 0;
}

std::optional<long long> MinutesBetween(const DateTime& from, const DateTime& to) {
  const std::optional<long long> a = EpochMinute(from);
  const std::optional<long long> b = EpochMinute(to);
  if (!a || !b) return std::nullopt;
  return *b - *a;
}

std::optional<DateTime> AddMinutes(const DateTime& t, long long minutes) {
  using namespace std::chrono;
  const std::optional<long long> start = EpochMinute(t);
  // Far beyond any calendar: the sum below could not overflow, the year check refuses it.
  if (!start || minutes > (1LL << 33) || minutes < -(1LL << 33)) return std::nullopt;
  const long long total = *start + minutes;
  long long days = total / 1440;
  long long rest = total % 1440;
  // Division truncates towards zero, so moments before 1970 need a correction: one minute before
  // 1970-01-01 00:00 gives day 0 and rest -1, which becomes day -1 and rest 1439, that is 23:59.
  if (rest < 0) {
    rest += 1440;
    --days;
  }
  const year_month_day date{sys_days{std::chrono::days{days}}};
  // Checked before the narrowing below, where a negative year would wrap to a large unsigned one.
  if (static_cast<int>(date.year()) < 0 || static_cast<int>(date.year()) > 9999) return std::nullopt;
  DateTime out;
  out.year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
  out.month = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
  out.day = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
  out.hour = static_cast<std::uint16_t>(rest / 60);
  out.minute = static_cast<std::uint16_t>(rest % 60);
  out.second = t.second;
  return out;
}

std::optional<std::time_t> LocalMoment(const DateTime& local) {
  if (local.month == 0) return std::nullopt;
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  // -1 lets mktime work out whether daylight saving applies; 0 would declare standard time and
  // could shift summer times.
  tm.tm_isdst = -1;
  // Unlike EpochMinute, mktime carries excess values over, so 31 April becomes 1 May instead of
  // failing.
  const std::time_t when = std::mktime(&tm);
  if (when == static_cast<std::time_t>(-1)) return std::nullopt;
  return when;
}

DateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return DateTimeFromTm(tm);
}

DateTime LocalToUtc(const DateTime& local) {
  const std::optional<std::time_t> when = LocalMoment(local);
  std::tm utc{};
  if (!when || gmtime_r(&*when, &utc) == nullptr) return local;
  DateTime out = DateTimeFromTm(utc);
  // std::tm has no milliseconds, so they are carried across by hand; the day of week is the one of
  // the UTC date.
  out.milliseconds = local.milliseconds;
  return out;
}

// Undoes the offsets of std::tm, which counts years from 1900 and months from 0: 124 and 0 become
// 2024 and 1.
DateTime DateTimeFromTm(const std::tm& tm) {
  DateTime out;
  out.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
  out.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
  out.dayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
  out.day = static_cast<std::uint16_t>(tm.tm_mday);
  out.hour = static_cast<std::uint16_t>(tm.tm_hour);
  out.minute = static_cast<std::uint16_t>(tm.tm_min);
  out.second = static_cast<std::uint16_t>(tm.tm_sec);
  return out;
}

}  // namespace phonaria
