/*
 * Writes the HTML fragments that page views join into one document. Several leave elements open
 * for a later one to close: PageBegin opens a table and its left cell, PageColumn moves on to the
 * main cell, and PageEnd closes both table and document; TitleBarHtml likewise needs
 * EndLinkBarHtml after the links. Joined in another order, the tables no longer nest. Texts,
 * captions and addresses go in unescaped, so callers hand over finished HTML.
 */
#include "app/kit/page_html.h"

#include "app/kit/page_script.h"
#include "app/kit/pictures.h"
#include "formats/ascii_case.h"

#include <cctype>

namespace phonaria {

namespace {

// Ends inside the open body. The classes oddrow and diffrow are the ones DataRowHtml writes, so a
// rename has to be made in both places.
constexpr std::string_view kHead =
    "<html>\n<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"
    "<meta name=\"MSThemeCompatible\" content=\"Yes\">\n"
    "<style type=\"text/css\">\n"
    // The Linux CJK families follow the page's own, so Chinese text never falls to boxes.
    ".BodyText { COLOR: black; FONT-FAMILY: 宋体, MS Song, \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", "
    "\"WenQuanYi Zen Hei\", \"Source Han Sans SC\", \"Droid Sans Fallback\"; FONT-SIZE: 9pt }\n"
    "th { font-weight: normal; background-color: #A2C0FF; text-align: left }\n"
    ".oddrow { background-color: #EFEFEF }\n"
    ".diffrow { background-color: #C1FFFF }\n"
    "A:link, A:visited, A:active { text-decoration: none; color: #103E97 }\n"
    "A:hover { text-decoration: underline; color: #1884DA }\n"
    "</style>\n</head>\n"
    "<body bgcolor=\"WHITE\" class=\"BodyText\">\n";

constexpr std::string_view kTableOpen =
    "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" CLASS=\"BodyText\">\n";

}  // namespace

std::string_view PageHeadHtml() { return kHead; }

// Only PageText looks at `text`; without one, and for an unknown kind, the result is empty.
std::string PagePieceHtml(int kind, std::optional<std::string_view> text) {
  switch (kind) {
    case PageBegin: {
      std::string html(kHead);
      html += kTableOpen;
      html += "<tr>\n<td width=\"110\" valign=\"top\">\n";
      html += PictureTag(Picture::Phone, "width=110");
      html += "\n";
      return html;
    }
    case PageText:
      return text ? std::string(*text) : std::string();
    case PageEnd:
      return "</td></tr></table></body></html>";
    case PageColumn:
      return "</td>\n<td valign=\"top\">\n";
    default:
      return {};
  }
}

std::string TitleBarHtml(std::string_view title) {
  std::string html(kTableOpen);
  html += "<tr><td nowrap width=\"100\"><b>";
  html += title;
  html += "</b>&nbsp;</td><td nowrap>";
  return html;
}

// No text gives the separator, whatever else is passed. `current` outranks the address, so the
// entry of the current page is not a link.
std::string LinkItemHtml(std::optional<std::string_view> text, std::optional<std::string_view> address,
                         bool current) {
  if (!text) return "|&nbsp;";
  std::string html;
  if (current) {
    html = "<font color=\"#1884DA\"><b>";
    html += *text;
    html += "</b></font>\n";
  } else if (address) {
    html = "<a href=\"";
    html += *address;
    html += "\"";
    if (StartsWithNoCase(*address, "http://")) html += " target=_blank";
    html += ">";
    html += *text;
    html += "</a>\n";
  } else {
    html = std::string(*text);
  }
  return html;
}

std::string_view EndLinkBarHtml() { return "</td></tr></table><hr>\n"; }

// Another column links to "sort=", the sorted one to "sortorder=" with the direction flipped. With
// sort_column 2 and sort_ascending 1, column 2 shows SortUp and links to sortorder=0, while column
// 3 links to sort=3. Bit 0 of `flags` leaves out the arrow.
std::string SortHeaderHtml(std::string_view page_key, int width, int column, std::string_view caption,
                           int flags, int sort_column, int sort_ascending) {
  std::string html = "<th";
  if (width != 0) {
    html += " width = \"" + std::to_string(width) + "\" nowrap>";
  } else {
    html += ">";
  }
  // Tested first, so that a plain column stays without a link even when sort_column is -1 too.
  if (column == -1) {
    html += caption;
  } else if (column != sort_column) {
    html += "<a href=\"/";
    html += page_key;
    html += "/sort=" + std::to_string(column) + "\">";
    html += caption;
    html += "</a>";
  } else {
    html += "<a href=\"/";
    html += page_key;
    html += "/sortorder=" + std::to_string(sort_ascending == 0 ? 1 : 0) + "\">";
    html += caption;
    if ((flags & 1) == 0) html += PictureTag(sort_ascending != 0 ? Picture::SortUp : Picture::SortDown);
    html += "</a>";
  }
  html += "</th>\n";
  return html;
}

std::string InfoRowHtml(std::string_view label, std::optional<std::string_view> value) {
  std::string html = "<tr><td width=\"100\">";
  html += label;
  html += "</td><td>";
  if (value) html += *value;
  html += "</td></tr>\n";
  return html;
}

// The inline script runs while the document is still being parsed, so the scrolling itself is put
// off to a timer.
std::string ScrollRestoreHtml(int scroll_top) {
  // The timer is given the function, not its name as text: the view's policy runs no
  // script made from a string.
  return ScriptTag("language=javaScript") + "\nfunction ontime()\n{\ntry {\ndocument.body.scrollTop = " +
         std::to_string(scroll_top) + "} catch (exception) {}\n}\nvar timer=setTimeout(ontime, 1)\n</script>\n";
}

// `differs` outranks the striping; otherwise rows 0 and 2 are plain and row 1 is odd.
// ListTable::Row inserts its attribute before the first ">", so the result must begin with the
// row's own tag.
std::string_view DataRowHtml(int row, bool differs) {
  if (differs) return "<tr class=diffrow>\n";
  return row % 2 == 0 ? "<tr>\n" : "<tr class=oddrow>\n";
}

std::string EmptyListHtml(std::string_view missing) {
  std::string html = "<font color=\"#808080\">没有";
  html += missing;
  html += "</font>";
  return html;
}


}  // namespace phonaria
