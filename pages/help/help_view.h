// The help page's document: the version page with the program's functions, or a fragment
// fetched from the maker's server in its place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

inline constexpr std::string_view kHelpVersion = "1.84";
inline constexpr std::string_view kHelpReleaseDate = "2009/09/28";

// Addresses of the maker's web presence, from the [Help] settings section.
struct HelpAddresses {
  std::string server;     // Server: where the fragments are fetched from
  std::string home;       // HomePage
  std::string forum;      // ForumPage
  std::string guestbook;  // GuestbookPage
};

// One line of the version page's list of the program's functions.
struct HelpFeature {
  std::string_view name;     // the page's name, as its toolbar button's prompt
  std::string_view text;     // what the page does
  std::string address;       // the link to its help; empty shows the text unlinked
};

// What the page shows.
struct HelpModel {
  // The fragment shown in place of the version page (already cleaned); none shows the
  // version page.
  std::optional<std::string> fetched;
  HelpAddresses addresses;
  // The program's pages in toolbar order.
  std::vector<HelpFeature> features;
};

// The whole document of the page.
std::string HelpPageHtml(const HelpModel& model);

}  // namespace phonaria
