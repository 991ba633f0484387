/*
 * Turns a contact into vCard-like text and back. Parse cuts the bytes at the first NUL, requires
 * both card markers and then makes a separate ReadValue lookup per property, so an absent property
 * just leaves its field empty. ToText writes its lines in a fixed order, through AppendEncoded
 * where a value may need quoting and through AppendPlain where it is converted to GB18030. The two
 * directions must agree on property names and component positions, so change them together.
 */
#include "formats/contact_record.h"

#include <array>

#include "formats/quoted_printable.h"
#include "formats/text_encoding.h"
#include "formats/vcard_property.h"

namespace phonaria {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// A value of a line that is always written plain: line breaks would start new
// properties, so they become blanks; a NUL would end the file for its reader, so it goes.
std::string PlainValue(std::string_view utf8) {
  std::string gbk = Utf8ToGbk(utf8);
  // No byte of a multi-byte GB18030 character equals CR, LF or NUL, so editing single bytes after
  // the conversion cannot damage a character.
  for (char& c : gbk) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::erase(gbk, '\0');
  return gbk;
}

// FN, N and ORG: plain when ASCII (without line breaks), else quoted UTF-8.
void AppendEncoded(std::string& out, std::string_view property, std::string_view value) {
  out += property;
  if (IsPlainAscii(value)) {
    out += ':';
    out += value;
  } else {
    out += ';';
    out += kQuotedUtf8Params;
    out += EncodeQuotedUtf8(value);
  }
  out += kCrLf;
}

// The prefix brings its own colon, unlike the property given to AppendEncoded, where the value
// decides between ':' and ';'.
void AppendPlain(std::string& out, std::string_view prefix, std::string_view value) {
  out += prefix;
  out += PlainValue(value);
  out += kCrLf;
}

// One lookup: the property's component, decoded; empty when absent.
std::string ReadValue(std::string_view text, std::string_view property, int component) {
  PropertyLine line = FindProperty(text, property);
  if (!line.found) return {};
  std::string_view value;
  bool quoted = false;
  if (line.after == ':') {
    value = line.rest;
  } else if (line.after == ';') {
    if (!StartsWithIgnoreCase(line.rest, kQuotedUtf8Params)) return {};
    value = line.rest.substr(kQuotedUtf8Params.size());
    quoted = true;
  } else {
    return {};
  }
  const bool isName = property == "FN" || property == "N";
  std::string_view separator = isName ? ", " : ";";
  // Each round drops one component with its separator; too few separators give an empty result.
  // For ADR component 2, a plain ";;Main St;Rome" shrinks to "Main St;Rome", which the cut at ';'
  // below reduces to "Main St".
  for (int k = 0; k < component; ++k) {
    std::size_t p = value.find(separator);
    if (p == std::string_view::npos) return {};
    value.remove_prefix(p + separator.size());
  }
  if (quoted) return DecodeQuotedUtf8(value).value_or(std::string());
  // Other plain properties keep their semicolons, so an organisation "A;B" comes back whole.
  if (property == "ADR" || (property == "N" && component == 0)) {
    value = value.substr(0, value.find(';'));
  }
  return GbkToUtf8(value);
}

}  // namespace

ContactRecord ContactRecord::Parse(std::string_view bytes, int kind) {
  std::string_view text = UpToNul(bytes);
  ContactRecord r;
  r.kind = kind;
  r.valid = FindProperty(text, "BEGIN:VCARD").found && FindProperty(text, "END:VCARD").found;
  if (!r.valid) return r;
  r.name = ReadValue(text, "FN", 0);
  // N is a fallback for texts whose FN is absent, empty or undecodable.
  if (r.name.empty()) r.name = ReadValue(text, "N", 0);
  r.homePhone = ReadValue(text, "TEL;HOME", 0);
  r.vip = EqualsIgnoreCase(ReadValue(text, "CATEGORIES", 0), "VIP") ? 1 : 0;
  if (kind == kContactAddressBook) {
    r.workPhone = ReadValue(text, "TEL;WORK", 0);
    r.mobilePhone = ReadValue(text, "TEL;CELL", 0);
    r.fax = ReadValue(text, "TEL;FAX", 0);
    r.street = ReadValue(text, "ADR", 2);
    r.postcode = ReadValue(text, "ADR", 5);
    r.city = ReadValue(text, "ADR", 3);
    r.country = ReadValue(text, "ADR", 6);
    r.organisation = ReadValue(text, "ORG", 0);
    r.email = ReadValue(text, "EMAIL;INTERNET", 0);
    r.url = ReadValue(text, "URL", 0);
  } else {
    r.location = ReadValue(text, "STORE;LOCATION", 0);
  }
  return r;
}

std::string ContactRecord::ToText() const {
  const bool book = kind == kContactAddressBook;
  std::string out;
  out += "BEGIN:VCARD\r\n";
  if (book) out += "VERSION:1.0\r\n";
  if (vip == 1) out += "CATEGORIES:VIP\r\n";
  AppendEncoded(out, "FN", name);
  if (book) {
    AppendEncoded(out, "N", name);
    // One decision for all four parts; a part holding ";" is quoted too, so
    // that it cannot shift the parts after it.
    const std::array<const std::string*, 4> parts = {&street, &city, &postcode, &country};
    bool plain = true;
    for (const std::string* p : parts) {
      plain = plain && IsPlainAscii(*p) && p->find(';') == std::string::npos;
    }
    // The quoting parameters apply to the whole line, so one non-ASCII city causes an ASCII street
    // to be encoded too.
    auto part = [&](const std::string& v) { return plain ? v : EncodeQuotedUtf8(v); };
    out += "ADR";
    if (plain) {
      out += ':';
    } else {
      out += ';';
      out += kQuotedUtf8Params;
    }
    // These are the positions Parse asks for: two empty components put the street at 2 and the
    // city at 3, then an empty one puts the postcode at 5 and the country at 6.
    out += ";;" + part(street) + ";" + part(city) + ";;" + part(postcode) + ";" + part(country);
    out += kCrLf;
    AppendEncoded(out, "ORG", organisation);
  }
  AppendPlain(out, "TEL;HOME:", homePhone);
  if (book) {
    AppendPlain(out, "TEL;WORK:", workPhone);
    AppendPlain(out, "TEL;CELL:", mobilePhone);
    AppendPlain(out, "TEL;FAX:", fax);
    AppendPlain(out, "EMAIL;INTERNET:", email);
    AppendPlain(out, "URL:", url);
  } else {
    AppendPlain(out, "STORE;LOCATION:", location);
  }
  out += "END:VCARD\r\n";
  return out;
}

}  // namespace phonaria
