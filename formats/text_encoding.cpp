#include "formats/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace phonaria {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `pos`; returns kReplacement and advances one byte when invalid.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + extra >= s.size()) {  // truncated sequence
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += extra + 1;
  return cp;
}

// One open conversion, closed with its owner. Opening a converter loads and sets up its tables,
// which costs far more than converting a name, so each thread keeps one per direction.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) iconv_close(handle_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

enum class Direction { kUtf8ToGb18030, kGb18030ToUtf8 };

// This thread's converter for `direction`, back in its initial shift state.
const IconvHandle& ConverterFor(Direction direction) {
  thread_local IconvHandle to_gb("GB18030", "UTF-8");
  thread_local IconvHandle to_utf8("UTF-8", "GB18030");
  const IconvHandle& handle = direction == Direction::kUtf8ToGb18030 ? to_gb : to_utf8;
  if (handle.valid()) iconv(handle.get(), nullptr, nullptr, nullptr, nullptr);
  return handle;
}

// Converts with iconv; an input sequence that cannot be converted is replaced by
// `replacement` (already in the target encoding) and skipped one byte at a time.
std::string Convert(Direction direction, std::string_view input, std::string_view replacement) {
  const IconvHandle& handle = ConverterFor(direction);
  if (!handle.valid()) return std::string(input);
  iconv_t raw = handle.get();

  std::string out;
  out.reserve(input.size() * 2);
  char buffer[4096];
  char* in_ptr = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  while (true) {
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    std::size_t rc = iconv(raw, in_left ? &in_ptr : nullptr, in_left ? &in_left : nullptr, &out_ptr, &out_left);
    out.append(buffer, out_ptr - buffer);
    if (rc != static_cast<std::size_t>(-1)) {
      if (in_left == 0) {
        // Flush any shift state.
        out_ptr = buffer;
        out_left = sizeof buffer;
        iconv(raw, nullptr, nullptr, &out_ptr, &out_left);
        out.append(buffer, out_ptr - buffer);
        break;
      }
      continue;
    }
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (truncated input): emit the replacement, skip one byte.
    out.append(replacement);
    ++in_ptr;
    --in_left;
    if (in_left == 0) break;
  }
  return out;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Utf8ToGbk(std::string_view utf8) {
  std::string clean;
  if (!IsValidUtf8(utf8)) {
    // Invalid bytes become '?' before the conversion so that iconv sees only whole characters.
    clean.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
      std::size_t start = pos;
      char32_t cp = DecodeUtf8(utf8, pos);
      if (cp == kReplacement && pos == start + 1 && static_cast<unsigned char>(utf8[start]) >= 0x80)
        clean += '?';
      else
        clean.append(utf8.substr(start, pos - start));
    }
    utf8 = clean;
  }
  return Convert(Direction::kUtf8ToGb18030, utf8, "?");
}

std::string GbkToUtf8(std::string_view gbk) { return Convert(Direction::kGb18030ToUtf8, gbk, "\xEF\xBF\xBD"); }

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t start = pos;
    char32_t cp = DecodeUtf8(bytes, pos);
    // A genuine U+FFFD takes three bytes; a replacement for a bad byte advances one.
    if (cp == kReplacement && pos == start + 1) return false;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, unit);  // lone surrogates become U+FFFD there
    }
  }
  return out;
}

std::size_t CountGbkChars(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) units += DecodeUtf8(utf8, pos) >= 0x10000 ? 2 : 1;
  return units;
}

int CompareGbk(std::string_view a, std::string_view b) {
  std::string ga = Utf8ToGbk(a), gb = Utf8ToGbk(b);
  int c = std::memcmp(ga.data(), gb.data(), std::min(ga.size(), gb.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return ga.size() < gb.size() ? -1 : ga.size() > gb.size() ? 1 : 0;
}

}  // namespace phonaria
