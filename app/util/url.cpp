/*
 * Takes web addresses apart and escapes or decodes their parts, all on plain bytes.
 * IsOutsideWebAddress peels off the scheme, cuts the authority out of the rest, splits off the
 * port and leaves the host to IsAcceptableHost, which judges it label by label. DecodeAddressPart
 * undoes EscapeAddressPart, while DecodeUrlPath also cuts the query and settles the encoding.
 */
#include "app/util/url.h"

#include "formats/ascii_case.h"
#include "formats/hex_digit.h"
#include "formats/text_encoding.h"

#include <cctype>
#include <vector>

namespace phonaria {

namespace {

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Browsers read a host whose last label looks numeric as an IPv4 address in
// any of several shorthand forms; only plain dotted quads are accepted here.
bool LooksNumeric(std::string_view label) {
  if (label.empty()) return false;
  // A last label such as "0x7f" counts as numeric here and then fails the dotted-quad test in
  // IsAcceptableHost, so the host is refused.
  if (label.size() > 1 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) return true;
  return AllDigits(label);
}

bool IsAcceptableHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
  }
  std::string lower;
  // Lower case and no trailing dots, because "LOCALHOST." names the same host as "localhost". The
  // labels below are views into `lower`, so it must not change after this.
  for (char c : host) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!lower.empty() && lower.back() == '.') lower.pop_back();
  if (lower.empty()) return false;
  if (lower == "localhost" || (lower.size() > 10 && lower.ends_with(".localhost"))) return false;

  std::vector<std::string_view> labels;
  std::string_view rest = lower;
  for (;;) {
    std::size_t dot = rest.find('.');
    // The label is stored before the end test, so the last one is kept too; "a..b" yields an empty
    // label and is refused below.
    labels.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  for (std::string_view label : labels) {
    if (label.empty()) return false;
  }
  if (!LooksNumeric(labels.back())) return true;

  // An address: four decimal parts without leading zeros, not loopback or "this host".
  if (labels.size() != 4) return false;
  int parts[4];
  for (int i = 0; i < 4; ++i) {
    std::string_view p = labels[static_cast<std::size_t>(i)];
    // At most three digits reach std::stoi, so it can neither throw nor overflow. Leading zeros
    // are refused because some readers take "010" as octal 8.
    if (!AllDigits(p) || p.size() > 3 || (p.size() > 1 && p[0] == '0')) return false;
    parts[i] = std::stoi(std::string(p));
    if (parts[i] > 255) return false;
  }
  return parts[0] != 127 && parts[0] != 0;
}

}  // namespace

void DecodeUrlPath(std::string_view text, std::string& out) {
  out.clear();
  // The cut comes before decoding, so an escaped "%3F" stays in the path as a "?".
  std::size_t end = text.find_first_of("?#");
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(HexDigitValue(text[i + 1]) << 4 | HexDigitValue(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  // The limit counts the decoded bytes before any conversion to UTF-8: 258 pass, 259 leave `out`
  // empty.
  if (bytes.size() + 2 > 260) return;
  out = IsValidUtf8(bytes) ? bytes : GbkToUtf8(bytes);
}

bool IsOutsideWebAddress(std::string_view address) {
  // The unsigned type matters: bytes of 0x80 and above would be negative as signed char and fail
  // this test.
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  std::size_t start;
  if (StartsWithNoCase(address, "http://")) {
    start = 7;
  } else if (StartsWithNoCase(address, "https://")) {
    start = 8;
  } else {
    return false;
  }
  std::string_view rest = address.substr(start);
  // Browsers read "\" in such addresses as "/", so it ends the authority as well.
  std::size_t auth_end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, auth_end);
  // User names and escapes in the authority only serve to disguise the host.
  if (authority.find_first_of("@%[]") != std::string_view::npos) return false;
  std::size_t colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    if (!port.empty() && (!AllDigits(port) || port.size() > 5)) return false;
  }
  return IsAcceptableHost(host);
}

std::string EscapeAddressPart(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // A negative char would give a negative index into kHex; as unsigned, byte 0xE5 becomes "%E5".
    unsigned char u = static_cast<unsigned char>(c);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string DecodeAddressPart(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // Decoded once only: "%2541" gives "%41", since the scan goes on behind the escape.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace phonaria
