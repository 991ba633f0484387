/*
 * Builds lists with ListTable and checks the HTML they finish as: a style sheet, then the rows cut
 * into parts of a hundred, each a table of its own in a div that states its reckoned height. A
 * table is given its column widths and line height, then its header cells, then its rows in order,
 * and Finish or FinishInto closes it. The other tests cover linked columns, column widths fitted
 * to text, and the pictures used in rows.
 */
#include "app/kit/list_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace phonaria {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A list of `rows` rows, row 220 of three lines.
std::string List(int rows, std::vector<int> widths = {20, 0, 80}) {
  // A width of 0 declares a column without a fixed width, written as a bare <col>.
  ListTable table(std::move(widths), 17);
  // The header row is already open at this point, so the caller adds only its cells and the
  // closing tag. Row below likewise returns the text just after its opening tag.
  table.html() += "<th>甲</th><th>乙</th><th>丙</th></tr>\n";
  for (int i = 0; i < rows; ++i) {
    table.Row(i == 5, i == 220 ? 3 : 1) += "<td>" + std::to_string(i) + "</td><td></td><td></td></tr>\n";
  }
  return table.Finish();
}

TEST(ListTable, RowsGoInPartsWithTheSameColumnsAndTheirReckonedHeights) {
  const std::string html = List(250);
  // Each part is a separate table, so the columns must be repeated in each or they would not line
  // up from part to part.
  const std::string columns = "<colgroup><col width=\"20\"><col><col width=\"80\"></colgroup>\n";
  const std::string table =
      "<table border=\"0\" width=\"100%\" cellspacing=\"1\" cellpadding=\"0\" CLASS=\"BodyText list\">" + columns;
  EXPECT_EQ(Count(html, "<div class=listpart"), 3u);
  EXPECT_EQ(Count(html, table), 3u);
  EXPECT_EQ(Count(html, "</table></div>\n"), 3u);
  // Three header cells in all: the header stands in the first part only.
  EXPECT_EQ(Count(html, "<th>"), 3u);
  // The header and 100 rows, 100 rows, 50 rows of which one has two lines more; 1 pixel of
  // spacing below each row and above the first.
  const std::size_t first = html.find("<div class=listpart style=\"contain-intrinsic-height:auto 1819px\">" + table + "<tr><th>");
  // 100 rows of 17 + 1 pixels and 1 above the first make 1801; the first part's header adds
  // another 18.
  const std::size_t second = html.find("<div class=listpart style=\"contain-intrinsic-height:auto 1801px\">" + table + "<tr>\n<td>100<");
  // 50 rows of 18 and 1 make 901. Row 220 has two further lines, which add 16 each and not 17,
  // giving 933.
  const std::size_t third = html.find("<div class=listpart style=\"contain-intrinsic-height:auto 933px\">" + table + "<tr>\n<td>200<");
  ASSERT_NE(first, std::string::npos) << html.substr(0, 2000);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // Stripes and the differing row go on across the parts; the style sheet comes first.
  EXPECT_NE(html.find("<tr class=oddrow>\n<td>101<"), std::string::npos);
  // Row 5 would be striped as an odd row, but the class for a differing row takes its place.
  EXPECT_NE(html.find("<tr class=diffrow>\n<td>5<"), std::string::npos);
  EXPECT_NE(html.find("<tr class=oddrow>\n<td>249</td><td></td><td></td></tr>\n</table></div>\n"), std::string::npos);
  EXPECT_EQ(html.find("<style type=\"text/css\">\n"), 0u);
  EXPECT_LT(html.find("div.listpart { content-visibility: auto }"), first);
}

// Two linked columns; rows at positions 7 and 0 around a row without one.
ListTable LinkedList() {
  // Commands belong to columns by order; the third column has none and gets no data-c.
  ListTable table({20, 0, 80}, 17, {"/p/mark=", "/p/id="});
  table.html() += "<th>甲</th><th>乙</th><th>丙</th></tr>\n";
  table.Row(false, 1, 7) += std::string(ListMarkCellHtml(true)) + ListLinkCellHtml("a&amp;b", true) + "<td></td></tr>\n";
  table.Row(true) += "<td></td><td>[无效]</td><td></td></tr>\n";
  table.Row(false, 1, 0) += std::string(ListMarkCellHtml(false)) + ListLinkCellHtml("c") + "<td></td></tr>\n";
  return table;
}

