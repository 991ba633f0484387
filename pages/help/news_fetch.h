// Fetching of the short HTML fragments (latest version, news, questions, links)
// that the maker's server offers to the help page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/util/download.h"

namespace phonaria {

// "<server>/vextra/check.asp?check=<topic>&version=1.84" (a trailing "/" of the
// server is dropped).
std::string HelpFetchAddress(std::string_view server, std::string_view topic);

// The fragment as the page shows it: the bytes read as UTF-8 when they are
// valid UTF-8, else as the server's GB18030; line ends removed (the lines are
// joined without separators); then cleaned of anything active.
std::string NewsFragmentFromDownload(std::string_view bytes);

}  // namespace phonaria
