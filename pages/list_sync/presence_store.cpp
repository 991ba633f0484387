/*
 * Reads a local folder's numbered files, deletes single files and finds unused numbered names. The
 * listing is complete and sorted before the first file is handed out, so `take` may change the
 * folder without disturbing it.
 */
#include "pages/list_sync/presence_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "formats/ascii_case.h"
#include "formats/byte_view.h"
#include "pages/list_sync/list_sync.h"

namespace phonaria {

namespace fs = std::filesystem;

void ForEachLocalFile(const std::string& folder, std::string_view extension,
                      const std::function<void(std::string name, std::string_view text)>& take) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (EndsWithNoCase(name, extension) && it->is_regular_file(ec)) names.push_back(std::move(name));
  }
  // By number, 2.vcs comes before 10.vcs; a name without a usable number counts as -1 and goes
  // first, and equal numbers fall back to the text.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::pair(LeadingNumber(a).value_or(-1), std::string_view(a)) <
           std::pair(LeadingNumber(b).value_or(-1), std::string_view(b));
  });
  for (std::string& name : names) {
    MappedFile file = MapFileReadOnly(folder + name);
    if (!file) continue;
    // The view points into the mapping, which ends with this pass, so `take` must copy what it
    // keeps.
    const std::string_view text = TextOf(file.bytes());
    take(std::move(name), text);
  }
}

bool RemoveLocalFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

void TakenNames::Add(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = AsciiLower(c);
  lowered_.insert(std::move(lowered));
}

std::string TakenNames::LowestFree(int first, std::string_view extension) const {
  for (int number = first;; ++number) {
    std::string candidate = std::to_string(number) + std::string(extension);
    // The set holds lower-case names but the candidate is looked up unchanged, so `extension` must
    // be lower case.
    if (!lowered_.contains(candidate)) return candidate;
  }
}

}  // namespace phonaria
