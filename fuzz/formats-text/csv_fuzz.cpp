// CSV import files; exported records must import to as many records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/csv_contacts.h"

// Reads the bytes as CSV for both contact kinds, then sends the address book result through the
// writer and reader again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int kind : {phonaria::kContactPhonebook, phonaria::kContactAddressBook}) {
    phonaria::CsvImport in = phonaria::ReadContactsCsv(text, kind, "SIM卡");
    (void)in;
  }
  phonaria::CsvImport in = phonaria::ReadContactsCsv(text, phonaria::kContactAddressBook, "");
  auto csv = phonaria::WriteContactsCsv(in.records, phonaria::kContactAddressBook);
  // Only the number of records is compared, not their fields; a record lost or split on the way
  // stops the run.
  if (phonaria::ReadContactsCsv(csv, phonaria::kContactAddressBook, "").records.size() !=
      in.records.size()) {
    __builtin_trap();
  }
  return 0;
}
