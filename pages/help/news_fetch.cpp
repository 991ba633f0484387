#include "pages/help/news_fetch.h"

#include <curl/curl.h>

#include <mutex>

#include "app/util/html_sanitizer.h"
#include "formats/text_encoding.h"

namespace phonaria {

namespace {

struct Download {
  std::string body;
  std::size_t max_bytes = 0;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* download = static_cast<Download*>(user);
  std::size_t n = size * count;
  if (download->body.size() + n > download->max_bytes) return 0;  // aborts the transfer
  download->body.append(data, n);
  return n;
}

struct CurlHandle {
  CURL* curl = curl_easy_init();
  ~CurlHandle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

}  // namespace

std::optional<std::string> FetchUrl(const std::string& url, const FetchLimits& limits) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CurlHandle handle;
  if (!handle.curl) return std::nullopt;
  CURL* c = handle.curl;
  Download download;
  download.max_bytes = limits.max_bytes;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker thread: no SIGALRM for name look-ups
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.transfer_timeout_ms);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Phonaria/1.84");
  if (curl_easy_perform(c) != CURLE_OK) return std::nullopt;
  return std::move(download.body);
}

std::string HelpFetchAddress(std::string_view server, std::string_view topic) {
  std::string address(server);
  while (!address.empty() && address.back() == '/') address.pop_back();
  address += "/vextra/check.asp?check=";
  address += topic;
  address += "&version=1.84";
  return address;
}

std::string NewsFragmentFromDownload(std::string_view bytes) {
  std::string text = IsValidUtf8(bytes) ? std::string(bytes) : GbkToUtf8(bytes);
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') continue;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    joined += text[i];
  }
  return SanitizeOutsideHtml(joined);
}

}  // namespace phonaria
