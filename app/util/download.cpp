/*
 * Downloads web addresses into memory through libcurl and follows redirects by hand, so that the
 * policy judges each one first. Fetch drives one curl handle in a loop, and a Transfer shared with
 * the callbacks carries the body, the size cap and the redirect state. Collect stops a body that
 * outgrows the cap, and OpenSocket checks a redirect's connections before they are made. FetchUrl
 * and DownloadToFile only reshape or store what Fetch returns.
 */
#include "app/util/download.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include "app/util/download_policy.h"
#include "app/util/files.h"

namespace phonaria {

namespace {

// One download as the callbacks see it.
struct Transfer {
  std::string body;
  std::size_t max_bytes = 0;
  // Tells the cap's abort from other failures; curl itself reports just a write error.
  bool too_large = false;
  // Set for a redirect: its connections must pass ConnectRefusal against `site`.
  bool redirected = false;
  std::optional<Endpoint> site;
  std::string refusal;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Tested before appending, so the body never exceeds the cap: with 900 of 1000 bytes held, a
  // chunk of 200 is refused whole.
  if (transfer->body.size() + n > transfer->max_bytes) {
    transfer->too_large = true;
    return 0;  // aborts the transfer
  }
  transfer->body.append(data, n);
  return n;
}

std::optional<Endpoint> EndpointOfSocket(const curl_sockaddr& address) {
  sockaddr_storage storage{};
  if (address.addrlen > sizeof storage) return std::nullopt;
  // curl hands the whole socket address behind `addr`, `addrlen` bytes of it.
  std::memcpy(&storage, &address.addr, address.addrlen);
  Endpoint endpoint;
  if (storage.ss_family == AF_INET && address.addrlen >= sizeof(sockaddr_in)) {
    sockaddr_in in;
    std::memcpy(&in, &storage, sizeof in);
    // Address bytes stay in network order, as inet_pton writes them in EndpointOf, and unused
    // bytes stay zero; only so can an endpoint from a socket equal the recorded site. The port is
    // turned to host order for the same reason.
    std::memcpy(endpoint.ip.data(), &in.sin_addr, 4);
    endpoint.port = ntohs(in.sin_port);
    return endpoint;
  }
  if (storage.ss_family == AF_INET6 && address.addrlen >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in6;
    std::memcpy(&in6, &storage, sizeof in6);
    std::memcpy(endpoint.ip.data(), &in6.sin6_addr, 16);
    endpoint.v6 = true;
    endpoint.port = ntohs(in6.sin6_port);
    return endpoint;
  }
  return std::nullopt;
}

// Opens the socket of a connection, after checking where it goes: a redirect's refused
// connection never leaves this machine's socket layer (not even a TCP handshake).
curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->redirected) {
    const std::optional<Endpoint> to = EndpointOfSocket(*address);
    std::optional<std::string> refusal =
        to ? ConnectRefusal(*to, transfer->site) : std::optional<std::string>("connection to another kind of address");
    if (refusal) {
      transfer->refusal = std::move(*refusal);
      // curl takes this as a failed connection and may try the name's next address.
      return CURL_SOCKET_BAD;
    }
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct CurlHandle {
  CURL* curl = curl_easy_init();
  ~CurlHandle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

FetchResult Failure(FetchError error, std::string refusal = {}) { return {error, {}, std::move(refusal)}; }

// The address and port the handle's last transfer was answered from.
std::optional<Endpoint> AnsweredFrom(CURL* c) {
  char* ip = nullptr;
  long port = 0;
  // The text belongs to the curl handle and is parsed at once, before another transfer can replace
  // it.
  if (curl_easy_getinfo(c, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || !ip) return std::nullopt;
  if (curl_easy_getinfo(c, CURLINFO_PRIMARY_PORT, &port) != CURLE_OK || port < 0 || port > 65535) return std::nullopt;
  return EndpointOf(ip, static_cast<std::uint16_t>(port));
}

}  // namespace

FetchResult Fetch(const std::string& url, const FetchLimits& limits) {
  static std::once_flag once;
  // Global initialisation must not run twice at the same time, and downloads may start on several
  // threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CurlHandle handle;
  if (!handle.curl) return Failure(FetchError::kFailed);
  CURL* c = handle.curl;
  Transfer transfer;
  transfer.max_bytes = limits.max_bytes;
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed below, by the policy
  // A status of 400 or above ends as an error instead of delivering the error page as the body.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker thread: no SIGALRM for name look-ups
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
  // Refuses early when the server announces its length; Collect covers answers that announce none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Phonaria/1.84");

  // One deadline for all hops: if the first request uses 12 of 30 seconds, its redirect gets 18.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.transfer_timeout_ms);
  std::string address = url;
  for (int followed = 0;; ++followed) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // Must stop here, since curl reads a timeout of 0 as no timeout.
    if (left <= 0) return Failure(FetchError::kFailed);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    // A redirect's answer can have a body of its own, which must not end up in front of the next
    // one.
    transfer.body.clear();
    transfer.refusal.clear();
    const CURLcode code = curl_easy_perform(c);
    // Comes before the general check, which would report the cap's abort as kFailed.
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) return Failure(FetchError::kTooLarge);
    // A name may stand for several addresses: one refused while another connects is no failure.
    if (code != CURLE_OK)
      return transfer.refusal.empty() ? Failure(FetchError::kFailed) : Failure(FetchError::kRefused, transfer.refusal);
    // Recorded for the first answer only; later hops are measured against it, not against the hop
    // before.
    if (followed == 0) transfer.site = AnsweredFrom(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299) return {std::nullopt, std::move(transfer.body), {}};
    char* location = nullptr;
    // A 3xx answer without a target, such as 304, fails too. curl has already made a relative
    // target absolute.
    if (status < 300 || status > 399 || curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
      return Failure(FetchError::kFailed);
    // With followed at 0, 1 and 2 a redirect may pass; at 3 it is refused, so at most four
    // requests are made.
    if (std::optional<std::string> refusal = RedirectRefusal(url, location, followed))
      return Failure(FetchError::kRefused, std::move(*refusal));
    // Copied, because the next transfer invalidates curl's pointer.
    address = location;
    transfer.redirected = true;
  }
}

std::optional<std::string> FetchUrl(const std::string& url, const FetchLimits& limits) {
  FetchResult result = Fetch(url, limits);
  if (!result) return std::nullopt;
  return std::move(result.body);
}

FetchResult DownloadToFile(const std::string& url, const std::string& path, const FetchLimits& limits,
                           const std::function<bool(std::string_view bytes)>& wanted) {
  FetchResult result = Fetch(url, limits);
  if (!result) return result;
  // The whole body is checked in memory first, so unwanted bytes never reach the disk.
  if (wanted && !wanted(result.body)) result.error = FetchError::kUnwanted;
  else if (!WriteLocalFileWhole(path, result.body)) result.error = FetchError::kNotSaved;
  return result;
}

}  // namespace phonaria
