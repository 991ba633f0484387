// Any field values (typed into the contact dialogs, imported from CSV, read from the phone)
// written to a contact's local file: the file reads back to the same record, except that
// line breaks in the values always written plain become blanks and NUL characters go.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/contact_record.h"
#include "formats/text_encoding.h"
#include "fuzz/fuzz_check.h"

namespace {

// Program texts are UTF-8: the dialogs' JSON and the readers give nothing else.
std::string Text(FuzzedDataProvider& input) {
  const std::string bytes = input.ConsumeRandomLengthString(64);
  return phonaria::Utf16ToUtf8(phonaria::Utf8ToUtf16(bytes));
}

std::string WithoutNul(std::string value) {
  std::erase(value, '\0');
  return value;
}

std::string Plain(std::string value) {
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  return WithoutNul(std::move(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  phonaria::ContactRecord record;
  record.kind = input.ConsumeBool() ? phonaria::kContactAddressBook : phonaria::kContactPhonebook;
  record.vip = input.ConsumeBool() ? 1 : 0;
  record.name = Text(input);
  record.homePhone = Text(input);
  if (record.kind == phonaria::kContactAddressBook) {
    record.workPhone = Text(input);
    record.mobilePhone = Text(input);
    record.fax = Text(input);
    record.street = Text(input);
    record.city = Text(input);
    record.postcode = Text(input);
    record.country = Text(input);
    record.organisation = Text(input);
    record.email = Text(input);
    record.url = Text(input);
  } else {
    record.location = Text(input);
  }

  const phonaria::ContactRecord back = phonaria::ContactRecord::Parse(record.ToText(), record.kind);
  Check(back.valid);
  Check(back.vip == record.vip);
  Check(back.name == WithoutNul(record.name));
  Check(back.homePhone == Plain(record.homePhone));
  Check(back.workPhone == Plain(record.workPhone));
  Check(back.mobilePhone == Plain(record.mobilePhone));
  Check(back.fax == Plain(record.fax));
  Check(back.street == WithoutNul(record.street));
  Check(back.city == WithoutNul(record.city));
  Check(back.postcode == WithoutNul(record.postcode));
  Check(back.country == WithoutNul(record.country));
  Check(back.organisation == WithoutNul(record.organisation));
  Check(back.email == Plain(record.email));
  Check(back.url == Plain(record.url));
  Check(back.location == Plain(record.location));
  return 0;
}
