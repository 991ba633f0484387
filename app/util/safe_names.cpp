/*
 * Both functions first replace unwanted bytes one for one by "_" and only then judge the result,
 * so the size limits and the "." and ".." tests see the name as it would be used.
 */
#include "app/util/safe_names.h"

#include "formats/ascii_control.h"

namespace phonaria {

namespace {

constexpr std::size_t kMaxLocalName = 255;  // bytes of one name on the usual file systems
constexpr std::size_t kMaxPhoneName = 200;  // bytes of UTF-8 the phone's OBEX names carry safely

}  // namespace

std::optional<std::string> LocalNameFor(std::string_view outside_name) {
  std::string name;
  name.reserve(outside_name.size());
  for (char c : outside_name) name += (c == '/' || c == '\\' || IsAsciiControl(static_cast<unsigned char>(c))) ? '_' : c;
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxLocalName) return std::nullopt;
  return name;
}

std::optional<std::string> PhoneNameFor(std::string_view outside_name) {
  static constexpr std::string_view kRefused = "/\\:*?<>|\"";
  std::string name;
  name.reserve(outside_name.size());
  for (char c : outside_name)
    name += (kRefused.find(c) != std::string_view::npos || IsAsciiControl(static_cast<unsigned char>(c))) ? '_' : c;
  // Trimming comes before the tests below, so " .. " is refused as ".."; an empty name or one of
  // spaces only has no first character and ends here.
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name == "." || name == ".." || name.size() > kMaxPhoneName) return std::nullopt;
  return name;
}

}  // namespace phonaria
