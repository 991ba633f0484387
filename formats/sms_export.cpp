/*
 * Renders message records as an XML list and as a CSV table, each built in memory and returned as
 * one string. Free text goes through CleanText first and then through the escaping of its format,
 * while the date, type and read helpers are shared so that both outputs agree. They differ on
 * unknown values: the XML writes date 0 and placeholder words, the CSV leaves the field empty.
 */
#include "formats/sms_export.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include "formats/text_encoding.h"

namespace phonaria {

namespace {

// Invalid UTF-8 becomes U+FFFD; what XML 1.0 does not allow goes: control
// characters other than TAB, LF and CR, and U+FFFE and U+FFFF (surrogates
// cannot occur in valid UTF-8). The CSV file gets the same text.
std::string CleanText(std::string_view raw) {
  // Only invalid input takes the detour through UTF-16, which puts the replacement characters in;
  // valid text is copied unchanged.
  const std::string text = IsValidUtf8(raw) ? std::string(raw) : Utf16ToUtf8(Utf8ToUtf16(raw));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and all
    // non-ASCII text would be dropped.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
    if (c == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF' &&
        (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      // Together with the loop's own increment this skips all three bytes.
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

// Works on one source character at a time, so the ampersand of an inserted entity is not escaped
// again. Cleaning must come first, since a dropped control character could not be written as an
// entity either.
std::string XmlAttribute(std::string_view raw) {
  std::string out;
  for (char c : CleanText(raw)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Raw line breaks and tabs in an attribute would be read back as blanks.
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      case '\t': out += "&#9;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string CsvField(std::string_view raw) {
  const std::string text = CleanText(raw);
  // Plain fields stay unquoted. Otherwise the field is wrapped and its quotes doubled: say "hi"
  // becomes "say ""hi""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string_view Type(const SmsExportRecord& r) { return r.sent ? "2" : "1"; }
// Groups as (sent or read), so a sent message gives "1" even if its `read` is false.
std::string_view Read(const SmsExportRecord& r) { return r.sent || r.read ? "1" : "0"; }

}  // namespace

std::string SmsExportReadableDate(const DateTime& local) {
  if (!local.IsSet()) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.year, local.month,
                local.day, local.hour, local.minute, local.second);
  return text;
}

long long SmsExportEpochMs(const DateTime& local) {
  if (!local.IsSet()) return 0;
  const std::optional<std::time_t> when = LocalMoment(local);
  // A local time that cannot be converted gives the same 0 as an unknown one.
  if (!when) return 0;
  // Widened before multiplying, so the product does not depend on the size of time_t. The
  // remainder keeps the milliseconds within the second: 1700000000 s with 250 ms gives
  // 1700000000250.
  return static_cast<long long>(*when) * 1000 + local.milliseconds % 1000;
}

std::string WriteSmsBackupXml(std::span<const SmsExportRecord> records) {
  std::string out = "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n";
  out += "<smses count=\"" + std::to_string(records.size()) + "\">\n";
  for (const SmsExportRecord& r : records) {
    out += "  <sms protocol=\"0\" address=\"" + XmlAttribute(r.number) + "\" date=\"" +
           std::to_string(SmsExportEpochMs(r.time)) + "\" type=\"";
    out += Type(r);
    out += "\" subject=\"null\" body=\"" + XmlAttribute(r.text) +
           "\" toa=\"null\" sc_toa=\"null\" service_center=\"" +
           (r.serviceCentre.empty() ? std::string("null") : XmlAttribute(r.serviceCentre)) +
           "\" read=\"";
    out += Read(r);
    out += "\" status=\"-1\" locked=\"0\" date_sent=\"0\" readable_date=\"" +
           XmlAttribute(SmsExportReadableDate(r.time)) + "\" contact_name=\"" +
           (r.contactName.empty() ? std::string("(Unknown)") : XmlAttribute(r.contactName)) +
           "\" />\n";
  }
  out += "</smses>\n";
  return out;
}

std::string WriteSmsCsv(std::span<const SmsExportRecord> records) {
  std::string out = "type,address,contact_name,date,readable_date,body,read,service_center\r\n";
  for (const SmsExportRecord& r : records) {
    out += Type(r);
    // Tested separately because SmsExportEpochMs would give 0 for an unknown time, which a reader
    // of the table would take for 1970.
    const std::string date = r.time.IsSet() ? std::to_string(SmsExportEpochMs(r.time)) : "";
    // The two dates skip CsvField: they consist of digits, hyphens, colons and a blank, none of
    // which needs quoting.
    out += ',' + CsvField(r.number) + ',' + CsvField(r.contactName) + ',' + date + ',' +
           SmsExportReadableDate(r.time) + ',' + CsvField(r.text) + ',';
    out += Read(r);
    out += ',' + CsvField(r.serviceCentre) + "\r\n";
  }
  return out;
}

}  // namespace phonaria
