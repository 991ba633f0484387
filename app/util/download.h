// The one downloader of web addresses (news fragments, gallery pages, pictures and
// ringtones): to memory or to a file, with time-outs, a size cap per use and a status check.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace phonaria {

struct FetchLimits {
  long connect_timeout_ms = 10000;
  long transfer_timeout_ms = 30000;
  std::size_t max_bytes = 1 << 20;  // what the use expects; more is refused
};

// Downloads an http:// or https:// address (following at most five redirects to such
// addresses). nullopt when the server cannot be reached, answers with anything but a 2xx
// status (an error page is no content), takes longer than the limits or sends more than
// `max_bytes`.
std::optional<std::string> FetchUrl(const std::string& url, const FetchLimits& limits = {});

// FetchUrl into the file `path`: the bytes go to a temporary file beside it that replaces
// `path` only when the download is complete. False on any failure, leaving `path` as it was.
bool DownloadToFile(const std::string& url, const std::string& path, const FetchLimits& limits);

}  // namespace phonaria
