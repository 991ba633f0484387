// A page that is not built yet: its title bar and nothing else.
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "app/page_registry.h"
#include "app/view.h"

namespace phonaria {

namespace {

constexpr std::array<std::string_view, kPageCount> kTitles = {
    "手机信息", "短消息", "图片", "铃声", "通讯录", "日程", "电子书", "浏览器", "帮助"};

class PlaceholderPage : public PageModule {
 public:
  explicit PlaceholderPage(int index) : index_(index) {}

  // The automatic SMS check finds nothing here and must not redraw the visible page.
  std::optional<std::string> Command(std::string_view command, bool execute) override {
    if (execute && command.size() == 10) {
      std::string lower(command);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "read=check") {
        CompleteTask(0);
        return std::nullopt;
      }
    }
    return PageModule::Command(command, execute);
  }

  void Render() override {
    BeginDocument();
    Write("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
          "<meta name=\"MSThemeCompatible\" content=\"Yes\"></head>\n"
          "<body bgcolor=\"WHITE\" class=\"BodyText\">\n");
    Write("<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" CLASS=\"BodyText\">\n");
    Write("<tr><td nowrap width=\"100\"><b>");
    Write(kTitles[index_]);
    Write("</b>&nbsp;</td><td nowrap>");
    Write("</td></tr></table><hr>\n");
    Write("</body></html>");
    EndDocument();
  }

 private:
  int index_;
};

}  // namespace

std::unique_ptr<PageModule> MakePlaceholderPage(int index) {
  if (index < 0 || index >= kPageCount) return nullptr;
  return std::make_unique<PlaceholderPage>(index);
}

}  // namespace phonaria
