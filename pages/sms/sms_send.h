// Sending a composed message: the text cut into pieces, each piece encoded for every
// recipient in turn (piece 1 to all, then piece 2 to all), stored or sent one by one with a
// progress text that names the recipient.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pages/sms/compose_dialog.h"

namespace phonaria {

class PhoneLink;

struct SendReport {
  int succeeded = 0;
  int failed = 0;
  bool stored = false;  // something went into the phone's storage
  std::string text;     // the end text shown in the status bar
};

using NameLookup = std::function<std::optional<std::string>(std::string_view number)>;

// Stores and/or sends every piece to every recipient; a recipient that is not a number fails
// alone, without an exchange with the phone. The end text ends in "成功" when every message
// went, "失败" when none did, and gives both counts otherwise.
SendReport SendMessages(PhoneLink& link, const ComposedMessage& message, const NameLookup& lookup);

}  // namespace phonaria
