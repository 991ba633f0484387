// What a posted control event changes in its control: the value is outside input, so a
// selection names only what the control has, whatever the number sent.
#include "app/control_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phonaria {
namespace {

struct SelectCase {
  ControlKind kind;
  bool multi;
  std::string value;
  int selected;
  std::vector<int> selection;
};

TEST(ControlEvent, SelectionsNameOnlyWhatTheControlHas) {
  const SelectCase cases[] = {
      {ControlKind::Combo, false, "2", 2, {}},
      {ControlKind::Combo, false, "3", -1, {}},
      {ControlKind::Combo, false, "-1", -1, {}},
      // Digits past the int range saturate instead of wrapping round to a valid index.
      {ControlKind::Combo, false, "4294967297", -1, {}},
      {ControlKind::ListBox, false, "-4294967295", -1, {}},
      {ControlKind::Report, false, "4294967296", -1, {}},
      {ControlKind::Report, false, "3,0", 3, {}},
      {ControlKind::Report, false, "1", -1, {}},  // a heading
      {ControlKind::Report, true, "3,0,3,1,4294967296,x,-2", 0, {0, 3}},
      {ControlKind::Tree, false, "8", 8, {}},
      {ControlKind::Tree, false, "4294967304", 0, {}},  // 8 after wrapping round
  };
  for (const SelectCase& c : cases) {
    DialogControl control = MakeControl(5, c.kind, 0, 0, 10, 10);
    control.items = {"a", "b", "c"};
    control.rows = {{"r0"}, {"heading"}, {"r2"}, {"r3"}};
    control.header_rows = {1};
    control.multi_select = c.multi;
    control.tree = {{8, 0, "node", {}, false}};
    const bool redraw = ApplyControlEvent(control, "select", c.value);
    EXPECT_EQ(control.selected, c.selected) << c.value;
    EXPECT_EQ(control.selection, c.selection) << c.value;
    EXPECT_EQ(redraw, c.kind == ControlKind::Report || c.kind == ControlKind::Tree) << c.value;
  }
}

}  // namespace
}  // namespace phonaria
