// The compose dialog: message text with its live counter, recipients (typed or picked),
// validity, status report, auto-split and flash, and the three actions (store, send, store
// and send). A new message opens with the remembered settings and writes them back on every
// close; a prefilled one (reply, forward, send again) writes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "phone/phone_link.h"

namespace phonaria {

// The settings section of the remembered compose values.
inline constexpr std::string_view kSmsComposeSection = "SMS\\Default";

// What the dialog hands to the send task.
struct ComposedMessage {
  std::string text;        // line breaks as CR LF
  std::string recipients;  // as typed: numbers separated by ";"
  bool request_report = true;
  int validity_index = 2;
  bool auto_split = false;
  bool flash = false;
  StoreMode action = StoreMode::kWrite;
};

// What a reply, forward or "send again" puts into the dialog.
struct ComposePrefill {
  std::string recipients;
  std::string text;
};

// Shows the compose dialog: the message when one of its actions closed it, else nullopt.
std::optional<ComposedMessage> ComposeMessage(std::optional<ComposePrefill> prefill = std::nullopt);

}  // namespace phonaria
