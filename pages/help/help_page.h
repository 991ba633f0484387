// The help page ("help", index 8): the version page with the program's
// functions, and the fragments fetched from the maker's server in its place.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/page.h"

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
HelpAddresses LoadHelpAddresses();

// The whole document of the page. state 0 = the version page, 1 = `fetched`
// (already cleaned) in its place.
std::string HelpPageHtml(int state, std::string_view fetched, const HelpAddresses& addresses);

class HelpPage : public PageModule {
 public:
  HelpPage();
  void Render() override;

  int HelpState = 0;
  std::string FetchedContent;
  std::string FetchTopic;

 private:
  Outcome FetchTask();
};

std::unique_ptr<PageModule> MakeHelpPage();

}  // namespace phonaria
