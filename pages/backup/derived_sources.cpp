#include "pages/backup/derived_sources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "pages/backup/archive_names.h"
#include "pages/backup/objects_area.h"

namespace phonaria {

namespace fs = std::filesystem;

std::vector<DerivedSource> DerivedSources(const Manifest& manifest) {
  std::vector<DerivedSource> sources;
  for (const ArchiveEntry& entry : manifest.entries) {
    if (!IsPlainRelativePath(entry.path)) continue;
    if (entry.area == "files" && entry.path.starts_with("files/"))
      sources.push_back({entry, entry.path.substr(6)});
    else if (entry.area == kObjectsArea)
      sources.push_back({entry, entry.path});
  }
  std::sort(sources.begin(), sources.end(),
            [](const DerivedSource& a, const DerivedSource& b) { return a.relative < b.relative; });
  return sources;
}

std::string HeadOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(64, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

bool NoOlderThan(const std::string& derived, const std::string& source) {
  std::error_code error1, error2;
  const auto derived_time = fs::last_write_time(derived, error1);
  const auto source_time = fs::last_write_time(source, error2);
  return !error1 && !error2 && derived_time >= source_time;
}

void MarkCurrent(const std::string& derived) {
  std::error_code error;
  fs::last_write_time(derived, fs::file_time_type::clock::now(), error);
}

}  // namespace phonaria
