// Control events as the browser posts them to a dialog (any type and value for any kind of
// control): the control's selection only ever names a row, item or tree item it has (never a
// heading), multi-selections are ascending without repeats, and typed text is taken as sent.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/control_event.h"
#include "fuzz/fuzz_check.h"

namespace {

// Draws one control of a random kind from the input, with random items, rows, headings and tree
// entries, then spends the remaining bytes on a run of events against that same control. State
// carries over between events, so each check sees the result of the whole run so far. The
// selection rules are checked after every event, the redraw answer and the stored text or tick
// beside them.
bool Heading(const phonaria::DialogControl& c, int row) {
  return std::find(c.header_rows.begin(), c.header_rows.end(), row) != c.header_rows.end();
}

void CheckSelection(const phonaria::DialogControl& c) {
  switch (c.kind) {
    case phonaria::ControlKind::Combo:
    case phonaria::ControlKind::ListBox:
      // -1 means nothing is selected, and is all that passes when there are no items. The cast
      // keeps the comparison signed: against an unsigned size, -1 would turn into a huge number
      // and fail.
      Check(c.selected >= -1 && c.selected < static_cast<int>(c.items.size()));
      break;
    case phonaria::ControlKind::Report:
      // With three rows and row 1 a heading, -1, 0 and 2 pass.
      Check(c.selected == -1 ||
            (c.selected >= 0 && c.selected < static_cast<int>(c.rows.size()) && !Heading(c, c.selected)));
      if (c.multi_select) {
        Check(std::is_sorted(c.selection.begin(), c.selection.end()));
        // Sorting alone lets equal neighbours through: {2, 2, 4} passes the line above and stops
        // here.
        Check(std::adjacent_find(c.selection.begin(), c.selection.end()) == c.selection.end());
        for (int row : c.selection) Check(row >= 0 && row < static_cast<int>(c.rows.size()) && !Heading(c, row));
        // The single selection mirrors the lowest row of the multi-selection, so {2, 4} needs 2.
        Check(c.selected == (c.selection.empty() ? -1 : c.selection.front()));
      }
      break;
    case phonaria::ControlKind::Tree:
      // Tree items are named by id, not position; 0 stands for none and cannot clash, since the
      // ids drawn below start at 1.
      Check(c.selected == 0 || std::any_of(c.tree.begin(), c.tree.end(),
                                           [&c](const phonaria::TreeItem& t) { return t.id == c.selected; }));
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  static constexpr phonaria::ControlKind kKinds[] = {
      phonaria::ControlKind::Edit,   phonaria::ControlKind::MultiEdit, phonaria::ControlKind::DateTime,
      phonaria::ControlKind::Check,  phonaria::ControlKind::Radio,     phonaria::ControlKind::Combo,
      phonaria::ControlKind::ListBox, phonaria::ControlKind::Report,   phonaria::ControlKind::Tree,
      phonaria::ControlKind::Button};
  phonaria::DialogControl c = phonaria::MakeControl(7, input.PickValueInArray(kKinds), 0, 0, 10, 10);
  c.items.resize(input.ConsumeIntegralInRange(0, 5), "item");
  c.rows.resize(input.ConsumeIntegralInRange(0, 6), {"cell"});
  // At most six rows exist, so headings -1 and 6 never match one; repeats are possible too.
  for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n) c.header_rows.push_back(input.ConsumeIntegralInRange(-1, 6));
  c.multi_select = input.ConsumeBool();
  for (int n = input.ConsumeIntegralInRange(0, 4); n > 0; --n)
    c.tree.push_back({input.ConsumeIntegralInRange(1, 9), 0, "node", {}, false});
  if (c.kind == phonaria::ControlKind::Tree) c.selected = 0;  // as the dialog's SetTree leaves it
  static constexpr const char* kTypes[] = {"click", "change", "select", "dblclick", "focus", "delete", ""};
  // Ends because the first draw of each pass takes at least one byte.
  while (input.remaining_bytes() > 0) {
    const std::string type = input.ConsumeBool() ? input.PickValueInArray(kTypes) : input.ConsumeRandomLengthString(10);
    const std::string value = input.ConsumeRandomLengthString(40);
    const bool redraw = phonaria::ApplyControlEvent(c, type, value);
    CheckSelection(c);
    // One-way rule: other kinds must not ask for a redraw, but these two need not.
    if (redraw) Check(c.kind == phonaria::ControlKind::Report || c.kind == phonaria::ControlKind::Tree);
    if (type == "change" && (c.kind == phonaria::ControlKind::Edit || c.kind == phonaria::ControlKind::MultiEdit ||
                             c.kind == phonaria::ControlKind::DateTime))
      Check(c.text == value);
    // Any value other than "1", the empty one included, must clear the tick.
    if (type == "click" && c.kind == phonaria::ControlKind::Check) Check(c.checked == (value == "1"));
  }
  return 0;
}
