/*
 * Judges redirects in two stages, without any shared state. RedirectRefusal compares the written
 * addresses, parsed by libcurl so that the check and the download read them alike. ConnectRefusal
 * then judges the numeric address a connection is about to use, because a host name that matches
 * can still resolve to somewhere else. Both return a reason, or nullopt to allow.
 */
#include "app/util/download_policy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

#include "formats/ascii_case.h"

namespace phonaria {

namespace {

// What makes two addresses one site.
struct Origin {
  // The zone counts because the same link-local IPv6 address on two interfaces can mean two
  // machines.
  std::string scheme, host, port, zone;
};

// One part of a parsed address; empty when it has none.
std::string PartOf(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  // A part that is absent, as the zone mostly is, becomes empty text and so compares equal on both
  // sides.
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

// The origin of an absolute address as the downloader itself reads it; nullopt when it does
// not read it.
std::optional<Origin> OriginOf(std::string_view address) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  // Without flags curl does not guess a scheme: "example.com/x" is rejected.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) return std::nullopt;
  Origin origin{PartOf(url.get(), CURLUPART_SCHEME, 0), PartOf(url.get(), CURLUPART_HOST, 0),
                PartOf(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT), PartOf(url.get(), CURLUPART_ZONEID, 0)};
  if (origin.scheme.empty()) return std::nullopt;
  return origin;
}

std::optional<std::string_view> NonPublicIpv4(const std::uint8_t* a) {
  if (a[0] == 127) return "loopback";
  if (a[0] == 0) return "unspecified";
  if (a[0] == 169 && a[1] == 254) return "link-local";
  // The mask keeps the upper four bits: 172.16 to 172.31 all give 16, while 172.32 gives 32 and is
  // public.
  if (a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168)) return "private";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> RedirectRefusal(std::string_view site, std::string_view target, int followed) {
  if (followed >= kMaxRedirects) return "more than " + std::to_string(kMaxRedirects) + " redirects";
  const std::optional<Origin> from = OriginOf(site);
  if (!from) return "unreadable site address " + std::string(site);
  const std::optional<Origin> to = OriginOf(target);
  if (!to) return "unreadable redirect address " + std::string(target);
  if (!EqualsNoCase(from->scheme, to->scheme)) return "redirect to another scheme " + to->scheme;
  if (!EqualsNoCase(from->host, to->host) || from->zone != to->zone) return "redirect to another host " + to->host;
  if (from->port != to->port) return "redirect to another port " + to->port;
  return std::nullopt;
}

std::optional<Endpoint> EndpointOf(std::string_view ip, std::uint16_t port) {
  // inet_pton needs a terminating zero, which a string_view does not promise.
  const std::string text(ip);
  Endpoint endpoint;
  endpoint.port = port;
  if (inet_pton(AF_INET, text.c_str(), endpoint.ip.data()) == 1) return endpoint;
  endpoint.v6 = true;
  if (inet_pton(AF_INET6, text.c_str(), endpoint.ip.data()) == 1) return endpoint;
  return std::nullopt;
}

std::string EndpointText(const Endpoint& endpoint) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(endpoint.v6 ? AF_INET6 : AF_INET, endpoint.ip.data(), text, sizeof text);
  const std::string port = ":" + std::to_string(endpoint.port);
  return endpoint.v6 ? "[" + std::string(text) + "]" + port : text + port;
}

std::optional<std::string_view> NonPublicKind(const Endpoint& endpoint) {
  const std::array<std::uint8_t, 16>& a = endpoint.ip;
  if (!endpoint.v6) return NonPublicIpv4(a.data());
  bool zero_head = true;  // the first ten bytes
  for (int i = 0; i < 10; ++i) zero_head = zero_head && a[i] == 0;
  if (zero_head && a[10] == 0xFF && a[11] == 0xFF) return NonPublicIpv4(a.data() + 12);  // ::ffff:a.b.c.d
  if (zero_head && a[10] == 0 && a[11] == 0 && a[12] == 0 && a[13] == 0 && a[14] == 0) {
    if (a[15] == 0) return "unspecified";
    if (a[15] == 1) return "loopback";
  }
  // The mask covers fe80 to febf, as 0xBF & 0xC0 is 0x80; the next one takes both fc and fd.
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return "link-local";
  if ((a[0] & 0xFE) == 0xFC) return "private";
  return std::nullopt;
}

std::optional<std::string> ConnectRefusal(const Endpoint& to, const std::optional<Endpoint>& site) {
  // Comes first, so a site on a local network can redirect to itself; the port must match as well
  // as the address.
  if (site && to == *site) return std::nullopt;
  const std::optional<std::string_view> kind = NonPublicKind(to);
  if (!kind) return std::nullopt;
  return "connection to a " + std::string(*kind) + " address " + EndpointText(to);
}

}  // namespace phonaria
