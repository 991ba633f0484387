// Who may use the pages: the start address good once, the session cookie on the program's
// host alone, and proof of the program's own origin for whatever may change something.
#include "app/http/access_policy.h"

#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace phonaria {
namespace {

// Fixed, so that the tests can spell out whole origins and upper-case variants of it; it has the
// prefix and suffix that NewHostName gives.
constexpr std::string_view kHost = "phonaria-0123456789abcdef.localhost";

// Takes everything after the six characters of "token=", so the token has to be the last thing in
// the address.
std::string TokenOf(const std::string& address) { return address.substr(address.find("token=") + 6); }

// The session cookie `policy` gives for a new start address.
std::string SessionCookie(AccessPolicy& policy) {
  const std::string token = TokenOf(policy.IssueStartAddress());
  const std::string host = std::string(kHost) + ":8080";
  AccessVerdict verdict = policy.Check({.method = "GET", .path = "/", .start_token = token, .host = host});
  const auto* opened = std::get_if<OpenSession>(&verdict);
  EXPECT_NE(opened, nullptr);
  // Cutting at the first ';' drops the attributes and leaves name=value, the form in which a
  // browser sends a cookie back. The check above is an EXPECT because ASSERT cannot be used in a
  // function that returns a value, hence the empty string on failure.
  return opened ? opened->set_cookie.substr(0, opened->set_cookie.find(';')) : std::string();
}

// Every verdict other than Refuse gives nullopt, a redirect or a new session as much as Allow, so
// a caller that means "allowed" has to check for that as well.
std::optional<Refusal> RefusalOf(const AccessVerdict& verdict) {
  if (const auto* refused = std::get_if<Refuse>(&verdict)) return refused->why;
  return std::nullopt;
}

// One token runs through most of this test, so the order matters: the redirects and foreign hosts
// come first and must leave it unspent, then it opens a session, and only after that is it
// expected to be unknown.
TEST(AccessPolicy, AStartTokenIsGoodOnceAndOnlyOnTheProgramsHost) {
  AccessPolicy policy(std::string(kHost), 8080);
  EXPECT_EQ(policy.origin(), "http://phonaria-0123456789abcdef.localhost:8080");
  const std::string address = policy.IssueStartAddress();
  EXPECT_TRUE(address.starts_with(policy.origin() + "/?token="));
  const std::string token = TokenOf(address);
  EXPECT_EQ(token.size(), 32u);

  // On the loopback address it only leads on to the program's host, unused.
  for (const char* loopback : {"127.0.0.1:8080", "[::1]:8080", "LOCALHOST:8080"}) {
    AccessVerdict verdict = policy.Check({.method = "GET", .path = "/", .start_token = token, .host = loopback});
    ASSERT_TRUE(std::holds_alternative<RedirectToProgramHost>(verdict)) << loopback;
    // The location is the whole start address, token included, so a browser following it arrives
    // on the program's host with a token that still works.
    EXPECT_EQ(std::get<RedirectToProgramHost>(verdict).location, address);
  }
  // Another port or host never.
  for (const char* foreign : {"127.0.0.1:8081", "evil.example:8080", "phonaria-0123456789abcdef.localhost"})
    EXPECT_EQ(RefusalOf(policy.Check({.method = "GET", .path = "/", .start_token = token, .host = foreign})),
              Refusal::kForeignHost)
        << foreign;
  // On the program's host (any case of its name) it opens a session, once.
  const std::string host = "PHONARIA-0123456789ABCDEF.localhost:8080";
  AccessVerdict first = policy.Check({.method = "GET", .path = "/", .start_token = token, .host = host});
  ASSERT_TRUE(std::holds_alternative<OpenSession>(first));
  EXPECT_EQ(std::get<OpenSession>(first).token, token);
  const std::string& cookie = std::get<OpenSession>(first).set_cookie;
  EXPECT_TRUE(cookie.starts_with("phonaria=")) << cookie;
  EXPECT_TRUE(cookie.ends_with("; Path=/; HttpOnly; SameSite=Strict")) << cookie;
  // The session secret is not the start token, so an address left in the browser's history does
  // not reveal the session.
  EXPECT_EQ(cookie.find(token), std::string::npos);
  EXPECT_EQ(RefusalOf(policy.Check({.method = "GET", .path = "/", .start_token = token, .host = host})),
            Refusal::kUnknownStartToken);
  // A used token is not led on from the loopback address either.
  EXPECT_EQ(RefusalOf(policy.Check({.method = "GET", .path = "/", .start_token = token, .host = "127.0.0.1:8080"})),
            Refusal::kUnknownStartToken);
  // A start token is only a start token: on another path, or posted, it is nothing.
  const std::string other = TokenOf(policy.IssueStartAddress());
  // The refusal is kNoSession rather than kUnknownStartToken: away from a GET of "/" the token is
  // not considered, and the request fails like any other without a cookie.
  EXPECT_EQ(RefusalOf(policy.Check({.method = "GET", .path = "/doc", .start_token = other, .host = host})),
            Refusal::kNoSession);
  EXPECT_EQ(RefusalOf(policy.Check({.method = "POST", .path = "/", .start_token = other, .host = host})),
            Refusal::kNoSession);
  // The two refusals above did not use the token up.
  EXPECT_TRUE(std::holds_alternative<OpenSession>(
      policy.Check({.method = "GET", .path = "/", .start_token = other, .host = host})));
}

TEST(AccessPolicy, OnlyTheNewestStartTokensAreKept) {
  AccessPolicy policy(std::string(kHost), 8080);
  const std::string oldest = TokenOf(policy.IssueStartAddress());
  // Together with the oldest this issues one address more than the limit, so the first has to go:
  // with a limit of 2, three would be issued.
  for (std::size_t i = 0; i < AccessPolicy::kMaxStartTokens; ++i) policy.IssueStartAddress();
  const std::string host = std::string(kHost) + ":8080";
  EXPECT_EQ(RefusalOf(policy.Check({.method = "GET", .path = "/", .start_token = oldest, .host = host})),
            Refusal::kUnknownStartToken);
}

TEST(AccessPolicy, RequestsNeedTheSessionAndChangesTheProgramsOwnOrigin) {
  AccessPolicy policy(std::string(kHost), 8080);
  const std::string cookie = SessionCookie(policy);
  const std::string secret = cookie.substr(cookie.find('=') + 1);
  const std::string host = std::string(kHost) + ":8080";
  const std::string origin = policy.origin();
  // `what` names the row in a failure message; a `refusal` of nullopt means that the request must
  // be allowed.
  struct Case {
    const char* what;
    RequestFacts facts;
    std::optional<Refusal> refusal;
  };
  // Each variant catches a different shortcut in reading the cookie header: `among` needs the
  // pairs split, `longer` fails a comparison by prefix, `renamed` has the right secret under a
  // name that merely begins alike, and `twice` puts a wrong value first, so a search that stops at
  // the first match would refuse it.
  const std::string among = "a=b; " + cookie + "; c=d";
  const std::string longer = cookie + "0";
  const std::string renamed = "phonaria_8080=" + secret;
  const std::string twice = "phonaria=wrong; " + cookie;
  // Rows differ from an accepted request in as little as possible, so each shows one rule. The
  // loopback row carries a good cookie and still gets kForeignHost, so the host is judged before
  // the session. In the cross-site row the origin matches, yet fetch_site decides against it.
  // "null" is what browsers send for an opaque origin. GET and HEAD pass without proof of origin,
  // while OPTIONS stands for the remaining methods, which need it.
  const Case cases[] = {
      {"a read with the session", {.method = "GET", .path = "/doc", .host = host, .cookie = cookie}, std::nullopt},
      {"the session among other cookies", {.method = "GET", .path = "/doc", .host = host, .cookie = among}, std::nullopt},
      {"a cookie of the name twice, one right", {.method = "GET", .path = "/doc", .host = host, .cookie = twice}, std::nullopt},
      {"no cookie", {.method = "GET", .path = "/doc", .host = host}, Refusal::kNoSession},
      {"a longer value", {.method = "GET", .path = "/doc", .host = host, .cookie = longer}, Refusal::kNoSession},
      {"the secret under another name", {.method = "GET", .path = "/doc", .host = host, .cookie = renamed},
       Refusal::kNoSession},
      {"the session on the loopback address", {.method = "GET", .path = "/doc", .host = "127.0.0.1:8080", .cookie = cookie},
       Refusal::kForeignHost},
      {"a post from the program's pages", {.method = "POST", .path = "/nav", .host = host, .cookie = cookie, .fetch_site = "same-origin"},
       std::nullopt},
      {"a post naming the program's origin", {.method = "POST", .path = "/nav", .host = host, .cookie = cookie, .origin = origin},
       std::nullopt},
      {"a post from another site", {.method = "POST", .path = "/nav", .host = host, .cookie = cookie, .origin = origin, .fetch_site = "cross-site"},
       Refusal::kNotSameOrigin},
      {"a post of the same site, another origin", {.method = "POST", .path = "/nav", .host = host, .cookie = cookie, .fetch_site = "same-site"},
       Refusal::kNotSameOrigin},
      {"a post the user started", {.method = "POST", .path = "/nav", .host = host, .cookie = cookie, .fetch_site = "none"},
       Refusal::kNotSameOrigin},
      {"a post without any proof", {.method = "POST", .path = "/nav", .host = host, .cookie = cookie}, Refusal::kNotSameOrigin},
      {"a post from the loopback origin", {.method = "POST", .path = "/nav", .host = host, .cookie = cookie, .origin = "http://127.0.0.1:8080"},
       Refusal::kNotSameOrigin},
      {"an opaque origin", {.method = "POST", .path = "/nav", .host = host, .cookie = cookie, .origin = "null"},
       Refusal::kNotSameOrigin},
      {"any other method needs the proof too", {.method = "OPTIONS", .path = "/nav", .host = host, .cookie = cookie},
       Refusal::kNotSameOrigin},
      {"a head request reads", {.method = "HEAD", .path = "/doc", .host = host, .cookie = cookie}, std::nullopt},
  };
  for (const Case& c : cases) {
    const AccessVerdict verdict = policy.Check(c.facts);
    EXPECT_EQ(RefusalOf(verdict), c.refusal) << c.what;
    // Needed because RefusalOf also gives nullopt for a redirect or an opened session.
    if (!c.refusal) {
      EXPECT_TRUE(std::holds_alternative<Allow>(verdict)) << c.what;
    }
  }
  EXPECT_TRUE(policy.HasSession(cookie));
  EXPECT_FALSE(policy.HasSession(""));
  EXPECT_TRUE(policy.IsProgramHost(host));
  // The extra digit turns port 8080 into 80800, which a comparison by prefix would let through.
  EXPECT_FALSE(policy.IsProgramHost(host + "0"));
  // Each run has a session of its own.
  AccessPolicy other(std::string(kHost), 8080);
  // Both policies have the same host and port, so only the secret can tell their sessions apart.
  EXPECT_FALSE(other.HasSession(cookie));
}

TEST(AccessPolicy, HostNamesAreFreshLocalhostNames) {
  const std::string a = AccessPolicy::NewHostName();
  const std::string b = AccessPolicy::NewHostName();
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with("phonaria-") && a.ends_with(".localhost")) << a;
  // 63 is the longest label DNS allows and 10 the length of ".localhost"; "phonaria-" takes 9 of
  // the 63, leaving at most 54 for the part that varies.
  EXPECT_LE(a.size(), 63u + 10u);
}

TEST(AccessPolicy, ConstantTimeEqualsIsEquality) {
  EXPECT_TRUE(ConstantTimeEquals("", ""));
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
  // The lengths are given because a view made from a plain literal would end at the zero byte. The
  // strings differ only after it, so a comparison that stopped there would call them equal.
  EXPECT_FALSE(ConstantTimeEquals(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

}  // namespace
}  // namespace phonaria
