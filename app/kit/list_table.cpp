#include "app/kit/list_table.h"

#include <algorithm>

#include "app/kit/page_html.h"

namespace phonaria {

namespace {

// 9pt text: about 6.5 pixels for an ASCII character, 12 for a wide one.
constexpr int kHalfPixelsAscii = 13;
constexpr int kHalfPixelsWide = 24;
// Pixels of each further line of a row.
constexpr int kLinePixels = 16;

// Before the parts: fixed columns, parts off screen skipped, the row pictures drawn from
// one shared image each.
constexpr std::string_view kListStyle =
    "<style type=\"text/css\">\n"
    "table.list { table-layout: fixed }\n"
    "table.list td { overflow: hidden; text-overflow: ellipsis }\n"
    "div.listpart { content-visibility: auto }\n"
    "div.listpart + div.listpart { margin-top: -1px }\n"
    ".pic-box-checked, .pic-box-unchecked, .pic-envelope-open, .pic-envelope-closed, .pic-envelope-open-odd"
    " { display: inline-block; width: 16px; height: 16px }\n"
    ".pic-box-checked, .pic-box-unchecked { width: 13px; height: 13px }\n"
    ".pic-box-checked { background-image: url(/res/bitmap/box-checked.png) }\n"
    ".pic-box-unchecked { background-image: url(/res/bitmap/box-unchecked.png) }\n"
    ".pic-envelope-open { background-image: url(/res/bitmap/envelope-open.png) }\n"
    ".pic-envelope-closed { background-image: url(/res/bitmap/envelope-closed.png) }\n"
    ".pic-envelope-open-odd { background-image: url(/res/bitmap/envelope-open-odd.png) }\n"
    "td.lk, td.m0, td.m1 { cursor: pointer }\n"
    "td.lk { color: #103E97 }\n"
    "td.lk:hover { text-decoration: underline; color: #1884DA }\n"
    "td.m0, td.m1 { background: no-repeat 0 50% }\n"
    "td.m1 { background-image: url(/res/bitmap/box-checked.png) }\n"
    "td.m0 { background-image: url(/res/bitmap/box-unchecked.png) }\n"
    "</style>\n";

constexpr std::string_view kListTableOpen =
    "<table border=\"0\" width=\"100%\" cellspacing=\"1\" cellpadding=\"0\" CLASS=\"BodyText list\">";

}  // namespace

int TextWidth(std::string_view text) {
  int half_pixels = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) half_pixels += kHalfPixelsAscii;
    else if ((byte & 0xC0) != 0x80) half_pixels += kHalfPixelsWide;  // the lead byte of a wide character
  }
  return (half_pixels + 1) / 2;
}

std::string ListPictureHtml(Picture picture) { return "<span class=pic-" + std::string(PictureName(picture)) + "></span>"; }

std::string_view ListMarkCellHtml(bool set) { return set ? "<td class=m1></td>" : "<td class=m0></td>"; }

// A linked text is focusable, so that the keyboard reaches each row as it reached the row's
// links; the check marks are not: a focus stop on every cell of thousands of rows costs
// the browser about a fifth more to build the list.
std::string ListLinkCellHtml(std::string_view html, bool nowrap) {
  std::string cell(nowrap ? "<td class=lk nowrap tabindex=0>" : "<td class=lk tabindex=0>");
  cell += html;
  cell += "</td>";
  return cell;
}

ListTable::ListTable(std::vector<int> widths, int row_height, std::vector<std::string> links)
    : widths_(std::move(widths)), links_(std::move(links)), widest_(widths_.size(), 0), row_height_(row_height) {
  links_.resize(widths_.size());
  part_ = "<tr>";
  part_lines_ = 1;  // the header row
}

std::string& ListTable::Row(bool differs, int lines, std::optional<std::size_t> position) {
  if (rows_ > 0 && rows_ % kListPartRows == 0) EndPart();
  const std::string_view open = DataRowHtml(rows_++, differs);
  if (position) {
    const std::size_t end = open.find('>');
    part_ += open.substr(0, end);
    part_ += " data-p=" + std::to_string(*position);
    part_ += open.substr(end);
  } else {
    part_ += open;
  }
  part_lines_ += 1;
  extra_lines_ += std::max(0, lines - 1);
  return part_;
}

void ListTable::Fit(std::size_t column, int pixels) {
  if (column < widest_.size()) widest_[column] = std::max(widest_[column], pixels);
}

void ListTable::EndPart() {
  const std::size_t size = part_.size();
  parts_.emplace_back(std::move(part_), part_lines_ * (row_height_ + 1) + extra_lines_ * kLinePixels + 1);
  part_.clear();
  part_.reserve(size + size / 8);  // the next part is about as long
  part_lines_ = 0;
  extra_lines_ = 0;
}

std::string ListTable::Finish() {
  std::string html;
  FinishInto(html, 0);
  return html;
}

void ListTable::FinishInto(std::string& html, std::size_t tail) {
  EndPart();
  // The shares of the rest in percent: the browser scales them to what the declared
  // columns leave. One share, or none with any text, is all of the rest.
  int shared = 0, sharing = 0;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (widths_[i] != 0) continue;
    shared += widest_[i];
    ++sharing;
  }
  std::string columns = "<colgroup>";
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    columns += "<col";
    if (widths_[i] != 0) {
      columns += " width=\"" + std::to_string(std::max(widths_[i], widest_[i])) + "\"";
    } else if (sharing > 1 && shared > 0) {
      columns += " width=\"" + std::to_string(std::max(1, (widest_[i] * 100 + shared / 2) / shared)) + "%\"";
    }
    if (!links_[i].empty()) columns += " data-c=\"" + HtmlEscape(links_[i]) + "\"";
    columns += ">";
  }
  columns += "</colgroup>\n";
  std::size_t size = html.size() + kListStyle.size() + tail;
  for (const auto& [rows, height] : parts_) size += rows.size() + columns.size() + kListTableOpen.size() + 100;
  html.reserve(size);
  html += kListStyle;
  for (const auto& [rows, height] : parts_) {
    html += "<div class=listpart style=\"contain-intrinsic-height:auto " + std::to_string(height) + "px\">";
    html += kListTableOpen;
    html += columns;
    html += rows;
    html += "</table></div>\n";
  }
  parts_.clear();
}

}  // namespace phonaria
