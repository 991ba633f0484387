/*
 * Builds the opening tags of the program's inline scripts, each carrying one random token drawn
 * once per process, and rewrites stored HTML so that its bare script tags carry it too.
 */
#include "app/kit/page_script.h"

#include "app/util/random_token.h"

namespace phonaria {

const std::string& PageScriptNonce() {
  static const std::string nonce = RandomToken(16);
  return nonce;
}

std::string ScriptTag(std::string_view attributes) {
  std::string tag = "<script";
  if (!attributes.empty()) {
    tag += ' ';
    tag += attributes;
  }
  return tag + " nonce=\"" + PageScriptNonce() + "\">";
}

// Only the exact lowercase tag without attributes matches; text around it is copied unchanged.
std::string WithScriptNonces(std::string_view html) {
  static constexpr std::string_view kPlain = "<script>";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = html.find(kPlain, from)) != std::string_view::npos; from = at + kPlain.size()) {
    out += html.substr(from, at - from);
    out += ScriptTag();
  }
  out += html.substr(from);
  return out;
}

}  // namespace phonaria
