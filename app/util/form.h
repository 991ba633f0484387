// The body of a posted HTML form (application/x-www-form-urlencoded, UTF-8), as the shell
// sends it with a navigation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

struct FormField {
  std::string name;
  std::string value;
};

// The fields in their order. "+" is a space and %XX a byte; a "%" not followed by two hex
// digits stays as it is. A field without "=" has an empty value; empty pieces ("a=1&&b=2")
// are skipped. Bytes are taken as they are (the shell posts UTF-8).
std::vector<FormField> DecodeForm(std::string_view body);

// The value of the first field called `name`; nullopt when the form has none (an unticked
// check box sends nothing).
std::optional<std::string> FormValue(const std::vector<FormField>& fields, std::string_view name);

}  // namespace phonaria
