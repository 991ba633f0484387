/*
 * Builds the help page's HTML from a HelpModel. HelpPageHtml fills one PageFrame, first the link
 * column and then a content table that holds either the fetched fragment or the version page, and
 * PageFrameHtml turns that frame into the document. No state is kept between calls, so whatever
 * the page is to show must be in the model beforehand.
 */
#include "pages/help/help_view.h"

#include "app/kit/page_frame.h"
#include "app/kit/page_html.h"
#include "app/kit/page_script.h"
#include "app/kit/pictures.h"
#include "app/util/html_escape.h"

namespace phonaria {

namespace {

constexpr std::string_view kAuthor = "<a href=\"mailto:phonaria@ostrelo.example\">Ostrelo</a>";
constexpr std::string_view kLicence = "本软件为免费软件，可以自由复制和传播，但不得用于商业用途。";

}  // namespace

std::string HelpPageHtml(const HelpModel& model) {
  const HelpAddresses& addresses = model.addresses;
  PageFrame frame{.title = "帮助"};
  // Fetched fragments may size their pictures through this function.
  frame.scripts = ScriptTag("language=\"jscript\"") + "function imageLoaded(img){img.width = 140;img.height = 40;}</script>";

  // The addresses come from the settings, so they are escaped before they go into the link markup.
  const std::string home = HtmlEscape(addresses.home);
  const std::string forum = HtmlEscape(addresses.forum);
  const std::string guestbook = HtmlEscape(addresses.guestbook);
  std::string& links = frame.links;
  links += LinkItemHtml("版本说明", "/help/version", false);
  links += LinkItemHtml(std::nullopt, std::nullopt, false);
  links += LinkItemHtml("主页", home, false);
  links += LinkItemHtml("论坛", forum, false);
  links += LinkItemHtml("留言版", guestbook, false);
  links += LinkItemHtml(std::nullopt, std::nullopt, false);
  links += LinkItemHtml("最新消息", "/help/get=news", false);
  links += LinkItemHtml("检查最新版本", "/help/get=lastversion", false);
  links += LinkItemHtml("常见问题", "/help/get=faq", false);
  links += LinkItemHtml(std::nullopt, std::nullopt, false);
  links += LinkItemHtml("友情链接", "/help/get=link", false);
  std::string& html = frame.content;
  html += "<table border=\"0\" width=\"100%\" cellspacing=\"1\" cellpadding=\"0\" CLASS=\"BodyText\">\n";
  // A fragment that is present but empty still replaces the version page, since the test is for
  // presence, not content. It is inserted unescaped, as markup, so it has to arrive cleaned.
  if (model.fetched) {
    html += *model.fetched;
  } else {
    const std::string bullet = PictureTag(Picture::Bullet);
    // Appends one table row. The label is copied into a string so that the bullet's picture tag
    // can go in front of it; headings and blank rows pass no value.
    auto row = [&](std::string_view label, std::optional<std::string_view> value, bool bulleted = false) {
      html += InfoRowHtml(bulleted ? bullet + std::string(label) : std::string(label), value);
    };
    const std::string version = std::string(kHelpVersion) + " (" + std::string(kHelpReleaseDate) + ")";
    row("<b>Phonaria</b><br>", std::nullopt);
    row("<br>", std::nullopt);
    row("版本号", version);
    row("作者", kAuthor);
    row("版权信息", kLicence);
    row("<br>", std::nullopt);
    row("<b>使用要求</b>", std::nullopt);
    row("<br>", std::nullopt);
    row("适用机型", "本软件目前只适用于SIEMENS手机。", true);
    row("操作系统", "Linux 桌面系统。", true);
    row("浏览器", "当前版本的 Chromium、Firefox 等浏览器。", true);
    row("连接方式", "数据线（串口或 USB 转串口）或红外线", true);
    row("<br>", std::nullopt);
    row("<b>软件功能</b>", std::nullopt);
    row("<br>", std::nullopt);
    for (const HelpFeature& feature : model.features) {
      const std::string text = feature.address.empty()
                                   ? "<font color=\"#103E97\">" + std::string(feature.text) + "</font>"
                                   : "<a href=\"" + feature.address + "\">" + std::string(feature.text) + "</a>";
      row(feature.name, text, true);
    }
  }
  html += "</table>\n";
  return PageFrameHtml(frame);
}

}  // namespace phonaria
