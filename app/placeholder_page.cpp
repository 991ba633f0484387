// A page that is not built yet: its title bar and nothing else.
#include <string>

#include "app/background_check.h"
#include "app/kit/page_html.h"
#include "app/page_table.h"

namespace phonaria {

namespace {

class PlaceholderPage : public PageModule, public BackgroundCheck {
 public:
  explicit PlaceholderPage(std::string_view title) : title_(title) {}

  // Finds nothing, but the check counts as done, as a page's check that could not reach the
  // phone does.
  Reply CheckInBackground() override {
    ReportBackgroundCheck(0);
    return Outcome::kKeep;
  }

  std::string Document() const override {
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
           "<meta name=\"MSThemeCompatible\" content=\"Yes\"></head>\n"
           "<body bgcolor=\"WHITE\" class=\"BodyText\">\n"
           "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" CLASS=\"BodyText\">\n"
           "<tr><td nowrap width=\"100\"><b>" +
           HtmlEscape(title_) +
           "</b>&nbsp;</td><td nowrap>"
           "</td></tr></table><hr>\n"
           "</body></html>";
  }

 private:
  std::string title_;
};

}  // namespace

std::unique_ptr<PageModule> MakePlaceholderPage(std::string_view title) {
  return std::make_unique<PlaceholderPage>(title);
}

}  // namespace phonaria
