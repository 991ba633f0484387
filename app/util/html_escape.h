// The one escaper of outside text written into a page: element content and quoted
// attribute values alike.
#pragma once

#include <string>
#include <string_view>

namespace phonaria {

// & < > " ' become references; a NUL byte is dropped (it would cut the page short in some
// readers); every other byte stays.
std::string HtmlEscape(std::string_view text);

}  // namespace phonaria
