/*
 * Checks the HTML of the explorer's side page and which commands the page answers to.
 * ExplorerPageHtml builds the page from a path, its entries, the phone's memory figures and a flag
 * that lets an empty folder be reported as such, so most checks look for exact pieces of its
 * output. The command checks use an ExplorerPage that is asked for labels but carries nothing out.
 */
#include <gtest/gtest.h>

#include "pages/explorer/explorer_page.h"
#include "pages/explorer/explorer_view.h"
#include "tests/explorer/entry_builder.h"

namespace phonaria {
namespace {

bool Has(const std::string& html, const std::string& piece) { return html.find(piece) != std::string::npos; }

TEST(ExplorerPageHtml, MemoryBlockOnlyWithBothValues) {
  // -1 stands for a value not known. Used space is the total less the free space, so one missing
  // value hides the whole block. In the first case 1048576 - 524288 = 524288 bytes, shown as 512
  // KB.
  struct Case {
    long long total, free;
    bool shown;
  } cases[] = {{1048576, 524288, true}, {-1, 524288, false}, {1048576, -1, false}, {-1, -1, false}};
  for (const Case& c : cases) {
    const PhoneMemory memory{c.total, c.free};
    std::string html = ExplorerPageHtml("\\", {}, memory, true);
    EXPECT_EQ(Has(html, "驱动器信息"), c.shown);
    if (c.shown) {
      EXPECT_TRUE(Has(html, "<br>驱动器信息<br>&nbsp;容量: 1,024 KB<br>&nbsp;已用: 512 KB<br>&nbsp;可用: 512 KB"));
    }
    EXPECT_TRUE(Has(html, "没有文件<br>"));
    EXPECT_FALSE(Has(ExplorerPageHtml("\\", {}, memory, false), "没有文件"));
  }
}

TEST(ExplorerPageHtml, TreeSubfoldersAndSummary) {
  const FolderEntryList entries = {Entry("x<script>", 1), Entry("a.txt", 0, 1000), Entry("b", 0, 24)};
  // Each level below the root is indented by one more space: Misc by one, <b> by two, its
  // subfolder by three. Just the current folder has the open icon. Names are percent-encoded in
  // the links and HTML-escaped in the text.
  std::string html = ExplorerPageHtml("\\Misc\\<b>", entries, {}, true);
  EXPECT_TRUE(Has(html, "<b>文件夹</b>&nbsp;<a href=\"/explorer/refresh\">刷新</a>&nbsp<a href=\"/explorer/format\">格式化</a><br><hr>"));
  EXPECT_TRUE(Has(html, "<a href='/explorer/browse=%5C'><img src='/res/bitmap/tree-folder-closed.png' border=0 align='texttop'>\\</a><br>"));
  EXPECT_TRUE(Has(html, "&nbsp;<a href='/explorer/browse=%5CMisc'><img src='/res/bitmap/tree-folder-closed.png' border=0 align='texttop'>Misc</a><br>"));
  EXPECT_TRUE(Has(html, "&nbsp;&nbsp;<a href='/explorer/browse=%5CMisc%5C%3Cb%3E'><img src='/res/bitmap/tree-folder-open.png' border=0 align='texttop'>&lt;b&gt;</a><br>"));
  EXPECT_TRUE(Has(html, "&nbsp;&nbsp;&nbsp;<a href='/explorer/browse=%5CMisc%5C%3Cb%3E%5Cx%3Cscript%3E'>"));
  EXPECT_FALSE(Has(html, "<script>"));
  EXPECT_TRUE(Has(html, "x&lt;script&gt;</a><br>"));
  // 1000 + 24 = 1,024 bytes: the subfolder's size of -1 must not enter the sum.
  EXPECT_TRUE(Has(html, "文件夹信息<br>&nbsp;1个子文件夹<br>&nbsp;2个文件<br>&nbsp;空间: 1,024 字节<br>"));
}

TEST(ExplorerPageHtml, RootUsesTheOpenFolder) {
  std::string html = ExplorerPageHtml("\\", {}, {}, false);
  EXPECT_TRUE(Has(html, "<a href='/explorer/browse=%5C'><img src='/res/bitmap/tree-folder-open.png' border=0 align='texttop'>\\</a><br>"));
  EXPECT_FALSE(Has(html, "<hr>没有文件"));
}

TEST(ExplorerPageCommands, Labels) {
  ExplorerPage page;
  EXPECT_EQ(page.Label("refresh"), "从手机更新当前目录内容");
  EXPECT_EQ(page.Label("browse=%5CMisc"), "文件夹");
  EXPECT_EQ(page.Label("format"), "格式化");
  // These commands are known but have no label, so Label giving nothing does not mean that a
  // command is unknown.
  for (const char* silent : {"create=\\Bitmap", "delete", "newfolder=a", "rename=a?b", "ondrop", "add", "copyto", "getfiles"}) {
    EXPECT_EQ(page.Label(silent), std::nullopt) << silent;
    EXPECT_TRUE(page.Knows(silent)) << silent;
  }
  // Names must match whole and in case, and a command that takes no argument is not recognised
  // with one.
  for (const char* unknown : {"refreshx", "deletes", "format=1", "Add"}) EXPECT_FALSE(page.Knows(unknown)) << unknown;
  EXPECT_EQ(page.current_path(), "\\");  // a label query changes nothing
}

}  // namespace
}  // namespace phonaria
