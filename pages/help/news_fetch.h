// Fetching of the short HTML fragments (latest version, news, questions, links)
// that the maker's server offers to the help page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

struct FetchLimits {
  long connect_timeout_ms = 10000;
  long transfer_timeout_ms = 30000;
  std::size_t max_bytes = 1 << 20;  // a fragment is small; more is refused
};

// Downloads an http:// or https:// address (following at most five redirects
// to such addresses). nullopt when the server cannot be reached, answers with
// an error status, takes longer than the limits or sends too much.
std::optional<std::string> FetchUrl(const std::string& url, const FetchLimits& limits = {});

// "<server>/vextra/check.asp?check=<topic>&version=1.84" (a trailing "/" of the
// server is dropped).
std::string HelpFetchAddress(std::string_view server, std::string_view topic);

// The fragment as the page shows it: the bytes read as UTF-8 when they are
// valid UTF-8, else as the server's GB18030; line ends removed (the lines are
// joined without separators); then cleaned of anything active.
std::string NewsFragmentFromDownload(std::string_view bytes);

}  // namespace phonaria
