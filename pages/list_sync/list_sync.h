// Pieces shared by the list pages whose records are held locally, on the phone, or both
// (contacts, calendar): the linked check marks of a table row, whether a row is drawn as
// differing, and the number a record's file name or phone id starts with.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

// A table cell with a check mark (ticked or not) linked to "/<page>/<command>=<position>".
std::string PresenceMarkHtml(std::string_view page_key, std::string_view command, std::size_t position, bool set);

// A row is drawn as differing once the phone was read and the record is not on both sides.
bool RowDiffers(bool phone_read, int presence);

// The decimal number a name starts with ("12.vcs" -> 12); nullopt when it starts with no
// digit, so that a malformed id never stands for object or position 0.
std::optional<int> LeadingNumber(std::string_view name);

}  // namespace phonaria
