/*
 * Writes contacts as comma-separated text and reads such files back. A field number from 0 to 12
 * links everything: it selects the row in kCsvFieldNames, the member in FieldOf and the entry in
 * columnOf. The reader first maps header columns to field numbers, then uses that map to fill a
 * record from each later line. Field 1, the VIP mark, is handled apart in both directions because
 * it is an int, not a string.
 */
#include "formats/csv_contacts.h"

#include "formats/text_encoding.h"
#include "formats/vcard_property.h"

namespace phonaria {

// The row order is the field number, so it must match FieldOf. The phonebook format uses the
// leading rows, which is why name, VIP and number have to stay first.
const std::array<CsvFieldNames, kCsvFieldCount> kCsvFieldNames = {{
    {"姓名", "姓", "姓"},
    {"用户群组", "附注", "附注"},
    {"私人电话", "家庭电话", "住宅电话"},
    {"公司电话", "商务电话", "商务电话"},
    {"移动电话", "移动电话", "移动电话"},
    {"传真", "商务传真", "商务传真"},
    {"地址", "商务地址 街道", "住宅地址 街道"},
    {"邮编", "商务地址 邮编", "住宅地址 邮政编码"},
    {"城市", "商务地址 城市", "住宅地址 市/县"},
    {"国家", "商务地址 国家(地区)", "住宅地址 国家/地区"},
    {"公司", "单位", "单位"},
    {"电子邮件", "电子邮件显示名称", "电子邮件"},
    {"网页", "网页", "Web 页"},
}};

namespace {

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t";
  std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// Returns a pointer into `r`, valid as long as the record lives. Field 1 gives nullptr, so callers
// must deal with it before dereferencing.
std::string* FieldOf(ContactRecord& r, int field) {
  switch (field) {
    case 0: return &r.name;
    case 2: return &r.homePhone;
    case 3: return &r.workPhone;
    case 4: return &r.mobilePhone;
    case 5: return &r.fax;
    case 6: return &r.street;
    case 7: return &r.postcode;
    case 8: return &r.city;
    case 9: return &r.country;
    case 10: return &r.organisation;
    case 11: return &r.email;
    case 12: return &r.url;
    default: return nullptr;
  }
}

// The comma goes in before the emptiness check, so an empty value still holds its column: "A",
// empty, "B" becomes "A",,"B".
void AppendValue(std::string& line, bool first, std::string_view value) {
  if (!first) line += ',';
  std::string v(Trim(value));
  for (char& c : v) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // A line break at either end has just become a blank, so a second trim is needed.
  v = std::string(Trim(v));
  if (v.empty()) return;
  line += '"';
  for (char c : v) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

// Splits a line at commas preceded by an even number of quotes (counted from
// the field start); quotes become blanks, fields are trimmed.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  int quotes = 0;
  // Running one step past the end closes the last field by the same code, so a trailing comma
  // yields a final empty field. In "a,b",c the first comma follows one quote and stays, the second
  // follows two and splits. A doubled quote leaves the parity unchanged.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || (line[i] == ',' && quotes % 2 == 0)) {
      std::string field(line.substr(start, i - start));
      for (char& c : field) {
        if (c == '"') c = ' ';
      }
      fields.emplace_back(Trim(field));
      start = i + 1;
      quotes = 0;
    } else if (line[i] == '"') {
      ++quotes;
    }
  }
  return fields;
}

// Non-empty lines: each runs to the next CR; LF inside a line is a blank.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    if (pos >= text.size()) break;
    std::size_t end = text.find('\r', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    for (char& c : line) {
      if (c == '\n') c = ' ';
    }
    std::string_view trimmed = Trim(line);
    if (!trimmed.empty()) lines.emplace_back(trimmed);
    pos = end;
  }
  return lines;
}

}  // namespace

std::string WriteContactsCsv(std::span<const ContactRecord> records, int kind) {
  const int count = kind == kContactAddressBook ? kCsvFieldCount : kCsvPhonebookFieldCount;
  std::string out;
  for (int j = 0; j < count; ++j) AppendValue(out, j == 0, kCsvFieldNames[j].outlookXp);
  out += '\r';
  for (const ContactRecord& r : records) {
    if (r.kind != kind) continue;
    // FieldOf needs a mutable record, so it works on a copy; the views taken below point into that
    // copy and are used before it goes away.
    ContactRecord copy = r;
    for (int j = 0; j < count; ++j) {
      std::string_view value;
      if (j == 1) {
        value = r.vip == 1 ? "VIP" : "";
      } else {
        value = *FieldOf(copy, j);
      }
      AppendValue(out, j == 0, value);
    }
    out += '\r';
  }
  return Utf8ToGbk(out);
}

CsvImport ReadContactsCsv(std::string_view fileBytes, int kind, std::string_view location) {
  CsvImport result;
  // -1 equals no column position, so a field missing from the header is never filled and keeps its
  // default.
  result.columnOf.fill(-1);
  std::string text;
  if (fileBytes.starts_with("\xEF\xBB\xBF")) {
    text = std::string(fileBytes.substr(3));
  } else {
    text = GbkToUtf8(fileBytes);
  }
  std::vector<std::string> lines = SplitLines(text);
  if (lines.empty()) return result;

  std::vector<std::string> header = SplitFields(lines[0]);
  for (std::size_t i = 0; i < header.size(); ++i) {
    bool matched = false;
    for (int j = 0; j < kCsvFieldCount && !matched; ++j) {
      const CsvFieldNames& n = kCsvFieldNames[j];
      if (EqualsIgnoreCase(header[i], n.outlookXp) || EqualsIgnoreCase(header[i], n.outlook2000) ||
          EqualsIgnoreCase(header[i], n.standard)) {
        // When two header columns name the same field, the later one supplies the values, though
        // both count in validFields.
        result.columnOf[j] = static_cast<int>(i);
        matched = true;
      }
    }
    if (matched) {
      ++result.validFields;
    } else {
      // The size is taken before the name is added: names one to nine are listed, the tenth adds
      // the "..." line and later ones add nothing.
      if (result.invalidNames.size() < 9) {
        result.invalidList += "  " + header[i] + "\r\n";
      } else if (result.invalidNames.size() == 9) {
        result.invalidList += "  ...\r\n";
      }
      result.invalidNames.push_back(header[i]);
    }
  }

  // The header is matched against all thirteen fields for either kind, so an address column in a
  // phonebook import counts as valid but its values are ignored.
  const int usable = kind == kContactAddressBook ? kCsvFieldCount : kCsvPhonebookFieldCount;
  for (std::size_t l = 1; l < lines.size(); ++l) {
    ContactRecord r;
    r.kind = kind;
    if (kind == kContactPhonebook) r.location = std::string(location);
    std::vector<std::string> fields = SplitFields(lines[l]);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      for (int j = 0; j < usable; ++j) {
        if (result.columnOf[j] != static_cast<int>(i)) continue;
        if (j == 1) {
          r.vip = EqualsIgnoreCase(fields[i], "VIP") ? 1 : 0;
        } else {
          *FieldOf(r, j) = fields[i];
        }
        break;
      }
    }
    result.records.push_back(std::move(r));
  }
  return result;
}

}  // namespace phonaria
