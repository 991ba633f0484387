// +CPBR answers as the contacts page takes them into phonebook records: the name decodes to
// well-formed text that encodes back to the same units, and the record written to its local
// file reads back with the same name and number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/contact_record.h"
#include "formats/text_encoding.h"
#include "phone/at_answers.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  std::string name, number;
  if (!phonaria::ParsePhonebookEntry(answer, &name, &number)) return 0;
  Check(phonaria::IsValidUtf8(name));
  Check(phonaria::DecodeUcs2Hex(phonaria::EncodeUcs2Hex(name)) == name);

  phonaria::ContactRecord record;
  record.kind = phonaria::kContactPhonebook;
  record.name = name;
  record.homePhone = number;
  record.location = "手机";
  const phonaria::ContactRecord back = phonaria::ContactRecord::Parse(record.ToText(), phonaria::kContactPhonebook);
  Check(back.valid);
  Check(back.name == record.name);
  Check(back.homePhone == record.homePhone);
  return 0;
}
