// Where a download's redirects may lead: back to the site asked, and to public addresses or
// the site's own.
#include "app/util/download_policy.h"

#include <gtest/gtest.h>

namespace phonaria {
namespace {

// RedirectRefusal answers with the reason for a refusal, or nothing when the redirect may be
// followed. The count is of redirects already followed, so 2 still allows a third and 3 is
// refused.
TEST(RedirectPolicy, OnlyBackToTheSameSiteAndAtMostThreeTimes) {
  struct Case {
    std::string_view site, target;
    int followed;
    std::optional<std::string> refusal;
  };
  // Scheme, host and port must all match the site. A missing port stands for the scheme's default,
  // so port 80 written out equals none for http but is another port for https. Hosts are compared
  // whole: a longer name that begins with the site's name is another host, and text before an @ is
  // not part of the host. Two names of one machine also differ, as with localhost. A relative
  // target is unreadable here, so it has to be made absolute before the call.
  const Case cases[] = {
      {"http://h.example/a", "http://h.example/b?c=1", 0, std::nullopt},
      {"http://h.example/a", "HTTP://H.Example:80/b", 2, std::nullopt},  // case and the default port
      {"https://h.example/a", "https://h.example:443/b", 0, std::nullopt},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", 0, std::nullopt},
      {"http://[::1]:81/a", "http://[::1]:81/b", 0, std::nullopt},
      {"http://h.example/a", "http://h.example/b", 3, "more than 3 redirects"},
      {"http://h.example/a", "https://h.example/b", 0, "redirect to another scheme https"},
      {"http://h.example/a", "file:///etc/passwd", 0, "redirect to another scheme file"},
      {"http://h.example/a", "http://other.example/b", 0, "redirect to another host other.example"},
      {"http://h.example/a", "http://h.example.evil.example/b", 0, "redirect to another host h.example.evil.example"},
      {"http://h.example/a", "http://h.example@127.0.0.1/b", 0, "redirect to another host 127.0.0.1"},
      {"http://127.0.0.1:8080/a", "http://localhost:8080/b", 0, "redirect to another host localhost"},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/b", 0, "redirect to another port 8081"},
      {"http://h.example/a", "http://h.example:8080/b", 0, "redirect to another port 8080"},
      {"https://h.example/a", "https://h.example:80/b", 0, "redirect to another port 80"},
      {"http://h.example/a", "/relative", 0, "unreadable redirect address /relative"},
      {"http://h.example/a", "http://h.exa mple/", 0, "unreadable redirect address http://h.exa mple/"},
      {"nothing", "http://h.example/b", 0, "unreadable site address nothing"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RedirectRefusal(c.site, c.target, c.followed), c.refusal) << c.site << " -> " << c.target;
}

TEST(RedirectPolicy, KindsOfAddresses) {
  struct Case {
    std::string_view ip;
    std::optional<std::string_view> kind;
  };
  // Several rows sit on either side of a range's end. In 172.x, second numbers 16 and 31 are
  // private while 15 and 32 are not; febf is still link-local and fec0 no longer is. An IPv4
  // address wrapped in IPv6 is judged by the IPv4 address inside it. A first number of 0 makes the
  // whole address unspecified, whatever follows.
  const Case cases[] = {
      {"93.184.216.34", std::nullopt},
      {"2606:2800:220:1:248:1893:25c8:1946", std::nullopt},
      {"127.0.0.1", "loopback"},
      {"127.255.255.254", "loopback"},
      {"::1", "loopback"},
      {"::ffff:127.0.0.1", "loopback"},
      {"169.254.169.254", "link-local"},
      {"fe80::1", "link-local"},
      {"febf::1", "link-local"},
      {"fec0::1", std::nullopt},
      {"10.1.2.3", "private"},
      {"172.16.0.1", "private"},
      {"172.31.255.255", "private"},
      {"172.15.0.1", std::nullopt},
      {"172.32.0.1", std::nullopt},
      {"192.168.1.1", "private"},
      {"192.169.1.1", std::nullopt},
      {"fc00::1", "private"},
      {"fd12:3456::1", "private"},
      {"::ffff:10.0.0.1", "private"},
      {"::ffff:192.168.0.1", "private"},
      {"::ffff:8.8.8.8", std::nullopt},
      {"0.0.0.0", "unspecified"},
      {"0.1.2.3", "unspecified"},
      {"::", "unspecified"},
      {"::ffff:0.0.0.0", "unspecified"},
  };
  for (const Case& c : cases) {
    const std::optional<Endpoint> endpoint = EndpointOf(c.ip, 80);
    // Stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(endpoint) << c.ip;
    EXPECT_EQ(NonPublicKind(*endpoint), c.kind) << c.ip;
  }
  // Only a complete numeric address makes an endpoint; host names, bracketed IPv6 and shortened
  // IPv4 forms give nothing.
  EXPECT_FALSE(EndpointOf("localhost", 80));
  EXPECT_FALSE(EndpointOf("[::1]", 80));
  EXPECT_FALSE(EndpointOf("127.1", 80));
}

TEST(RedirectPolicy, ConnectionsGoToPublicAddressesOrTheSiteItself) {
  const Endpoint site = *EndpointOf("127.0.0.1", 8080);
  struct Case {
    std::string_view ip;
    int port;
    // The one endpoint that is allowed although it is not public. Without it, each address that is
    // not public is refused.
    std::optional<Endpoint> site;
    std::optional<std::string> refusal;
  };
  // The exception for the site needs the same address and the same port. Port 8081 is refused
  // beside 8080, and so are the IPv6 loopback and the wrapped IPv4 form, although they too are
  // loopback. A private site does not open its neighbour: a site ending in .1 leaves .2 refused.
  // Public addresses pass with or without a site. The reason puts IPv6 addresses in brackets to
  // set them apart from the port.
  const Case cases[] = {
      {"93.184.216.34", 80, site, std::nullopt},
      {"93.184.216.34", 80, std::nullopt, std::nullopt},
      {"127.0.0.1", 8080, site, std::nullopt},  // the service the site itself is
      {"127.0.0.1", 8081, site, "connection to a loopback address 127.0.0.1:8081"},
      {"127.0.0.1", 8080, std::nullopt, "connection to a loopback address 127.0.0.1:8080"},
      {"::1", 8080, site, "connection to a loopback address [::1]:8080"},
      {"::ffff:127.0.0.1", 8080, site, "connection to a loopback address [::ffff:127.0.0.1]:8080"},
      {"192.168.0.2", 80, *EndpointOf("192.168.0.1", 80), "connection to a private address 192.168.0.2:80"},
      {"169.254.169.254", 80, *EndpointOf("93.184.216.34", 80),
       "connection to a link-local address 169.254.169.254:80"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConnectRefusal(*EndpointOf(c.ip, static_cast<std::uint16_t>(c.port)), c.site), c.refusal) << c.ip;
}

}  // namespace
}  // namespace phonaria
