/*
 * Checks two decisions about addresses: which local path an escaped URL path stands for, and which
 * addresses count as web addresses outside this machine. Both tests are tables run through one
 * function, with the failing input added to the message so that a broken row can be told from its
 * neighbours.
 */
#include "app/util/url.h"

#include <gtest/gtest.h>

#include <string>

namespace phonaria {
namespace {

TEST(UtilUrl, DecodeUrlPath) {
  struct Case {
    std::string text;
    std::string path;
  } cases[] = {
      {"vextra/logo/a%20b.gif", "vextra/logo/a b.gif"},
      {"%E5%85%AC.gif", "公.gif"},          // UTF-8 bytes stay
      {"%B9%AB%CB%BE.mid", "公司.mid"},     // other bytes are the servers' GB18030
      {"a.gif?x=%41#frag", "a.gif"},
      {"bad%zzescape%4", "bad%zzescape%4"},
      {std::string(258, 'a'), std::string(258, 'a')},
      {std::string(259, 'a'), ""},           // with "/" and terminator over 260
  };
  for (const Case& c : cases) {
    // The old content makes a missing write visible: the 259-character row must come back empty,
    // not as "old". 258 characters plus the slash and terminator make exactly 260 and still fit.
    std::string out = "old";
    DecodeUrlPath(c.text, out);
    EXPECT_EQ(out, c.path) << c.text;
  }
}

TEST(UtilUrl, OnlyOutsideWebAddressesPass) {
  const char* good[] = {
      "http://www.example.com/news.html", "https://example.com", "HTTP://Example.COM:8080/a?b#c",
      "http://10.1.2.3/x", "http://a-b.c.example/", "http://example.com./",
  };
  const char* bad[] = {
      "javascript:alert(1)", "/help/get=news", "about:blank/explorer/format", "//example.com/",
      "ftp://example.com/", "http://localhost/", "http://LOCALHOST:8080/", "http://a.localhost/",
      "http://127.0.0.1:1234/info/read", "http://127.1/", "http://2130706433/", "http://0x7f000001/",
      "http://0177.0.0.1/", "http://0.0.0.0/", "http://[::1]/", "http://evil@127.0.0.1/",
      "http://%6c%6fcalhost/", "http:/example.com", "http:\\\\example.com", "http://exa mple.com/",
      "http://example.com/\tx", "http://", "http://:80/", "http://a..b/", "http://ex\xC3\xA4mple.com/",
      "http://example.com:99999999/", "http://1.2.3.256/",
  };
  for (const char* a : good) EXPECT_TRUE(IsOutsideWebAddress(a)) << a;
  for (const char* a : bad) EXPECT_FALSE(IsOutsideWebAddress(a)) << a;
}

}  // namespace
}  // namespace phonaria
