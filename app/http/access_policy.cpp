/*
 * Decides whether each request may go on, resting on two secrets: a list of start tokens and a
 * session secret drawn once at construction. IssueStartAddress adds a token; Check redirects it
 * from loopback to the program's host, or trades it there for a cookie holding the session secret,
 * and later requests pass on that cookie. Only the token list changes after construction, so only
 * it is touched under the mutex; the host and cookie checks read const members without locking.
 */
#include "app/http/access_policy.h"

#include <algorithm>

#include "app/util/random_token.h"
#include "formats/ascii_case.h"

namespace phonaria {

namespace {

// Returns a view into the caller's text, empty when it is all blanks; nothing is copied.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  // XOR leaves a bit set where two bytes differ and OR keeps it, so the loop runs to the end
  // wherever the difference lies.
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// Members are initialised in declaration order, so origin_ reads the finished host_name_; the
// parameter of nearly the same name has been moved from by then.
AccessPolicy::AccessPolicy(std::string host_name, int port)
    : host_name_(std::move(host_name)),
      port_(port),
      origin_("http://" + host_name_ + ":" + std::to_string(port)),
      session_secret_(RandomToken(32)) {}

std::string AccessPolicy::NewHostName() { return "phonaria-" + RandomToken(8) + ".localhost"; }

std::string AccessPolicy::IssueStartAddress() {
  std::string token = RandomToken(16);
  std::lock_guard lock(mutex_);
  // Tokens are appended at the back, so the front is the oldest: with 16 held, issuing a 17th ends
  // the first.
  if (start_tokens_.size() >= kMaxStartTokens) start_tokens_.erase(start_tokens_.begin());
  start_tokens_.push_back(token);
  return origin_ + "/?token=" + token;
}

bool AccessPolicy::IsProgramHost(std::string_view host) const {
  const std::string port = ":" + std::to_string(port_);
  // The length test comes first, so the part compared without regard to case is exactly the name.
  // For "a.localhost" and port 80, "A.localhost:80" passes and "a.localhost" without its port does
  // not.
  return host.size() == host_name_.size() + port.size() && host.ends_with(port) &&
         EqualsNoCase(host.substr(0, host_name_.size()), host_name_);
}

bool AccessPolicy::IsLoopbackHost(std::string_view host) const {
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "[::1]" + port || EqualsNoCase(host, "localhost" + port);
}

bool AccessPolicy::HasSession(std::string_view cookie_header) const {
  bool found = false;
  while (!cookie_header.empty()) {
    const std::size_t end = cookie_header.find(';');
    const std::string_view pair = Trimmed(cookie_header.substr(0, end));
    // On the last pair `end` is npos, and npos + 1 wraps to 0: without this case the same text
    // would be parsed forever.
    cookie_header = end == std::string_view::npos ? std::string_view() : cookie_header.substr(end + 1);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || pair.substr(0, eq) != kCookieName) continue;
    // Every cookie of the name is compared, so the time taken does not tell which matched.
    found |= ConstantTimeEquals(pair.substr(eq + 1), session_secret_);
  }
  return found;
}

std::optional<std::string> AccessPolicy::TakeStartToken(std::string_view token, bool use_up) {
  std::lock_guard lock(mutex_);
  auto match = start_tokens_.end();
  // No break on a match, so the time taken does not tell a token's place in the list.
  for (auto it = start_tokens_.begin(); it != start_tokens_.end(); ++it)
    if (ConstantTimeEquals(*it, token)) match = it;
  if (match == start_tokens_.end()) return std::nullopt;
  // Copied before the erase, which invalidates `match`.
  std::string taken = *match;
  if (use_up) start_tokens_.erase(match);
  return taken;
}

AccessVerdict AccessPolicy::Check(const RequestFacts& request) {
  const bool program_host = IsProgramHost(request.host);
  const bool start = request.path == "/" && request.start_token && (request.method == "GET" || request.method == "HEAD");
  if (!program_host) {
    // The loopback address only leads on to the program's host, and only for a start
    // address: a page of another port can neither read nor drive anything through it.
    if (!start || !IsLoopbackHost(request.host)) return Refuse{Refusal::kForeignHost, "foreign host"};
    // The token is only looked up here, since the redirect sends the browser back with the same
    // one.
    if (!TakeStartToken(*request.start_token, false))
      return Refuse{Refusal::kUnknownStartToken, "unknown or used start token"};
    return RedirectToProgramHost{origin_ + "/?token=" + std::string(*request.start_token)};
  }
  if (start) {
    // Finding and erasing happen under one lock, so of two simultaneous requests with the same
    // token just one opens a session.
    std::optional<std::string> token = TakeStartToken(*request.start_token, true);
    if (!token) return Refuse{Refusal::kUnknownStartToken, "unknown or used start token"};
    return OpenSession{std::move(*token), std::string(kCookieName) + "=" + session_secret_ +
                                              "; Path=/; HttpOnly; SameSite=Strict"};
  }
  if (!HasSession(request.cookie)) return Refuse{Refusal::kNoSession, "no session"};
  // When Sec-Fetch-Site is present it decides alone, even if Origin matches; with neither header
  // the request is refused.
  if (request.method != "GET" && request.method != "HEAD") {
    // The browser says where a request comes from; a client that does not must name the
    // program's own origin.
    const bool same_origin = request.fetch_site ? *request.fetch_site == "same-origin"
                                                : request.origin && *request.origin == origin_;
    if (!same_origin) return Refuse{Refusal::kNotSameOrigin, "not sent by the program's own pages"};
  }
  return Allow{};
}

}  // namespace phonaria
