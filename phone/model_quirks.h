// What the model string of a phone decides about the link: the one table of
// model quirks.
#pragma once

#include <optional>
#include <string_view>

namespace phonaria {

enum class ModelQuirk {
  kNoExtension,   // never switched to BFB/OBEX mode: ExtensionDisabled
  kKeepLowSpeed,  // BFB mode stays at 57600 baud: KeepLowSpeed
};

// The quirk of a model (the answer to "AT+CGMM"): the table is read in order
// and the first entry whose text occurs anywhere in the model string decides.
// nullopt for a model without quirks.
std::optional<ModelQuirk> QuirkOfModel(std::string_view model);

}  // namespace phonaria
