// Address arguments ("browse=", "rename=") and phone file names as the file manager
// receives them: whatever arrives, a local name stays one plain name inside its
// folder, folder paths keep their form, and escaping round-trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pages/explorer/explorer_names.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (auto local = phonaria::LocalNameFor(text)) {
    Check(!local->empty() && *local != "." && *local != "..");
    Check(local->find('/') == std::string::npos);
    for (unsigned char c : *local) Check(c >= 0x20 && c != 0x7F);
  }

  Check(phonaria::DecodeAddressPart(phonaria::EscapeAddressPart(text)) == text);

  const std::string path = phonaria::BrowsePathFromArgument(text);
  Check(!path.empty() && path.front() == '\\');
  Check(path == "\\" || path.back() != '\\');

  if (auto names = phonaria::SplitRenameArgument(text)) {
    auto [from, to] = phonaria::RenamePaths(path, names->first, names->second);
    Check(from.front() == '/' && to.front() == '/');
  }
  return 0;
}
