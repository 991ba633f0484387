// Any bytes as the settings file (the user may edit it, another version may have written it):
// reading it ends, a value set reads back as stored, and the file written from what was read
// reads back to the same file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/settings/settings.h"
#include "fuzz/fuzz_check.h"

namespace {

// A folder of this process's own under the system's temporary folder, removed at exit.
struct WorkFolder {
  std::string path;
  WorkFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "settings-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the store keeps of a value: one line, without blanks at either end.
std::string Stored(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  const auto begin = out.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  return out.substr(begin, out.find_last_not_of(" \t\r") - begin + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const WorkFolder folder;
  const std::string file = folder.path + "/Phonaria.ini";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The value set is the file's last line, as a folder the user chose, which the program stores.
  const std::string_view value = bytes.substr(bytes.rfind('\n') == std::string_view::npos ? 0 : bytes.rfind('\n') + 1);

  phonaria::Settings first(file);
  (void)phonaria::LoadConnectionSettings(first);
  (void)first.GetInt("Settings", "Port", 1);
  Check(first.SetString("SMS", "RecentFolder", value));
  Check(first.GetString("SMS", "RecentFolder") == Stored(value));
  const std::string written = Slurp(file);

  phonaria::Settings second(file);
  Check(second.GetString("SMS", "RecentFolder", "none") == Stored(value));
  Check(second.SetString("SMS", "RecentFolder", value));
  Check(Slurp(file) == written);
  return 0;
}
