/*
 * Builds archive folder and file names from text the phone supplies, and checks relative paths
 * before other code joins them onto a folder. LocalNamesFor takes a folder's names all at once,
 * because whether one needs a number depends on the others.
 */
#include "pages/backup/archive_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <numeric>
#include <optional>

#include "app/util/safe_names.h"
#include "formats/ascii_case.h"

namespace phonaria {

namespace {

constexpr std::size_t kMaxModelChars = 32;
constexpr std::size_t kImeiDigits = 6;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Names taken are compared without regard to ASCII case, so that an archive copied to a
// file system that ignores case keeps every file.
std::string CaseKey(std::string name) {
  for (char& c : name) c = AsciiLower(c);
  return name;
}

// `name` with " (n)" before its extension (a leading dot is no extension).
std::string Numbered(const std::string& name, int n) {
  // The last dot counts, so "a.tar.gz" with 2 becomes "a.tar (2).gz", while ".profile" becomes
  // ".profile (2)".
  const std::size_t dot = name.rfind('.');
  const std::string suffix = " (" + std::to_string(n) + ")";
  if (dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace

std::string ArchiveFolderName(const DateTime& date, std::string_view model, std::string_view imei) {
  char day[32];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", date.year, date.month, date.day);
  std::string safe_model;
  for (char c : model) {
    // isalnum is undefined for negative values, which a plain char above 0x7F may have.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == ' ' || c == '.' || c == '+' || c == '-' || c == '_') safe_model += c;
  }
  // Spaces kept only inside, so that the three parts stay apart and ".." cannot remain alone.
  const std::size_t first = safe_model.find_first_not_of(" .");
  // Trims both ends, so " .S55. " leaves "S55". A model of only spaces and dots becomes empty and
  // takes the fallback name below.
  safe_model = first == std::string::npos ? "" : safe_model.substr(first, safe_model.find_last_not_of(" .") - first + 1);
  if (safe_model.size() > kMaxModelChars) safe_model.resize(kMaxModelChars);
  if (safe_model.empty()) safe_model = "phone";
  std::string digits;
  for (char c : imei)
    if (c >= '0' && c <= '9') digits += c;
  // Separators are gone by now, so "12-3456-78" is cut from "12345678" to "345678". Six digits or
  // fewer stay whole.
  if (digits.size() > kImeiDigits) digits = digits.substr(digits.size() - kImeiDigits);
  std::string name = std::string(day) + " " + safe_model;
  if (!digits.empty()) name += " " + digits;
  return name;
}

std::vector<std::string> LocalNamesFor(const std::vector<std::string>& phone_names) {
  std::vector<std::optional<std::string>> safe;
  safe.reserve(phone_names.size());
  for (const std::string& name : phone_names) safe.push_back(LocalNameFor(name));
  // Positions are sorted instead of the names, so each result can go back to the place of its
  // phone name.
  std::vector<std::size_t> order(phone_names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto unchanged = [&](std::size_t i) { return safe[i] && *safe[i] == phone_names[i]; };
  // Names that need no change come first and claim their own spelling before a repaired name can
  // take it. Identical names keep their input order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (unchanged(a) != unchanged(b)) return unchanged(a);
    return phone_names[a] < phone_names[b];
  });
  std::set<std::string> taken;
  std::vector<std::string> local(phone_names.size());
  for (std::size_t i : order) {
    const std::string base = safe[i].value_or("_");
    std::string candidate = base;
    // Each try starts again from the base, so a third clash gives "a (3).txt" and not "a (2)
    // (3).txt". With "A.TXT" taken, "a.txt" becomes "a (2).txt".
    for (int n = 2; taken.count(CaseKey(candidate)) != 0; ++n) candidate = Numbered(base, n);
    taken.insert(CaseKey(candidate));
    local[i] = candidate;
  }
  return local;
}

bool IsPlainRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::size_t start = 0;
  for (;;) {
    // When no slash is left, find returns npos and min turns that into the path's length, which
    // marks the last component.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    // A doubled or trailing slash shows up as an empty part: "a/" yields "a" and then "", and is
    // refused.
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (c == '\\' || IsControl(static_cast<unsigned char>(c))) return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

std::string FolderWithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace phonaria
