#include "app/util/download.h"

#include <curl/curl.h>

#include <mutex>

#include "app/util/files.h"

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
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return std::nullopt;
  return std::move(download.body);
}

bool DownloadToFile(const std::string& url, const std::string& path, const FetchLimits& limits) {
  std::optional<std::string> body = FetchUrl(url, limits);
  return body && WriteLocalFileWhole(path, *body);
}

}  // namespace phonaria
