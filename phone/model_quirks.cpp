#include "phone/model_quirks.h"

namespace phonaria {
namespace {

struct ModelQuirkEntry {
  std::string_view text;  // occurs in the model string
  ModelQuirk quirk;
};

// The models without the extension come first: a model string matching both
// kinds (a "35" that also contains "6688") only loses the extension.
constexpr ModelQuirkEntry kModelQuirks[] = {
    {"35", ModelQuirk::kNoExtension},     {"25", ModelQuirk::kNoExtension},
    {"1118", ModelQuirk::kNoExtension},   {"1128", ModelQuirk::kNoExtension},
    {"2118", ModelQuirk::kNoExtension},   {"6686", ModelQuirk::kKeepLowSpeed},
    {"6688", ModelQuirk::kKeepLowSpeed},  {"SLCK", ModelQuirk::kKeepLowSpeed},
};

}  // namespace

std::optional<ModelQuirk> QuirkOfModel(std::string_view model) {
  for (const ModelQuirkEntry& entry : kModelQuirks)
    if (model.find(entry.text) != std::string_view::npos) return entry.quirk;
  return std::nullopt;
}

}  // namespace phonaria
