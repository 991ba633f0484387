// The one downloader of web addresses (news fragments, gallery pages, pictures and
// ringtones): to memory or to a file, with time-outs, a size cap per use, a status check and
// redirects kept to the site asked (app/util/download_policy.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

struct FetchLimits {
  long connect_timeout_ms = 10000;
  long transfer_timeout_ms = 30000;  // for the whole download, its redirects included
  std::size_t max_bytes = 1 << 20;   // what the use expects; more is refused
};

// Why a download gave nothing.
enum class FetchError {
  kFailed,     // no connection, an answer other than 2xx (an error page is no content),
               // a broken-off transfer or one over the time-out
  kTooLarge,   // more than `max_bytes`
  kRefused,    // a redirect or a redirect's connection that the policy refuses
  kUnwanted,   // DownloadToFile: bytes the use does not take
  kNotSaved,   // DownloadToFile: the file could not be written
};

struct FetchResult {
  std::optional<FetchError> error;  // none: downloaded
  std::string body;                 // the bytes (also when kUnwanted)
  std::string refusal;              // kRefused: the policy's reason
  explicit operator bool() const { return !error; }
};

// Downloads an http:// or https:// address. A redirect is followed only as
// RedirectRefusal allows (the same site, at most three), and its connections only go where
// ConnectRefusal allows: a refused address is never connected to.
FetchResult Fetch(const std::string& url, const FetchLimits& limits = {});

// Fetch's bytes, nullopt on any failure.
std::optional<std::string> FetchUrl(const std::string& url, const FetchLimits& limits = {});

// Fetch into the file `path` when `wanted` (if given) takes the bytes: they go to a
// temporary file beside it that replaces `path` only when complete. On any failure `path`
// is left as it was.
FetchResult DownloadToFile(const std::string& url, const std::string& path, const FetchLimits& limits,
                           const std::function<bool(std::string_view bytes)>& wanted = {});

}  // namespace phonaria
