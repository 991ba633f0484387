// The table of a long list (thousands of contacts, messages or appointments), written so
// that the browser shows it at once: the rows go in parts of kListPartRows, each part a
// table of its own in a box the browser neither lays out nor paints while it is off
// screen, and every part has the same fixed column widths, so the parts line up without
// the browser measuring every cell. The first part also holds the header row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "app/kit/pictures.h"

namespace phonaria {

inline constexpr int kListPartRows = 100;

// The pixels a line of `text` (UTF-8) takes in the pages' 9pt font, as an estimate on the
// wide side: a column whose cells do not wrap is made at least this wide.
int TextWidth(std::string_view text);

// A picture of a list row as an empty element drawn by the table's style sheet: one shared
// picture instead of one <img> per cell. Only the row pictures the style sheet names
// (kListPictures) are drawn.
inline constexpr Picture kListPictures[] = {Picture::BoxChecked, Picture::BoxUnchecked, Picture::EnvelopeOpen,
                                            Picture::EnvelopeClosed, Picture::EnvelopeOpenOdd};
std::string ListPictureHtml(Picture picture);

// Cells of a linked column (see ListTable): a check mark drawn by the style sheet (bitmap 180
// ticked, 181 not), and a text that shows as a link.
std::string_view ListMarkCellHtml(bool set);
std::string ListLinkCellHtml(std::string_view html, bool nowrap = false);

class ListTable {
 public:
  // `widths` in pixels per column, 0 for an even share of what is left; `row_height` the
  // pixels of a one-line row, from which the height of a part off screen is reckoned.
  // `links` per column (from the first; none or "" for a plain column): a command up to the
  // position, "/<page>/<command>=". A cell of such a column in a row with a position stands
  // for the link "/<page>/<command>=<position>": the shell follows it on a click or Enter and
  // names it on hover (web/shell/view-links.js), one handler for the whole list instead of a
  // link element per cell, which the browser builds and styles at many times the cost.
  // The header row is open: its cells go to html(), then "</tr>\n".
  ListTable(std::vector<int> widths, int row_height, std::vector<std::string> links = {});

  // Where the header cells and each row's cells (and its "</tr>\n") are written.
  std::string& html() { return part_; }

  // Opens the next data row (DataRowHtml; striped by its number in the list) of `lines`
  // lines, in a new part every kListPartRows rows. A row with a `position` has its linked
  // columns' cells linked to that position; one without has no links.
  std::string& Row(bool differs = false, int lines = 1, std::optional<std::size_t> position = std::nullopt);

  // Column `column` (from 0) holds a line `pixels` wide. A column of declared width grows
  // to it (its cells do not wrap); the columns sharing the rest get shares in proportion to
  // their widest lines, as the browser's own table layout gives them.
  void Fit(std::size_t column, int pixels);

  // The whole table, its style sheet first; or appended to `html`, which then has room for
  // `tail` bytes more (a document of thousands of rows is then made in one buffer).
  std::string Finish();
  void FinishInto(std::string& html, std::size_t tail = 256);

 private:
  void EndPart();

  std::vector<int> widths_;
  std::vector<std::string> links_;
  std::vector<int> widest_;  // per column: the widest line seen
  int row_height_;
  int rows_ = 0;
  int part_lines_ = 0;   // rows of the open part, the header counted
  int extra_lines_ = 0;  // lines of its rows past their first
  std::string part_;
  std::vector<std::pair<std::string, int>> parts_;  // each part's rows and its reckoned height
};

}  // namespace phonaria
