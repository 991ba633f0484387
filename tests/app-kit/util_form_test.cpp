// Posted forms as the shell sends them: urlencoded UTF-8.
#include "app/util/form.h"

#include <gtest/gtest.h>

namespace phonaria {
namespace {

TEST(FormDecoder, FieldsInOrderWithEscapesDecoded) {
  struct Case {
    const char* body;
    std::vector<std::pair<std::string, std::string>> fields;
  } cases[] = {
      {"portnum=COM3&baudrate=57600&DTR=ON", {{"portnum", "COM3"}, {"baudrate", "57600"}, {"DTR", "ON"}}},
      // The infrared choice is sent as its UTF-8 text.
      {"portnum=%E7%BA%A2%E5%A4%96%E7%BA%BF", {{"portnum", "红外线"}}},
      {"a=x+y%2Bz&b=%25", {{"a", "x y+z"}, {"b", "%"}}},
      // Broken escapes stay as they are; empty pieces and names without "=" are kept apart.
      {"a=%G1%4&&flag&=v", {{"a", "%G1%4"}, {"flag", ""}, {"", "v"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const FormField& f : DecodeForm(c.body)) got.emplace_back(f.name, f.value);
    EXPECT_EQ(got, c.fields) << c.body;
  }
}

TEST(FormDecoder, ValuesAreLookedUpByWholeName) {
  // Substring search would find "EXT" in the value of another field.
  const auto form = DecodeForm("portnum=COM1&note=EXT&DOE=ON&DOE=OFF");
  EXPECT_EQ(FormValue(form, "EXT"), std::nullopt);
  EXPECT_EQ(FormValue(form, "DOE"), "ON");
  EXPECT_EQ(FormValue(form, "portnum"), "COM1");
  EXPECT_EQ(FormValue(form, "port"), std::nullopt);
}

}  // namespace
}  // namespace phonaria
