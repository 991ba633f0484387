// AT answers from the phone: every parser the link runs on a reply.
#include <cstddef>
#include <cstdint>
#include <string>

#include "phone/at_answers.h"

// Runs the same text through each parser in turn and ignores their answers, so only a crash, a
// hang or a sanitizer report counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int a = 0, b = 0;
  phonaria::ParseTwoNumbers(text, "+CBC:", &a, &b);
  phonaria::ParseStorageStatus(text, "+CPMS:", &a, &b);
  std::string s1, s2;
  phonaria::ParseServiceCenter(text, &s1);
  phonaria::ParseObjectCount(text, "vcs");
  phonaria::ParseDatabaseCount(text);
  phonaria::SystemTime t;
  phonaria::ParseClock(text, &t);
  phonaria::ParsePhonebookEntry(text, &s1, &s2);
  std::size_t cursor = 0;
  int guard = 0;
  // The cursor carries the position from one entry to the next, and the guard bounds the walk at
  // 100000 steps.
  while (phonaria::NextSmglEntry(text, &cursor) && ++guard < 100000) {
  }
  phonaria::CountSmglEntries(text);
  int parts = 0;
  phonaria::WalkSbnrParts(text, [](std::span<const std::uint8_t>) { return true; }, &parts);
  return 0;
}
