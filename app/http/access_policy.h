// Who may use the program's pages. The program serves them under a host name of its own, so
// that the browser keeps its cookie for this run alone: no other server of this machine,
// whatever its port, ever receives it. The address the program prints and opens carries a
// start token that is good once; using it gives the browser the session cookie. Every other
// request needs that cookie on the program's host, and one that may change something
// (anything but GET and HEAD) needs proof that the program's own pages sent it.
//
// Each refusal says why (for tests and the program's own messages; the browser only sees
// 403). Tokens and the session secret are compared in constant time.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace phonaria {

// What the check needs of a request, as received.
struct RequestFacts {
  std::string_view method = {};                      // "GET", "POST", ...
  std::string_view path = {};                        // without the query
  std::optional<std::string_view> start_token = {};  // the "token" query value, when given
  std::string_view host = {};                        // the Host header
  std::string_view cookie = {};                      // the Cookie header ("" when absent)
  std::optional<std::string_view> origin = {};       // the Origin header
  std::optional<std::string_view> fetch_site = {};   // the Sec-Fetch-Site header
};

enum class Refusal {
  kForeignHost,        // neither the program's host nor, for a start address, loopback
  kUnknownStartToken,  // not a start token of this run, or one used already
  kNoSession,          // no session cookie of this run
  kNotSameOrigin,      // a request that may change something, without proof of its origin
};

// Served on.
struct Allow {};
// Answered 403.
struct Refuse {
  Refusal why;
  std::string_view reason;
};
// A start address opened on the loopback address: sent on to the program's host, the token
// still unused.
struct RedirectToProgramHost {
  std::string location;
};
// A start address on the program's host: the token is used up; the browser gets the session
// cookie and goes on to the shell.
struct OpenSession {
  std::string token;       // the start token just used
  std::string set_cookie;  // the Set-Cookie value
};
using AccessVerdict = std::variant<Allow, Refuse, RedirectToProgramHost, OpenSession>;

class AccessPolicy {
 public:
  static constexpr std::string_view kCookieName = "phonaria";
  // Start tokens handed out and not used yet; beyond this the oldest is forgotten.
  static constexpr std::size_t kMaxStartTokens = 16;

  // `host_name` is the program's own host ("<random>.localhost", or the listening address
  // when that is not loopback); `port` the port it listens on.
  AccessPolicy(std::string host_name, int port);

  const std::string& host_name() const { return host_name_; }
  // "http://" + host name + ":" + port.
  const std::string& origin() const { return origin_; }

  // A new start token and its address (origin + "/?token=" + token). Thread-safe.
  std::string IssueStartAddress();

  // The verdict on a request; uses up a start token that opens a session. Thread-safe.
  AccessVerdict Check(const RequestFacts& request);

  // True when `host` (a Host header) names the program's host and port.
  bool IsProgramHost(std::string_view host) const;
  // True when `cookie_header` holds this run's session cookie.
  bool HasSession(std::string_view cookie_header) const;

  // A fresh host name "<random>.localhost" for a run.
  static std::string NewHostName();

 private:
  bool IsLoopbackHost(std::string_view host) const;
  std::optional<std::string> TakeStartToken(std::string_view token, bool use_up);

  const std::string host_name_;
  const int port_;
  const std::string origin_;
  const std::string session_secret_;
  std::mutex mutex_;
  std::vector<std::string> start_tokens_;
};

// True when `a` and `b` are equal; the time taken depends only on their lengths.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace phonaria
