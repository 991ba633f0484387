/*
 * Builds the check-mark cell of a list row, decides whether the row is drawn as differing, and
 * reads the number a name begins with.
 */
#include "pages/list_sync/list_sync.h"

#include <charconv>

#include "app/kit/list_table.h"
#include "formats/contact_record.h"

namespace phonaria {

namespace {
}  // namespace

std::string PresenceMarkHtml(std::string_view page_key, std::string_view command, std::size_t position, bool set) {
  return "<td><a href=\"/" + std::string(page_key) + "/" + std::string(command) + "=" + std::to_string(position) +
         "\">" + ListPictureHtml(set ? Picture::BoxChecked : Picture::BoxUnchecked) + "</a></td>";
}

bool RowDiffers(bool phone_read, int presence) { return phone_read && presence != (InLocal | OnPhone); }

std::optional<int> LeadingNumber(std::string_view name) {
  int value = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
  // A minus sign parses, so "-3.vcs" is refused by the sign test; a number too large for int comes
  // back as an error.
  if (error != std::errc() || value < 0) return std::nullopt;
  return value;
}

}  // namespace phonaria
