/*
 * Splits a posted form body at "&", splits each piece at its first "=", and only then decodes both
 * halves, so an escaped "&" or "=" stays part of a name or value. The decoded fields can then be
 * searched by name.
 */
#include "app/util/form.h"

#include "formats/hex_digit.h"

namespace phonaria {

namespace {
std::string DecodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
               HexDigitValue(text[i + 2]) >= 0) {
      // For "%41", 4 * 16 + 1 gives 65, the byte "A".
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

std::vector<FormField> DecodeForm(std::string_view body) {
  std::vector<FormField> fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view piece = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    // "a=b=c" gives the name "a" and the value "b=c".
    fields.push_back({DecodeComponent(piece.substr(0, eq)),
                      eq == std::string_view::npos ? std::string() : DecodeComponent(piece.substr(eq + 1))});
  }
  return fields;
}

std::optional<std::string> FormValue(const std::vector<FormField>& fields, std::string_view name) {
  // A field found with an empty value returns an empty string, not nullopt.
  for (const FormField& field : fields)
    if (field.name == name) return field.value;
  return std::nullopt;
}

}  // namespace phonaria
