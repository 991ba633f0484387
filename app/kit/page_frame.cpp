#include "app/kit/page_frame.h"

#include "app/kit/page_html.h"

namespace phonaria {

std::string PageFrameHtml(const PageFrame& frame) {
  std::string html = PagePieceHtml(PageBegin);
  // One allocation for the parts; the content (a long list) is most of it.
  html.reserve(html.size() + frame.scripts.size() + frame.side.size() + frame.links.size() + frame.content.size() +
               1024);
  html += frame.scripts;
  html += frame.side;
  if (!frame.title) {
    html += "</body></html>";
    return html;
  }
  html += PagePieceHtml(PageColumn);
  html += TitleBarHtml(*frame.title);
  html += frame.links;
  html += EndLinkBarHtml();
  html += frame.content;
  if (frame.scroll_top != 0) html += ScrollRestoreHtml(frame.scroll_top);
  html += PagePieceHtml(PageEnd);
  return html;
}

}  // namespace phonaria
