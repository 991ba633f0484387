// Messages as the short-message export takes them: the parts of a linked (concatenated)
// message joined into one record, times with their four-digit year, the service centre read
// from the PDU and the contact's name looked up by number.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/sms_export.h"
#include "formats/sms_pdu.h"

namespace phonaria {

using SmsContactLookup = std::function<std::optional<std::string>(std::string_view number)>;

// One record per message, in the order the messages come, a linked message at the place of
// its first part read: its parts (same number, direction, reference and part count) joined in
// part order, its time that of its lowest part, read only when every part is. Status reports
// are no messages and are left out. `lookup` may be empty.
std::vector<SmsExportRecord> SmsExportRecords(std::span<const SmsMessage> messages, const SmsContactLookup& lookup);

// The service-centre address at the head of a PDU ("+" for an international number); empty
// for another layout or when the PDU gives none.
std::string ServiceCentreOf(const SmsMessage& message);

}  // namespace phonaria
