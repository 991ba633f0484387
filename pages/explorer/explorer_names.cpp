/*
 * Turns phone paths and names into the addresses the page and the pane navigate to, and turns
 * command arguments back into paths and names. Names are escaped one by one when an address is
 * built, and decoded only after the argument has been taken apart. The remaining helpers prepare a
 * listing for display: its order, its hidden store folder and the text of its cells.
 */
#include "pages/explorer/explorer_names.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "formats/ascii_case.h"
#include "formats/hex_digit.h"

namespace phonaria {

std::string BrowseLink(std::string_view phone_path) { return "/explorer/browse=" + EscapeAddressPart(phone_path); }

std::string BrowseAddress(std::string_view phone_path) { return "about:blank" + BrowseLink(phone_path); }

std::string NewFolderAddress(std::string_view name) {
  return "about:blank/explorer/newfolder=" + EscapeAddressPart(name);
}

std::string RenameAddress(std::string_view old_name, std::string_view new_name) {
  return "about:blank/explorer/rename=" + EscapeAddressPart(old_name) + "?" + EscapeAddressPart(new_name);
}

std::string BrowsePathFromArgument(std::string_view argument) {
  std::string path = DecodeAddressPart(argument);
  std::replace(path.begin(), path.end(), '/', '\\');
  // "A/B/" ends as "\A\B"; an empty argument gets the leading "\" and so names the root, which the
  // loop below leaves alone.
  if (path.empty() || path[0] != '\\') path.insert(path.begin(), '\\');
  while (path.size() > 1 && path.back() == '\\') path.pop_back();
  return path;
}

std::optional<std::pair<std::string, std::string>> SplitRenameArgument(std::string_view argument) {
  std::size_t mark = argument.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  // Decoding comes after the split, so an escaped "?" inside the old name is not taken for the
  // separator.
  return std::make_pair(DecodeAddressPart(argument.substr(0, mark)), DecodeAddressPart(argument.substr(mark + 1)));
}

std::string WithTrailingBackslash(std::string_view path) {
  std::string folder(path);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

std::pair<std::string, std::string> RenamePaths(std::string_view folder, std::string_view old_name,
                                                std::string_view new_name) {
  std::string base = WithTrailingBackslash(folder);
  std::replace(base.begin(), base.end(), '\\', '/');
  return {base + std::string(old_name), base + std::string(new_name)};
}

void HidePhoneStoreFolder(std::string_view path, FolderEntryList& entries) {
  if (!path.empty() && path != "\\") return;
  auto it = std::find_if(entries.begin(), entries.end(),
                         [](const FolderEntry& e) { return EqualsNoCase(e.name, "telecom"); });
  if (it != entries.end()) entries.erase(it);
}

bool HasRefusedNameCharacter(std::string_view name) {
  return name.find_first_of(kRefusedNameCharacters) != std::string_view::npos;
}

std::string PaneSizeText(long long size) {
  if (size == -1) return {};
  std::string digits = std::to_string(size);
  bool negative = digits[0] == '-';
  // The sign is set aside so that only digits are grouped; otherwise -123 would come out as
  // "-,123".
  if (negative) digits.erase(0, 1);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: for 1234567 before i = 1 (six
    // left) and i = 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string PaneDateText(const SystemTime& t) {
  if (t.month == 0) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%04i-%02i-%02i %02i:%02i", t.year, t.month, t.day, t.hour, t.minute);
  return text;
}

std::vector<int> PaneOrder(const FolderEntryList& entries) {
  std::vector<int> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  auto lower = [](const std::string& s) {
    std::string l(s);
    for (char& c : l) c = AsciiLower(c);
    return l;
  };
  // Being stable, the sort keeps names that differ only in letter case in the order of the
  // listing. The result holds indices, so the entries stay in place and the indices still fit the
  // data words.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const FolderEntry& x = entries[a];
    const FolderEntry& y = entries[b];
    if ((x.is_folder != 0) != (y.is_folder != 0)) return x.is_folder != 0;
    return lower(x.name) < lower(y.name);
  });
  return order;
}

}  // namespace phonaria
