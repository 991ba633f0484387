/*
 * Turns contact records into vCard 3.0 text, one card after another in a single string.
 * WriteVCards passes over records that are not valid and hands the others to AppendCard, which
 * picks the properties by record kind. Free text is escaped before it is joined with separators,
 * and every finished property line goes through FoldContentLine.
 */
#include "formats/vcard_export.h"

#include <array>
#include <string_view>

#include "formats/content_line.h"

namespace phonaria {

namespace {

// The value is written as given, so the caller escapes it first. No line break is added here; the
// folded line has to bring its own.
void AppendLine(std::string& out, std::string_view nameAndParams, std::string_view value) {
  std::string line(nameAndParams);
  line += ':';
  line += value;
  out += FoldContentLine(line);
}

void AppendText(std::string& out, std::string_view nameAndParams, std::string_view text) {
  if (!text.empty()) AppendLine(out, nameAndParams, EscapeContentText(text));
}

void AppendCard(std::string& out, const ContactRecord& r) {
  const bool book = r.kind == kContactAddressBook;
  out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  // The name is escaped before ";;;;" is added, so a semicolon inside it cannot split N into more
  // than its five parts. Both lines are written even for an empty name, because vCard 3.0 requires
  // them.
  const std::string name = EscapeContentText(r.name);
  AppendLine(out, "FN", name);
  AppendLine(out, "N", name + ";;;;");
  if (book) {
    AppendText(out, "ORG", r.organisation);
    AppendText(out, "TEL;TYPE=HOME,VOICE", r.homePhone);
    AppendText(out, "TEL;TYPE=WORK,VOICE", r.workPhone);
    AppendText(out, "TEL;TYPE=CELL,VOICE", r.mobilePhone);
    AppendText(out, "TEL;TYPE=FAX", r.fax);
    AppendText(out, "EMAIL;TYPE=INTERNET", r.email);
    if (!r.street.empty() || !r.city.empty() || !r.postcode.empty() || !r.country.empty()) {
      // Post-office box; extended address; street; locality; region; postal code; country.
      const std::array<const std::string*, 7> parts = {nullptr,    nullptr,     &r.street, &r.city,
                                                       nullptr,    &r.postcode, &r.country};
      // Null parts and empty fields still get their separator, because readers tell the parts by
      // position: street "1 Main St" and city "Oslo" alone give ";;1 Main St;Oslo;;;".
      std::string value;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) value += ';';
        if (parts[i]) value += EscapeContentText(*parts[i]);
      }
      AppendLine(out, "ADR", value);
    }
    AppendText(out, "URL", r.url);
  } else {
    AppendText(out, "TEL;TYPE=VOICE", r.homePhone);
  }
  std::string categories;
  if (r.vip == 1) categories = "VIP";
  if (!book && !r.location.empty()) {
    if (!categories.empty()) categories += ',';
    categories += EscapeContentText(r.location);
  }
  // AppendText would escape the comma between the categories, so the list is built from escaped
  // parts and written directly: a VIP on the SIM gives "VIP,SIM卡".
  if (!categories.empty()) AppendLine(out, "CATEGORIES", categories);
  out += "END:VCARD\r\n";
}

}  // namespace

std::string WriteVCards(std::span<const ContactRecord> records) {
  std::string out;
  for (const ContactRecord& r : records) {
    if (r.valid) AppendCard(out, r);
  }
  return out;
}

}  // namespace phonaria
