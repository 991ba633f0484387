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
    ".bm180, .bm181, .bm238, .bm239, .bm414 { display: inline-block; width: 16px; height: 16px }\n"
    ".bm180, .bm181 { width: 13px; height: 13px }\n"
    ".bm180 { background-image: url(/res/bitmap/180.png) }\n"
    ".bm181 { background-image: url(/res/bitmap/181.png) }\n"
    ".bm238 { background-image: url(/res/bitmap/238.png) }\n"
    ".bm239 { background-image: url(/res/bitmap/239.png) }\n"
    ".bm414 { background-image: url(/res/bitmap/414.png) }\n"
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

std::string ListPictureHtml(int bitmap) { return "<span class=bm" + std::to_string(bitmap) + "></span>"; }

ListTable::ListTable(std::vector<int> widths, int row_height)
    : widths_(std::move(widths)), widest_(widths_.size(), 0), row_height_(row_height) {
  part_ = "<tr>";
  part_lines_ = 1;  // the header row
}

std::string& ListTable::Row(bool differs, int lines) {
  if (rows_ > 0 && rows_ % kListPartRows == 0) EndPart();
  part_ += DataRowHtml(rows_++, differs);
  part_lines_ += 1;
  extra_lines_ += std::max(0, lines - 1);
  return part_;
}

void ListTable::Fit(std::size_t column, int pixels) {
  if (column < widest_.size()) widest_[column] = std::max(widest_[column], pixels);
}

void ListTable::EndPart() {
  parts_.emplace_back(std::move(part_), part_lines_ * (row_height_ + 1) + extra_lines_ * kLinePixels + 1);
  part_.clear();
  part_lines_ = 0;
  extra_lines_ = 0;
}

std::string ListTable::Finish() {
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
    if (widths_[i] != 0) {
      columns += "<col width=\"" + std::to_string(std::max(widths_[i], widest_[i])) + "\">";
    } else if (sharing > 1 && shared > 0) {
      columns += "<col width=\"" + std::to_string(std::max(1, (widest_[i] * 100 + shared / 2) / shared)) + "%\">";
    } else {
      columns += "<col>";
    }
  }
  columns += "</colgroup>\n";
  std::size_t size = 0;
  for (const auto& [rows, height] : parts_) size += rows.size() + columns.size() + 160;
  std::string html(kListStyle);
  html.reserve(size + kListStyle.size());
  for (const auto& [rows, height] : parts_) {
    html += "<div class=listpart style=\"contain-intrinsic-height:auto " + std::to_string(height) + "px\">";
    html += kListTableOpen;
    html += columns;
    html += rows;
    html += "</table></div>\n";
  }
  parts_.clear();
  return html;
}

}  // namespace phonaria
