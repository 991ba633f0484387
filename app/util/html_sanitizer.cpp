/*
 * Rebuilds an HTML fragment instead of editing it: the output holds only escaped text, copied
 * character references and tags written anew from a table of allowed elements. Run walks the input
 * once; at each "<" Markup reads a tag and hands it to StartTag, EndTag or SkipContent. They share
 * the read position, the output and a stack of open elements, which lets end tags be matched and
 * leftovers closed. Attribute values are decoded before the address check and escaped again when
 * written, so the check sees the same address the browser later reads.
 */
#include "app/util/html_sanitizer.h"

#include "app/util/html_escape.h"
#include "app/util/url.h"
#include "formats/ascii_case.h"
#include "formats/text_encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

namespace phonaria {

namespace {

// A void element has no end tag, so it is written without going on the stack of open elements.
// Unused slots of `attributes` are empty views.
struct ElementRule {
  std::string_view name;
  bool is_void;
  std::array<std::string_view, 10> attributes;  // besides href/src, which are checked apart
};

// Attributes are presentational only: none of them can hold script or an address.
constexpr std::array<std::string_view, 10> kCell{"width",   "height", "bgcolor", "align", "valign",
                                                 "colspan", "rowspan", "nowrap",  "title"};

// An element missing here loses its tags but keeps its text, unless kDroppedWithContent names it.
// The attributes listed are written back with whatever value they had, only decoded and escaped,
// so one that can hold an address must not be added here; href and src go through their own check
// in StartTag.
constexpr ElementRule kRules[] = {
    {"a", false, {"title"}},
    {"b", false, {}},
    {"big", false, {}},
    {"blockquote", false, {}},
    {"br", true, {}},
    {"caption", false, {"align"}},
    {"center", false, {}},
    {"dd", false, {}},
    {"div", false, {"align", "title"}},
    {"dl", false, {}},
    {"dt", false, {}},
    {"em", false, {}},
    {"font", false, {"color", "size", "face"}},
    {"h1", false, {"align"}},
    {"h2", false, {"align"}},
    {"h3", false, {"align"}},
    {"h4", false, {"align"}},
    {"h5", false, {"align"}},
    {"h6", false, {"align"}},
    {"hr", true, {"width", "size", "color", "align", "noshade"}},
    {"i", false, {}},
    {"img", true, {"alt", "title", "width", "height", "border", "align", "hspace", "vspace"}},
    {"li", false, {}},
    {"ol", false, {"start", "type"}},
    {"p", false, {"align"}},
    {"pre", false, {}},
    {"s", false, {}},
    {"small", false, {}},
    {"span", false, {"title"}},
    {"strike", false, {}},
    {"strong", false, {}},
    {"sub", false, {}},
    {"sup", false, {}},
    {"table", false, {"width", "border", "cellspacing", "cellpadding", "bgcolor", "align"}},
    {"tbody", false, {"align", "valign"}},
    {"td", false, kCell},
    {"tfoot", false, {"align", "valign"}},
    {"th", false, kCell},
    {"thead", false, {"align", "valign"}},
    {"tr", false, {"bgcolor", "align", "valign", "height"}},
    {"tt", false, {}},
    {"u", false, {}},
    {"ul", false, {"type"}},
};

// Elements whose whole content is dropped with them.
constexpr std::string_view kDroppedWithContent[] = {
    "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript",
    "template", "object", "applet", "svg", "math", "select", "frameset", "head",
};

// Bounds the stack of open elements; at this depth StartTag drops further non-void start tags,
// while their text still comes through.
constexpr std::size_t kMaxDepth = 200;

const ElementRule* FindRule(std::string_view name) {
  for (const ElementRule& rule : kRules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

bool DroppedWithContent(std::string_view name) {
  return std::find(std::begin(kDroppedWithContent), std::end(kDroppedWithContent), name) !=
         std::end(kDroppedWithContent);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return AsciiLower(c); }

// Decodes character references in an attribute value. Unknown named references
// stay as written; they are re-escaped on output, so the browser sees the same text.
std::string DecodeReferences(std::string_view v) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  std::string out;
  std::size_t i = 0;
  while (i < v.size()) {
    if (v[i] != '&') {
      out += v[i++];
      continue;
    }
    if (i + 2 < v.size() && v[i + 1] == '#') {
      std::size_t j = i + 2;
      bool hex = j < v.size() && (v[j] == 'x' || v[j] == 'X');
      if (hex) ++j;
      std::uint32_t value = 0;
      std::size_t digits = 0;
      while (j < v.size() && (hex ? std::isxdigit(static_cast<unsigned char>(v[j])) : std::isdigit(static_cast<unsigned char>(v[j])))) {
        int d = std::isdigit(static_cast<unsigned char>(v[j])) ? v[j] - '0' : Lower(v[j]) - 'a' + 10;
        // Once past 0x10FFFF the value is no longer multiplied, so a long run of digits cannot
        // wrap round to a valid code; the largest result, 0x10FFFF * 16 + 15, fits 32 bits.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        ++j;
        ++digits;
      }
      if (digits > 0) {
        if (j < v.size() && v[j] == ';') ++j;
        // Surrogates and values beyond 0x10FFFF have no UTF-8 form; they and zero become the
        // replacement character U+FFFD.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
        AppendUtf8(out, static_cast<char32_t>(value));
        i = j;
        continue;
      }
    }
    bool matched = false;
    for (const auto& [name, text] : kNamed) {
      if (v.substr(i + 1, name.size()) == name) {
        std::size_t j = i + 1 + name.size();
        // The semicolon is optional, so "&ampx" gives "&x". The scan moves past the reference, so
        // "&amp;lt;" becomes the text "&lt;" and is not decoded twice.
        if (j < v.size() && v[j] == ';') ++j;
        out += text;
        i = j;
        matched = true;
        break;
      }
    }
    if (!matched) out += v[i++];
  }
  return out;
}


// An attribute value as written back: escaped, and a line end decoded from a reference stays a
// reference, so a fragment whose lines were joined gets none back from its attributes.
std::string AttributeText(std::string_view value) {
  std::string out;
  // Line ends are replaced after HtmlEscape; done before it, the "&" of "&#10;" would itself be
  // escaped.
  for (char c : HtmlEscape(value)) {
    if (c == '\n') {
      out += "&#10;";
    } else if (c == '\r') {
      out += "&#13;";
    } else {
      out += c;
    }
  }
  return out;
}

// Length of a well-formed character reference at text[i] ('&'), or 0.
std::size_t ReferenceLength(std::string_view text, std::size_t i) {
  std::size_t j = i + 1;
  if (j < text.size() && text[j] == '#') {
    ++j;
    bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
    if (hex) ++j;
    std::size_t start = j;
    while (j < text.size() && j - start < 8 &&
           (hex ? std::isxdigit(static_cast<unsigned char>(text[j])) : std::isdigit(static_cast<unsigned char>(text[j]))))
      ++j;
    if (j == start) return 0;
  } else {
    std::size_t start = j;
    while (j < text.size() && j - start < 32 && std::isalnum(static_cast<unsigned char>(text[j]))) ++j;
    if (j == start || !IsAsciiAlpha(text[start])) return 0;
  }
  // Without the closing semicolon the result is 0 and Run escapes the "&" itself: "&copy;" gives 6
  // and is copied, "&copy" comes out as "&amp;copy".
  return j < text.size() && text[j] == ';' ? j + 1 - i : 0;
}

struct Attribute {
  std::string name;
  std::string value;
};

// Good for one fragment, as Run moves the output away at the end. It keeps only a view of the
// input, so the text must outlive it.
class Sanitizer {
 public:
  explicit Sanitizer(std::string_view in) : in_(in) {}

  std::string Run() {
    while (pos_ < in_.size()) {
      char c = in_[pos_];
      if (c == '<') {
        // An unfinished tag or comment ends the walk and the rest of the input is dropped:
        // "<b>x<i" gives "<b>x</b>".
        if (!Markup()) break;
      } else if (c == '&') {
        std::size_t len = ReferenceLength(in_, pos_);
        if (len > 0) {
          out_.append(in_.substr(pos_, len));
          pos_ += len;
        } else {
          out_ += "&amp;";
          ++pos_;
        }
      } else {
        if (c == '>') {
          out_ += "&gt;";
        } else if (c != '\0') {
          out_ += c;
        }
        ++pos_;
      }
    }
    while (!open_.empty()) {
      CloseTop();
    }
    return std::move(out_);
  }

 private:
  // Handles markup at pos_ ('<'). False when the input ends inside it.
  bool Markup() {
    std::string_view rest = in_.substr(pos_);
    if (rest.starts_with("<!--")) {
      std::size_t end = in_.find("-->", pos_ + 4);
      if (end == std::string_view::npos) return false;
      pos_ = end + 3;
      return true;
    }
    if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '?' || (rest[1] == '/' && rest.size() >= 3 && !IsAsciiAlpha(rest[2])))) {
      // Declarations, processing instructions and malformed end tags: dropped.
      std::size_t end = in_.find('>', pos_ + 1);
      if (end == std::string_view::npos) return false;
      pos_ = end + 1;
      return true;
    }
    bool closing = rest.size() >= 2 && rest[1] == '/';
    std::size_t name_start = pos_ + (closing ? 2 : 1);
    // A "<" with no letter after it is plain text, as in "a < b"; only the "<" is consumed, so Run
    // continues with the next character.
    if (name_start >= in_.size() || !IsAsciiAlpha(in_[name_start])) {
      out_ += "&lt;";
      ++pos_;
      return true;
    }
    std::size_t i = name_start;
    std::string name;
    while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != '/' && in_[i] != '>') name += Lower(in_[i++]);
    std::vector<Attribute> attributes;
    // End tags have their attributes read too, only to find the ">" that really closes the tag,
    // since a quoted value may contain one.
    if (!ReadAttributes(i, attributes)) return false;
    pos_ = i;  // after '>'
    if (closing) {
      EndTag(name);
    } else if (DroppedWithContent(name)) {
      SkipContent(name);
    } else {
      StartTag(name, attributes);
    }
    return true;
  }

