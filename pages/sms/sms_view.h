// The short-message page's document as a pure function of the list and the view options.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pages/sms/sms_list.h"

namespace phonaria {

// Which optional columns and rows the table shows (settings section "SMS\View").
struct SmsViewOptions {
  bool show_file_name = false;
  bool show_id = false;
  bool show_status_report = true;
  bool show_file_time = false;
  bool show_name = true;  // a contact's name in place of the number when one is found
};

// The contact name for a number, if any.
using SmsNameLookup = std::function<std::optional<std::string>(std::string_view number)>;

// The whole document: the summary and the link bar, then the help text, the empty notice, or
// the table of list.shown() (every outside text escaped) with the caption under it; a
// non-zero scroll_top scrolls the new document back there.
std::string SmsPageHtml(const SmsList& list, const SmsViewOptions& options, int sort_column, bool sort_ascending,
                        const SmsNameLookup& lookup, int scroll_top = 0);

}  // namespace phonaria
