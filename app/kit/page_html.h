// The page kit's HTML pieces as text: every page shares one head with its style
// sheet, a narrow left column with the phone picture, and a main column that
// opens with a title-and-link bar. page_frame.h puts them together into a page's document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/kit/page_script.h"
#include "app/kit/pictures.h"
#include "app/util/html_escape.h"

namespace phonaria {

// The pieces of the frame.
enum PagePiece : int { PageBegin = 0, PageText = 2, PageEnd = 3, PageColumn = 4 };

// The page head (meta charset gb2312, theme meta, the style sheet) through the
// opening body tag.
std::string_view PageHeadHtml();

// The text of a piece (the head included for PageBegin); empty for
// an unknown kind. `text` only matters for PageText.
std::string PagePieceHtml(int kind, std::optional<std::string_view> text = std::nullopt);

// "<table ...><tr><td nowrap width=\"100\"><b>" title "</b>&nbsp;</td><td nowrap>".
std::string TitleBarHtml(std::string_view title);

// One entry of the link bar: the separator (no text), the current entry, a link
// (absolute http:// addresses open in a new window) or the bare text.
std::string LinkItemHtml(std::optional<std::string_view> text, std::optional<std::string_view> address,
                         bool current);

// "</td></tr></table><hr>\n".
std::string_view EndLinkBarHtml();

// One sortable header cell. column -1 is not sortable; flags bit 0 = the caption
// is itself a picture, so no order arrow is added.
std::string SortHeaderHtml(std::string_view page_key, int width, int column, std::string_view caption,
                           int flags, int sort_column, int sort_ascending);

// "<tr><td width=\"100\">label</td><td>value</td></tr>\n" (empty cell without value).
std::string InfoRowHtml(std::string_view label, std::optional<std::string_view> value);

// The script that restores the scroll position once the page is built.
std::string ScrollRestoreHtml(int scroll_top);

// Opening of a data row counted from 0: "<tr>\n" / "<tr class=oddrow>\n", or
// "<tr class=diffrow>\n" when the phone and local copies differ.
std::string_view DataRowHtml(int row, bool differs = false);

// The grey notice of an empty list: "没有" + what is missing.
std::string EmptyListHtml(std::string_view missing);


}  // namespace phonaria
