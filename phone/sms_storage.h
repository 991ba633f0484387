// The messages of the phone's selected message storage, decoded as the short-message page
// lists them; shared by that page and the backup, so both see the same list.
#pragma once

#include <optional>
#include <vector>

#include "formats/sms_pdu.h"

namespace phonaria {

class PhoneLink;

// Every message of the storage selected last ("^SMGL", which leaves unread messages unread),
// in the phone's order, each with its storage index and the PDU as held (service-centre
// field first). Entries that do not decode are left out; a status report the phone lists as
// unread stays unread. nullopt when the listing was not answered.
std::optional<std::vector<SmsMessage>> ListStoredMessages(PhoneLink& link);

}  // namespace phonaria
