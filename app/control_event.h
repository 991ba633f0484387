// What a control event from the browser changes in its control: typed text, ticks and
// selections, taken from the event's value. The value is outside input: a selection only ever
// names a row, item or tree item the control has.
#pragma once

#include <string_view>

#include "app/remote_dialog.h"

namespace phonaria {

// Applies an event of `type` with `value` to `control`; true when the program must send the
// control back (lists and trees, whose selection it draws). Edits and date-time pickers take a
// "change" value as their text, check boxes a "click" value of "1" as ticked; combo boxes and
// list boxes a "select"/"dblclick" index (-1: none), trees an item id (0: none), reports one
// row index, or with multi-select the indexes separated by "," (headings left out).
bool ApplyControlEvent(DialogControl& control, std::string_view type, std::string_view value);

}  // namespace phonaria
