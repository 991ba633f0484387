/*
 * Turns an escaped request path into a file on disk, or into the reason it is refused.
 * DecodeLocalRequest works on the text alone and yields an absolute path without empty, "." or
 * ".." components. ResolveLocalRequest relies on that when it compares the path with the roots by
 * name, then asks the file system where links lead and compares again. LocalRequestPath goes the
 * other way, from a path to its request form.
 */
#include "app/util/local_path.h"

#include <filesystem>
#include <system_error>

#include "app/util/url.h"
#include "formats/ascii_control.h"
#include "formats/hex_digit.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPath = 4096;

// True when `path` is `folder` (ending with "/") or lies below it.
bool Below(std::string_view path, std::string_view folder) {
  // The slash that must end `folder` keeps the match at a component border: "/data/" takes
  // "/data/x" but not "/database". A path equal to the folder gives false.
  return !folder.empty() && folder.back() == '/' && path.starts_with(folder) && path.size() > folder.size();
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string_view LocalRefusalText(LocalRefusal refusal) {
  switch (refusal) {
    case LocalRefusal::kNotAbsolute: return "not an absolute path";
    case LocalRefusal::kBadEscape: return "malformed escape";
    case LocalRefusal::kEncodedSeparator: return "escaped separator";
    case LocalRefusal::kControl: return "control character";
    case LocalRefusal::kBackslash: return "backslash";
    case LocalRefusal::kDotSegment: return "dot component";
    case LocalRefusal::kEmptySegment: return "empty component";
    case LocalRefusal::kTooLong: return "too long";
    case LocalRefusal::kOutsideRoots: return "outside the served folders";
    case LocalRefusal::kLinkOut: return "link out of the served folders";
    case LocalRefusal::kNotAFile: return "not a file";
  }
  return "refused";
}

std::variant<std::string, LocalRefusal> DecodeLocalRequest(std::string_view escaped) {
  // An escape spends three characters on one byte, so anything over 4096 * 3 = 12288 is too long
  // in any case.
  if (escaped.size() > kMaxPath * 3) return LocalRefusal::kTooLong;
  std::string path;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(escaped[i]);
    if (c == '%') {
      if (i + 2 >= escaped.size()) return LocalRefusal::kBadEscape;
      const int high = HexDigitValue(escaped[i + 1]), low = HexDigitValue(escaped[i + 2]);
      if (high < 0 || low < 0) return LocalRefusal::kBadEscape;
      c = static_cast<unsigned char>(high * 16 + low);
      // Caught before the path is split, where a decoded "/" would look like a real separator.
      // Each escape is decoded once: "%252F" stays as the name "%2F".
      if (c == '/' || c == '\\') return LocalRefusal::kEncodedSeparator;
      i += 2;
    }
    if (IsAsciiControl(c)) return LocalRefusal::kControl;
    if (c == '\\') return LocalRefusal::kBackslash;
    path += static_cast<char>(c);
  }
  if (path.size() > kMaxPath) return LocalRefusal::kTooLong;
  if (path.empty() || path[0] != '/') return LocalRefusal::kNotAbsolute;
  // A trailing "/" leaves an empty last part and is refused, and so is "/" alone.
  for (std::size_t start = 1;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view part = std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
    if (part.empty()) return LocalRefusal::kEmptySegment;
    if (part == "." || part == "..") return LocalRefusal::kDotSegment;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return path;
}

std::variant<std::string, LocalRefusal> ResolveLocalRequest(std::string_view escaped,
                                                            std::span<const std::string> roots) {
  auto decoded = DecodeLocalRequest(escaped);
  if (auto* refusal = std::get_if<LocalRefusal>(&decoded)) return *refusal;
  const std::string& path = std::get<std::string>(decoded);
  bool named_inside = false;
  for (const std::string& root : roots) {
    if (root.empty() || root[0] != '/' || !Below(path, WithSlash(root))) continue;
    named_inside = true;
    // Links are followed only to see where they end; the real file must stay below the
    // root's own real folder.
    std::error_code ec;
    const fs::path real_root = fs::canonical(root, ec);
    // A root that cannot be resolved is skipped, but an unresolvable path ends the search, as no
    // other root would change that.
    if (ec) continue;
    const fs::path real = fs::canonical(path, ec);
    if (ec) return LocalRefusal::kNotAFile;
    // The file may lie outside this root yet inside another whose name also fits, so the search
    // goes on.
    if (!Below(real.string(), WithSlash(real_root.string()))) continue;
    if (!fs::is_regular_file(real, ec)) return LocalRefusal::kNotAFile;
    return real.string();
  }
  return named_inside ? LocalRefusal::kLinkOut : LocalRefusal::kOutsideRoots;
}

std::string LocalRequestPath(std::string_view absolute_path) {
  std::string out = "/local";
  std::size_t start = absolute_path.starts_with('/') ? 1 : 0;
  for (;;) {
    const std::size_t end = absolute_path.find('/', start);
    out += '/';
    // Each component is escaped on its own, so the slashes between them stay as they are.
    out += EscapeAddressPart(absolute_path.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace phonaria
