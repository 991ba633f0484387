/*
 * Converts recipients between the forms they take: the ";"-separated text of a message, the bytes
 * of a group file, and the Recipient pairs used in memory. ReadGroup loads a file under the size
 * cap and hands its bytes to ParseGroupFile; WriteGroup stores what FormatGroupFile builds. Text
 * is UTF-8 in memory and is converted at the file boundary. The functions share no state.
 */
#include "pages/recipients/recipient_groups.h"

#include <filesystem>

#include "app/util/files.h"
#include "app/util/safe_names.h"
#include "app/util/text.h"
#include "formats/ascii_case.h"
#include "formats/text_encoding.h"

namespace phonaria {

namespace {

// Text-mode lines with every CR and LF removed; a last line without its end counts.
std::vector<std::string> Lines(std::string_view bytes) {
  // Only LF ends a line, and CR bytes are dropped wherever they stand, so "A\r\r\n" gives the one
  // line "A" and no empty line that would shift the pairs.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? bytes.size() : end + 1;
    std::string line;
    for (char c : bytes.substr(start, stop - start))
      if (c != '\r' && c != '\n') line += c;
    lines.push_back(std::move(line));
    start = stop;
  }
  return lines;
}

}  // namespace

std::vector<std::string> SplitRecipients(std::string_view text) {
  std::vector<std::string> entries;
  bool any = false;
  std::size_t start = 0;
  // The loop runs once more after the last ";", so "12; ;34;" is cut into "12", "", "34" and "",
  // and the filter below leaves "12" and "34".
  while (true) {
    const std::size_t end = text.find(';', start);
    const std::string_view entry = TrimBlanks(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    entries.emplace_back(entry);
    any = any || !entry.empty();
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (!any) return {std::string()};
  std::erase_if(entries, [](const std::string& e) { return e.empty(); });
  return entries;
}

std::vector<Recipient> ParseGroupFile(std::string_view bytes) {
  const std::vector<std::string> lines = Lines(bytes);
  std::vector<Recipient> recipients;
  // Written as i + 1 < size because size() - 1 would wrap round on an empty file. Five lines give
  // two pairs.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
    recipients.push_back({GbkToUtf8(lines[i]), GbkToUtf8(lines[i + 1])});
  return recipients;
}

std::string FormatGroupFile(std::span<const Recipient> recipients) {
  std::string out;
  for (const Recipient& r : recipients) {
    // Line ends never travel inside a value: they would shift every pair after it.
    auto line = [&out](std::string_view value) {
      // The filter runs on the converted bytes; no multi-byte GB18030 character contains a CR or
      // LF byte, so no character is cut.
      for (char c : Utf8ToGbk(value))
        if (c != '\r' && c != '\n') out += c;
      out += "\r\r\n";
    };
    line(r.name);
    line(r.number);
  }
  return out;
}

std::optional<std::string> GroupFileName(std::string_view name) {
  const std::string_view trimmed = TrimBlanks(name);
  if (trimmed.empty() || trimmed.find_first_of("/\\:*?\"<>|") != std::string_view::npos) return std::nullopt;
  const std::optional<std::string> plain = LocalNameFor(std::string(trimmed) + std::string(kGroupExtension));
  // Anything LocalNameFor had to change (control characters) is refused, not mended.
  if (!plain || *plain != std::string(trimmed) + std::string(kGroupExtension)) return std::nullopt;
  // Tested without the extension, since "." plus ".group" is no longer a dot name.
  if (trimmed == "." || trimmed == "..") return std::nullopt;
  return plain;
}

std::vector<std::string> ListGroups(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields no entries instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string file = entry.path().filename().string();
    // A file called just ".group" has no group name and is skipped.
    if (file.size() <= kGroupExtension.size() || !EndsWithNoCase(file, kGroupExtension)) continue;
    if (!entry.is_regular_file(error)) continue;
    names.push_back(file.substr(0, file.size() - kGroupExtension.size()));
  }
  return names;
}

std::vector<Recipient> ReadGroup(const std::string& path) {
  const std::optional<std::string> bytes = ReadFileCapped(path, kGroupFileCap);
  return bytes ? ParseGroupFile(*bytes) : std::vector<Recipient>{};
}

bool WriteGroup(const std::string& path, std::span<const Recipient> recipients) {
  return WriteLocalFileWhole(path, FormatGroupFile(recipients));
}

}  // namespace phonaria
