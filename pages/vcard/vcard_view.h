// The contacts page's document as a pure function of plain values: the counts column, the
// link bar, and the table of the shown kind (or the help text), and the display order of
// the records.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_record.h"

namespace phonaria {

// The optional address-book columns: bit b shows column 4 + b.
inline constexpr int kColumnCount = 11;
extern const std::array<std::string_view, kColumnCount> kColumnNames;
inline constexpr int kDefaultColumns = 15;
inline constexpr int kDefaultSortColumn = 3;

// "通讯录" or "电话簿".
std::string_view KindName(int kind);

struct VCardPageState {
  int kind = kContactAddressBook;  // the shown kind
  bool help = false;
  bool phone_read = false;  // the phone was read for the shown kind
  int columns = kDefaultColumns;
  int sort_column = kDefaultSortColumn;
  bool ascending = true;
  std::string card_folder;  // the local files' folder, as shown in the help
  bool desktop = false;     // a desktop opens the folder; otherwise the program lists it
  int scroll_top = 0;       // a kept scroll position, 0 for none
};

// The whole document. `order` holds store indices of every record (both kinds) in display
// order; the links name positions in it.
std::string VCardPageHtml(const VCardPageState& state, std::span<const ContactRecord> records,
                          std::span<const std::size_t> order);

// The display order of every record: by the sort column's key, stable (equal keys keep store
// order). A column outside 0..14 sorts as column 3 (VIP first, then name).
std::vector<std::size_t> SortedOrder(std::span<const ContactRecord> records, int column, bool ascending,
                                     int shown_kind);

}  // namespace phonaria
