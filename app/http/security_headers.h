// The headers every answer of the program carries. The program's documents may run only
// their own scripts (this run's nonce, the listed event handlers); nothing may frame the
// shell, and only the shell may frame the view; no answer is read by another site, sniffed
// into another type, or tells another server where the user came from.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace phonaria {

// Who may show an answer in a frame.
enum class Framing {
  kNone,  // the shell, and every answer that is not a document of the view
  kSelf,  // the view's document (the shell frames it)
};

// The Content-Security-Policy of the program's answers. `script_nonce` is this run's nonce
// of page scripts; `handlers` are the inline event handlers the pages write.
std::string ContentSecurityPolicy(Framing framing, std::string_view script_nonce,
                                  const std::vector<std::string_view>& handlers);

// The CSP source expression 'sha256-<base64>' of `text`.
std::string Sha256Source(std::string_view text);

// A whole answer that the server's front writes itself before it closes the connection
// (a head too large or too slow, a body over its cap, no worker free), with the headers
// every answer carries.
std::string ClosingAnswer(int status, std::string_view reason);

// The headers besides the Content-Security-Policy that every answer carries.
std::vector<std::pair<std::string, std::string>> SecurityHeaders(Framing framing);

}  // namespace phonaria
