// URL helpers: addresses from outside servers, and one part of an address escaped and
// decoded.
#pragma once

#include <string>
#include <string_view>

namespace phonaria {

// `out` becomes the path of "http://url/" + `text` without its leading "/",
// ending before any "?" or "#", with %XX escapes decoded. Decoded bytes that are
// not UTF-8 are read as the servers' GB18030. `out` becomes empty when the
// decoded path with its "/" and a terminator would not fit in 260 bytes.
void DecodeUrlPath(std::string_view text, std::string& out);

// True for an absolute "http://" or "https://" address whose host is a plain
// DNS name or dotted IPv4 address that is not this machine (no loopback,
// "localhost", 0.0.0.0, IPv6 literals, numeric shorthands or escapes), and that
// holds no white space or control characters. Only such addresses may be
// followed from outside HTML: anything else could reach the program itself.
bool IsOutsideWebAddress(std::string_view address);

// Percent-encodes every byte except ASCII letters, digits and "-._~", so that
// "%", "#", "?", "\\", "/" and non-ASCII text survive inside one address part.
std::string EscapeAddressPart(std::string_view text);
// Decodes %XX escapes (malformed escapes are kept as they are).
std::string DecodeAddressPart(std::string_view text);

}  // namespace phonaria
