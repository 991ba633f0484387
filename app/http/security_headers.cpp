/*
 * Builds the security headers as plain strings, with no state between calls. ContentSecurityPolicy
 * joins the fixed rules with the nonce and one Sha256Source per inline handler. ClosingAnswer
 * writes out a whole response as bytes and takes its headers from SecurityHeaders, so a header
 * added there reaches these answers too.
 */
#include "app/http/security_headers.h"

#include <glib.h>

#include <array>
#include <memory>

namespace phonaria {

std::string Sha256Source(std::string_view text) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  std::array<guint8, 32> digest{};
  // In and out: the room in `digest` going in, the bytes written coming out, 32 for SHA-256, which
  // make 44 base64 characters.
  gsize length = digest.size();
  g_checksum_get_digest(sum.get(), digest.data(), &length);
  std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest.data(), length), g_free);
  return "'sha256-" + std::string(base64.get()) + "'";
}

std::string ContentSecurityPolicy(Framing framing, std::string_view script_nonce,
                                  const std::vector<std::string_view>& handlers) {
  std::string scripts = "script-src 'self' 'nonce-" + std::string(script_nonce) + "'";
  // Browsers apply hashes to event handler attributes only with 'unsafe-hashes'. The hash covers
  // the exact text, so a handler that differs by one space from its listed form does not run.
  if (!handlers.empty()) {
    scripts += " 'unsafe-hashes'";
    for (std::string_view handler : handlers) scripts += " " + Sha256Source(handler);
  }
  // Pictures of web galleries and news come from their own servers; styles are the pages'
  // own attributes and blocks, which cannot run anything.
  return "default-src 'self'; " + scripts +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: http: https:; media-src 'self'; "
         "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors " +
         (framing == Framing::kSelf ? "'self'" : "'none'");
}

std::vector<std::pair<std::string, std::string>> SecurityHeaders(Framing framing) {
  return {
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
      // For browsers that predate frame-ancestors.
      {"X-Frame-Options", framing == Framing::kSelf ? "SAMEORIGIN" : "DENY"},
  };
}

std::string ClosingAnswer(int status, std::string_view reason) {
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  for (const auto& [name, value] : SecurityHeaders(Framing::kNone)) answer += name + ": " + value + "\r\n";
  // Stricter than the pages' policy, since this answer has no body that could load anything.
  answer += "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n";
  // The zero length tells the client that no body follows the blank line.
  return answer + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace phonaria
