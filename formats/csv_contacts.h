// Comma-separated contact files: the export writer and the import reader.
// File bytes are GB18030 (an import file starting with a UTF-8 byte-order mark
// is read as UTF-8); records are UTF-8.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_record.h"

namespace phonaria {

inline constexpr int kCsvFieldCount = 13;
inline constexpr int kCsvPhonebookFieldCount = 3;  // name, VIP, number

// The accepted header names of each field; the export writes `outlookXp`.
struct CsvFieldNames {
  std::string_view standard;
  std::string_view outlook2000;
  std::string_view outlookXp;
};
extern const std::array<CsvFieldNames, kCsvFieldCount> kCsvFieldNames;

// The export file for the records of `kind`, in the given order: a header of
// the export names, then one line per record; every line ends with a single CR.
// Values are trimmed, non-empty ones quoted (quotes inside doubled), line
// breaks inside values become blanks.
std::string WriteContactsCsv(std::span<const ContactRecord> records, int kind);

struct CsvImport {
  std::array<int, kCsvFieldCount> columnOf;  // header position of each field, or -1
  int validFields = 0;                       // header fields that matched a name
  std::vector<std::string> invalidNames;     // header fields that matched nothing
  std::string invalidList;  // "  name\r\n" for the first nine, then "  ...\r\n"
  std::vector<ContactRecord> records;  // valid, presence 0, of `kind`
};

// Reads an import file: the first non-empty line is the header (names of any
// of the three sets, any order, ignoring ASCII case); each further non-empty
// line becomes a record of `kind` (phonebook entries get `location` and use
// fields 0 to 2 only). Records are built even when the header has invalid
// names; the caller asks the user before keeping them.
CsvImport ReadContactsCsv(std::string_view fileBytes, int kind, std::string_view location);

}  // namespace phonaria
