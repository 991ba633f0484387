/*
 * Checks which quirk QuirkOfModel() gives for a model string, with a table that pairs each string
 * with its expected result.
 */
#include "phone/model_quirks.h"

#include <gtest/gtest.h>

namespace phonaria {
namespace {

TEST(ModelQuirks, TheModelStringDecides) {
  constexpr auto kNone = std::nullopt;
  constexpr auto kNoExtension = ModelQuirk::kNoExtension;
  constexpr auto kLowSpeed = ModelQuirk::kKeepLowSpeed;
  struct Case {
    const char* model;
    // No value means no quirk. "x6688y" shows that a match may sit inside the string, and "3 5"
    // that its digits must be adjacent.
    std::optional<ModelQuirk> quirk;
  } cases[] = {
      {"S55", kNone},
      {"ME45", kNone},
      {"", kNone},
      {"C35i", kNoExtension},
      {"S25", kNoExtension},
      {"M35i", kNoExtension},
      {"SL1118", kNoExtension},
      {"1128", kNoExtension},
      {"A2118", kNoExtension},
      {"6686", kLowSpeed},
      {"x6688y", kLowSpeed},
      {"SLCK", kLowSpeed},
      {"slck", kNone},               // plain, case-sensitive substring tests
      {"6688 35", kNoExtension},     // both kinds: only the extension is lost
      {"SLCK25", kNoExtension},
      {"3 5", kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(QuirkOfModel(c.model), c.quirk) << c.model;
}

}  // namespace
}  // namespace phonaria