// Position 0 is a real position and must still be written as data-p=0, while a row given none has
// no such attribute. The cell text a&amp;b comes out unchanged, so the caller does the escaping.
TEST(ListTable, LinkedColumnsNameTheirCommandAndRowsWithAPositionGiveIt) {
  const std::string html = LinkedList().Finish();
  EXPECT_NE(html.find("<colgroup><col width=\"20\" data-c=\"/p/mark=\"><col data-c=\"/p/id=\"><col width=\"80\"></colgroup>"),
            std::string::npos) << html;
  EXPECT_NE(html.find("<tr data-p=7>\n<td class=m1></td><td class=lk nowrap tabindex=0>a&amp;b</td><td></td></tr>\n"
                      "<tr class=diffrow>\n<td></td><td>[无效]</td><td></td></tr>\n"
                      "<tr data-p=0>\n<td class=m0></td><td class=lk tabindex=0>c</td><td></td></tr>\n"),
            std::string::npos) << html;
  // Appended to a document, the same table.
  std::string document = "<p>";
  LinkedList().FinishInto(document);
  EXPECT_EQ(document, "<p>" + html);
}

// 100 rows fill a part exactly and must not open an empty second one. An empty list still has its
// part and header, the one extra row in the count.
TEST(ListTable, AShortListIsOnePart) {
  for (int rows : {0, 1, 100}) {
    const std::string html = List(rows);
    EXPECT_EQ(Count(html, "<div class=listpart"), 1u) << rows;
    EXPECT_EQ(Count(html, "<tr"), static_cast<std::size_t>(rows) + 1) << rows;
  }
}

TEST(ListTable, TextWidensADeclaredColumnAndSplitsTheRest) {
  struct Case {
    std::size_t column;
    int pixels;
    std::string columns;
  } cases[] = {
      {0, 10, "<col width=\"20\"><col><col width=\"80\">"},
      {0, 31, "<col width=\"31\"><col><col width=\"80\">"},
      {1, 500, "<col width=\"20\"><col><col width=\"80\">"},
      {2, 91, "<col width=\"20\"><col><col width=\"91\">"},
      {7, 91, "<col width=\"20\"><col><col width=\"80\">"},
  };
  for (const Case& c : cases) {
    ListTable table({20, 0, 80}, 17);
    table.Fit(c.column, c.pixels);
    // A later, narrower text must not shrink the column again. Nor does a text below the declared
    // width: 10 leaves the first column at 20. A lone column without a width ignores its text, and
    // column 7, which does not exist, is ignored too.
    table.Fit(c.column, 1);
    EXPECT_NE(table.Finish().find("<colgroup>" + c.columns + "</colgroup>"), std::string::npos) << c.column;
  }
  // Two shares: in proportion to their widest lines, none below 1%; without text, even.
  struct Shares {
    int first, second;
    std::string columns;
  } shares[] = {
      {150, 50, "<col width=\"20\"><col width=\"75%\"><col width=\"25%\">"},
      {1000, 1, "<col width=\"20\"><col width=\"100%\"><col width=\"1%\">"},
      {0, 0, "<col width=\"20\"><col><col>"},
  };
  // 150 and 50 share out as 75% and 25%. With 1000 and 1 the shares round to 100% and 0%, and the
  // second is raised to 1%, so the sum may pass 100. The halved third call checks that the widest
  // line counts, not the last.
  for (const Shares& c : shares) {
    ListTable table({20, 0, 0}, 17);
    table.Fit(1, c.first);
    table.Fit(2, c.second);
    table.Fit(1, c.first / 2);
    EXPECT_NE(table.Finish().find("<colgroup>" + c.columns + "</colgroup>"), std::string::npos) << c.first;
  }
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextWidth("ab"), 13);
  // Width goes by character, not by byte: two wide characters of 12 pixels each, against 6.5 for a
  // Latin letter.
  EXPECT_EQ(TextWidth("姓名"), 24);
  EXPECT_EQ(TextWidth("Zhang 张三"), 63);  // 6 x 6.5 + 2 x 12
}

TEST(ListTable, RowPicturesAreShippedAndStyled) {
  const char* source = std::getenv("PHONARIA_SOURCE_DIR");
  // An unset or empty variable falls back to the directory fixed at build time.
  if (!source || !*source) source = PHONARIA_TEST_SOURCE_DIR;
  const std::string html = List(1);
  // Each listed picture needs both a style rule in the finished list and its file under res;
  // without either its span would show nothing.
  for (Picture picture : kListPictures) {
    const std::string name(PictureName(picture)), file(PictureFile(picture));
    EXPECT_EQ(ListPictureHtml(picture), "<span class=pic-" + name + "></span>");
    EXPECT_NE(html.find(".pic-" + name + " { background-image: url(/res/" + file + ") }"), std::string::npos) << name;
    EXPECT_TRUE(std::filesystem::exists(std::string(source) + "/res/" + file)) << file;
  }
  EXPECT_EQ(ListPictureHtml(Picture::BoxChecked), "<span class=pic-box-checked></span>");
}

}  // namespace
}  // namespace phonaria