  // Reads attributes up to and including '>'; false at the end of the input.
  bool ReadAttributes(std::size_t& i, std::vector<Attribute>& attributes) {
    for (;;) {
      while (i < in_.size() && (IsSpace(in_[i]) || in_[i] == '/')) ++i;
      if (i >= in_.size()) return false;
      if (in_[i] == '>') {
        ++i;
        return true;
      }
      Attribute a;
      // The first character may be '=' (it then belongs to the name, as browsers read it).
      do {
        // At least one character is taken each round, so the outer loop moves on even at a stray
        // "=".
        a.name += Lower(in_[i++]);
      } while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != '/' && in_[i] != '>' && in_[i] != '=');
      while (i < in_.size() && IsSpace(in_[i])) ++i;
      if (i < in_.size() && in_[i] == '=') {
        ++i;
        while (i < in_.size() && IsSpace(in_[i])) ++i;
        if (i >= in_.size()) return false;
        std::string_view raw;
        if (in_[i] == '"' || in_[i] == '\'') {
          char quote = in_[i];
          std::size_t end = in_.find(quote, i + 1);
          if (end == std::string_view::npos) return false;
          raw = in_.substr(i + 1, end - i - 1);
          i = end + 1;
        } else {
          std::size_t start = i;
          while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != '>') ++i;
          raw = in_.substr(start, i - start);
        }
        a.value = DecodeReferences(raw);
      }
      // Attributes past the 64th are still read, to reach the end of the tag, but not kept.
      if (attributes.size() < 64) attributes.push_back(std::move(a));
    }
  }

  void SkipContent(const std::string& name) {
    // Ends at the first "</name" followed by a space, '/' or '>', as browsers end raw text.
    std::size_t search = pos_;
    for (;;) {
      std::size_t lt = in_.find("</", search);
      if (lt == std::string_view::npos) {
        pos_ = in_.size();
        return;
      }
      std::size_t j = lt + 2;
      std::size_t k = 0;
      while (k < name.size() && j + k < in_.size() && Lower(in_[j + k]) == name[k]) ++k;
      // The character after the name must end it, so for "head" the tag "</header>" does not
      // count.
      if (k == name.size() && (j + k >= in_.size() || IsSpace(in_[j + k]) || in_[j + k] == '/' || in_[j + k] == '>')) {
        std::size_t end = in_.find('>', j + k);
        pos_ = end == std::string_view::npos ? in_.size() : end + 1;
        return;
      }
      search = lt + 2;
    }
  }

  void StartTag(const std::string& name, const std::vector<Attribute>& attributes) {
    const ElementRule* rule = FindRule(name);
    if (!rule) return;
    if (!rule->is_void && open_.size() >= kMaxDepth) return;
    std::string tag = "<" + name;
    bool has_address = false;
    std::vector<std::string_view> written;
    for (const Attribute& a : attributes) {
      // Compared with the names already written, so an href refused below does not block a later
      // one.
      if (std::find(written.begin(), written.end(), a.name) != written.end()) continue;  // first one wins
      bool address_attribute = (name == "a" && a.name == "href") || (name == "img" && a.name == "src");
      // These two are settled by the address check alone and are absent from the table; on other
      // elements href and src fall to the allow-list, which refuses them.
      if (address_attribute) {
        if (!IsOutsideWebAddress(a.value)) continue;
        has_address = true;
      } else if (a.name.empty() ||
                 std::find(rule->attributes.begin(), rule->attributes.end(), a.name) == rule->attributes.end()) {
        continue;
      }
      written.push_back(a.name);
      tag += " " + a.name + "=\"";
      tag += AttributeText(a.value);
      tag += "\"";
    }
    // A picture without an accepted address is left out altogether; a link without one keeps its
    // tag.
    if (name == "img" && !has_address) return;
    // Neither attribute is in the table, so these cannot repeat one from the input.
    if (name == "a" && has_address) tag += " target=\"_blank\" rel=\"noopener noreferrer\"";
    tag += ">";
    out_ += tag;
    // The view must point into kRules, which lives for the whole program; `name` belongs to Markup
    // and is gone when that returns.
    if (!rule->is_void) open_.push_back(rule->name);
  }

  void EndTag(const std::string& name) {
    auto it = std::find(open_.rbegin(), open_.rend(), name);
    if (it == open_.rend()) return;  // never opened here: it would close the page's own markup
    // With div, b and i open, an end tag for b is found at distance 2 from rend, so keep is 1: i
    // and b are closed, in that order, and div stays open.
    std::size_t keep = static_cast<std::size_t>(open_.rend() - it) - 1;
    while (open_.size() > keep) CloseTop();
  }

  void CloseTop() {
    out_ += "</";
    out_ += open_.back();
    out_ += ">";
    open_.pop_back();
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<std::string_view> open_;
};

}  // namespace

std::string SanitizeOutsideHtml(std::string_view html) { return Sanitizer(html).Run(); }

}  // namespace phonaria
