// Where a download may go after its first request. The first request goes where the user
// configured it (a site on the Internet, on the local network or on this machine); a
// redirect only leads back to that same site (scheme, host and port), at most
// kMaxRedirects times, and the connection it makes only to a public address, or to the very
// address and port the site itself answered from. Anything else could make a web page reach
// a service of this machine or of the local network. Every refusal says why.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

inline constexpr int kMaxRedirects = 3;

// nullopt when a download that first asked for `site` may follow a redirect to `target`
// (absolute, as the downloader resolved it) after `followed` earlier redirects; else why not:
//   "more than 3 redirects"
//   "unreadable redirect address <target>" (not an absolute address the downloader reads)
//   "redirect to another scheme <scheme>"  (schemes compare without regard to case)
//   "redirect to another host <host>"      (host names compare without regard to case)
//   "redirect to another port <port>"      (a missing port is the scheme's: 80, 443)
// An unreadable `site` refuses every redirect as "unreadable site address <site>".
std::optional<std::string> RedirectRefusal(std::string_view site, std::string_view target, int followed);

// An address a connection goes to: IPv4 (in the first four bytes) or IPv6, and the port.
struct Endpoint {
  std::array<std::uint8_t, 16> ip{};
  bool v6 = false;
  std::uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

// `ip` written as a dotted IPv4 or an IPv6 address (no brackets, no zone); nullopt otherwise.
std::optional<Endpoint> EndpointOf(std::string_view ip, std::uint16_t port);

// "a.b.c.d:port" or "[v6]:port".
std::string EndpointText(const Endpoint& endpoint);

// nullopt for a public address; else what it is: "loopback" (127/8, ::1), "link-local"
// (169.254/16, fe80::/10), "private" (10/8, 172.16/12, 192.168/16, fc00::/7) or
// "unspecified" (0/8, ::). An IPv4-mapped IPv6 address (::ffff:a.b.c.d) is what its IPv4
// address is.
std::optional<std::string_view> NonPublicKind(const Endpoint& endpoint);

// nullopt when a redirect's connection may go to `to`: a public address, or `site`, the
// address and port the first request was answered from (the same service again); else
// "connection to a <kind> address <to>". Without a known `site` only public addresses pass.
std::optional<std::string> ConnectRefusal(const Endpoint& to, const std::optional<Endpoint>& site);

}  // namespace phonaria
