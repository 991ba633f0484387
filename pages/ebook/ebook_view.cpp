/*
 * Builds the page's markup from top to bottom out of one state value. The phone folder's column
 * comes first, then the link bar, then the body, which is the help text, a "no content" note or
 * the book. Plain text such as folder and file names is escaped here, while the book arrives as
 * finished markup.
 */
#include "pages/ebook/ebook_view.h"

#include "app/kit/page_html.h"
#include "app/kit/pictures.h"
#include "app/util/url.h"

namespace phonaria {

namespace {
constexpr std::size_t kListedBooks = 10;
}  // namespace

std::string EbookPageHtml(const EbookPageState& state) {
  const std::string folder = HtmlEscape(state.folder);
  const std::string bullet = PictureTag(Picture::Bullet);
  std::string html = PagePieceHtml(PageBegin);
  html += "<b><a href=\"/ebook/mobile\">\\" + folder + "</a></b><br><br>共有" +
          std::to_string(state.phone_books.size()) + "个电子书文件<br>";
  // Twelve books give ten names and a "..." line, with the count above still saying 12; exactly
  // ten give no "...".
  for (std::size_t i = 0; i < state.phone_books.size() && i < kListedBooks; ++i)
    html += "&nbsp;&nbsp;" + HtmlEscape(state.phone_books[i]) + "<br>";
  if (state.phone_books.size() > kListedBooks) html += "&nbsp;&nbsp;...<br>";
  // Starts from the raw folder name, because an address needs its own escaping and not the HTML
  // form used for text.
  html += "<hr><a href=\"/explorer/create=" + EscapeAddressPart("\\" + state.folder) + "\">文件管理</a>";
  html += "&nbsp;<a href=\"/ebook/add=\">添加</a>";
  html += PagePieceHtml(PageColumn);
  html += TitleBarHtml("电子书");
  if (!state.help) {
    html += LinkItemHtml("手机", "/ebook/mobile", false);
    html += LinkItemHtml(std::nullopt, std::nullopt, false);
    html += LinkItemHtml("阅读", "/ebook/open=", false);
    html += LinkItemHtml("制作", "/ebook/make", false);
    html += LinkItemHtml(std::nullopt, std::nullopt, false);
  }
  // Stays in the bar in both states, since it is the way back out of the help.
  html += LinkItemHtml(state.help ? "关闭帮助" : "操作说明", state.help ? "/ebook/help=0" : "/ebook/help=1", false);
  if (!state.help) {
    html += LinkItemHtml(std::nullopt, std::nullopt, false);
    html += LinkItemHtml("设置" + bullet, "/ebook/setting", false);
  }
  html += EndLinkBarHtml();
  if (state.help) {
    html += "<b>功能：</b><br><br>";
    html += bullet + "制作、阅读，上传电子书。<br>";
    html += "<b>操作要点：</b><br><br>";
    html += bullet + "制作时选择源文本文件，就会在同一目录中创建电子书文件.wmlc，文件的数目随源文本文件的大小而变化。<br>";
    html += bullet + "为保证阅读效果，文本文件中应该只在每个段落结束时才加回车换行符。<br>";
    html += bullet + "下载电子书到手机，按左侧的‘添加’按钮即可。可以选择一个或多个文件，文件保存在手机的‘" + folder +
            "’目录中。<br>";
    html += bullet + "用手机的浏览器打开电子书目录中的电子书文件，即可进行阅览。<br>";
  } else if (state.book_html.empty()) {
    html += "<font color=\"#808080\">无内容</font>";
  } else {
    // Inserted unescaped: escaping would show its tags as text.
    html += state.book_html;
  }
  html += PagePieceHtml(PageEnd);
  return html;
}

}  // namespace phonaria
