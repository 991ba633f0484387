// The page kit: helpers every page uses to write its document through its
// PageModule. A full page is written in this order: WritePage(PageBegin),
// optional scripts, WritePage(PageColumn), WriteTitleBar + WriteLinkItem... +
// EndLinkBar, the content, optional trailing scripts, WritePage(PageEnd).
// Each render rewrites the whole document. Outside text must go through
// HtmlEscape before it is written.
#pragma once

#include <optional>
#include <string_view>

#include "app/kit/page_html.h"
#include "app/kit/resources.h"
#include "app/page_module.h"
#include "app/shell_state.h"

namespace phonaria {

// One piece of the page; PageBegin starts a new document, PageEnd finishes it.
// Unknown kinds write nothing.
inline void WritePage(PageModule& page, std::optional<std::string_view> text, int kind) {
  if (kind == PageBegin) page.BeginDocument();
  std::string html = PagePieceHtml(kind, text);
  if (!html.empty()) page.Write(html);
  if (kind == PageEnd) page.EndDocument();
}

// The content of an HTML resource as page text; nothing when it is missing.
inline void WriteHtmlResource(PageModule& page, std::string_view name) {
  if (auto html = ReadHtmlResource(name)) page.Write(*html);
}

inline void WriteTitleBar(PageModule& page, std::string_view title) { page.Write(TitleBarHtml(title)); }

inline void WriteLinkItem(PageModule& page, std::optional<std::string_view> text,
                          std::optional<std::string_view> address = std::nullopt, bool current = false) {
  page.Write(LinkItemHtml(text, address, current));
}

inline void EndLinkBar(PageModule& page) { page.Write(EndLinkBarHtml()); }

inline void WriteSortHeader(PageModule& page, std::string_view page_key, int width, int column,
                            std::string_view caption, int flags = 0) {
  page.Write(SortHeaderHtml(page_key, width, column, caption, flags, page.sort_column(), page.sort_ascending() ? 1 : 0));
}

inline void WriteInfoRow(PageModule& page, std::string_view label,
                         std::optional<std::string_view> value = std::nullopt) {
  page.Write(InfoRowHtml(label, value));
}

// After the content of a page that keeps its scroll position (it set
// SavedScrollTop to -1 before rendering).
inline void WriteScrollRestore(PageModule& page) {
  if (SavedScrollTop != 0) page.Write(ScrollRestoreHtml(SavedScrollTop));
}

}  // namespace phonaria
