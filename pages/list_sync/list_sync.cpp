#include "pages/list_sync/list_sync.h"

#include <charconv>

#include "formats/contact_record.h"

namespace phonaria {

std::vector<std::string> PresenceLinks(std::string_view page_key, std::string_view third) {
  const std::string page = "/" + std::string(page_key) + "/";
  return {page + "local=", page + "mobile=", page + std::string(third) + "=", page + "id="};
}

bool RowDiffers(bool phone_read, int presence) { return phone_read && presence != (InLocal | OnPhone); }

std::optional<int> LeadingNumber(std::string_view name) {
  int value = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (error != std::errc() || value < 0) return std::nullopt;
  return value;
}

}  // namespace phonaria
