/*
 * Applies one browser event to the server-side copy of a dialog control, branching on the
 * control's kind. Values arrive as text, so indexes and ids are parsed and then checked against
 * what the control holds before they are stored. Event types that a kind does not handle leave the
 * control unchanged.
 */
#include "app/control_event.h"

#include <algorithm>
#include <vector>

#include "phone/at_answers.h"

namespace phonaria {

namespace {

// A number as the browser's script writes it; out-of-range digits saturate, so that no
// overlong value wraps round into a valid index.
int Number(std::string_view text) { return ReadDecimal(text); }

// Parses the whole list before touching the control. With multi-select and no headings, "3,1,3" on
// five rows gives the selection {1, 3} and selected = 1; an empty value, or one with no usable
// row, clears the selection to -1.
void ApplyReportSelection(DialogControl& c, std::string_view value) {
  const int count = static_cast<int>(c.rows.size());
  auto selectable = [&c, count](int row) {
    return row >= 0 && row < count && std::find(c.header_rows.begin(), c.header_rows.end(), row) == c.header_rows.end();
  };
  std::vector<int> rows;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(',', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view piece = value.substr(start, end - start);
    if (!piece.empty()) {
      const int row = Number(piece);
      if (selectable(row) && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    }
    start = end + 1;
    // Without multi-select only the first piece counts, even when it was rejected, so "9,1" on
    // five rows selects nothing.
    if (!c.multi_select) break;
  }
  std::sort(rows.begin(), rows.end());
  c.selected = rows.empty() ? -1 : rows.front();
  if (c.multi_select) c.selection = std::move(rows);
}

}  // namespace

bool ApplyControlEvent(DialogControl& c, std::string_view type, std::string_view value) {
  const bool select = type == "select" || type == "dblclick";
  switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::MultiEdit:
    case ControlKind::DateTime:
      if (type == "change") c.text = std::string(value);
      return false;
    case ControlKind::Check:
      if (type == "click") c.checked = value == "1";
      return false;
    case ControlKind::Radio:
      if (type == "click") c.checked = true;
      return false;
    case ControlKind::Report:
      if (!select) return false;
      ApplyReportSelection(c, value);
      return true;
    case ControlKind::Tree:
      if (!select) return false;
      {
        const int item = Number(value);
        // An id that is not in the tree falls back to 0, the value for no item.
        c.selected = std::any_of(c.tree.begin(), c.tree.end(), [item](const TreeItem& t) { return t.id == item; }) ? item : 0;
      }
      return true;
    case ControlKind::Combo:
    case ControlKind::ListBox:
      if (select) {
        const int index = Number(value);
        // -1 passes as an explicit "none"; with five items, 5 is already out of range and becomes
        // -1 too.
        c.selected = index >= -1 && index < static_cast<int>(c.items.size()) ? index : -1;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace phonaria
