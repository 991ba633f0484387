// The policy every answer carries: the shell framed by nobody, the view by the shell alone,
// and scripts only of the program's own (its files, this run's nonce, the listed handlers).
#include "app/http/security_headers.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace phonaria {
namespace {

// The directives of a policy by name.
std::map<std::string, std::string> Directives(const std::string& policy) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string::npos) end = policy.size();
    std::string part = policy.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    const std::size_t space = part.find(' ');
    out[part.substr(0, space)] = space == std::string::npos ? "" : part.substr(space + 1);
    start = end + 1;
  }
  return out;
}

TEST(SecurityHeaders, ThePolicyOfTheShellAndOfTheView) {
  const std::string shell = ContentSecurityPolicy(Framing::kNone, "n0nce", {"imageLoaded(this)"});
  const std::string view = ContentSecurityPolicy(Framing::kSelf, "n0nce", {"imageLoaded(this)"});
  auto s = Directives(shell);
  auto v = Directives(view);
  EXPECT_EQ(s["frame-ancestors"], "'none'");
  EXPECT_EQ(v["frame-ancestors"], "'self'");
  for (auto* d : {&s, &v}) {
    EXPECT_EQ((*d)["default-src"], "'self'");
    EXPECT_EQ((*d)["object-src"], "'none'");
    EXPECT_EQ((*d)["base-uri"], "'none'");
    // Only the program's scripts: no inline script without the nonce, no script from text.
    EXPECT_EQ((*d)["script-src"],
              "'self' 'nonce-n0nce' 'unsafe-hashes' 'sha256-xUgtqKtmydd02FCqMT3mSVr4C+/AOAbEzxqm79Auh5U='");
  }
  // Without handlers, no hashes at all.
  EXPECT_EQ(Directives(ContentSecurityPolicy(Framing::kNone, "x", {}))["script-src"], "'self' 'nonce-x'");
}

TEST(SecurityHeaders, HashesAreTheStandardSha256) {
  // The empty text's SHA-256, as browsers compute it for an empty handler.
  EXPECT_EQ(Sha256Source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

TEST(SecurityHeaders, EveryAnswerAndTheFrontsOwn) {
  const auto headers = SecurityHeaders(Framing::kNone);
  std::map<std::string, std::string> none(headers.begin(), headers.end());
  EXPECT_EQ(none["X-Content-Type-Options"], "nosniff");
  EXPECT_EQ(none["Referrer-Policy"], "no-referrer");
  EXPECT_EQ(none["Cross-Origin-Resource-Policy"], "same-origin");
  EXPECT_EQ(none["X-Frame-Options"], "DENY");
  const std::string answer = ClosingAnswer(431, "Request Header Fields Too Large");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 431 Request Header Fields Too Large\r\n")) << answer;
  EXPECT_NE(answer.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos);
  EXPECT_NE(answer.find("frame-ancestors 'none'"), std::string::npos);
  EXPECT_TRUE(answer.ends_with("Content-Length: 0\r\nConnection: close\r\n\r\n"));
}

}  // namespace
}  // namespace phonaria
