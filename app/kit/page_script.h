// The program's own scripts in its pages. The view runs under a content policy that lets no
// script run but those carrying this run's nonce, so a slip in escaping outside text can
// never run code. Every inline script of a page opens with ScriptTag(); the few inline event
// handlers the pages use are listed here, and the policy allows exactly those texts.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace phonaria {

// This run's nonce: random, made on first use, the same for every page of the run.
const std::string& PageScriptNonce();

// "<script" + (" " + attributes when given) + " nonce=\"...\">".
std::string ScriptTag(std::string_view attributes = {});

// `html` (the program's own resource HTML) with every "<script>" opened by ScriptTag().
std::string WithScriptNonces(std::string_view html);

// The inline event handlers that pages write, each exactly as written in its attribute.
inline constexpr std::array<std::string_view, 1> kPageEventHandlers = {"imageLoaded(this)"};

}  // namespace phonaria
