// The pictures and ringtones pages' pure parts: local folders in pages, page turning, item
// addresses and titles, play file names, the conversion of what is sent, and the documents
// with outside names in them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/kit/page_html.h"
#include "app/kit/pictures.h"
#include "pages/media/media_sources.h"
#include "pages/pictures/pictures_page.h"
#include "pages/pictures/pictures_view.h"
#include "pages/ringtones/ringtone_page.h"
#include "pages/ringtones/ringtone_view.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty temporary folder of its own and deletes it afterwards. The process id
// in the name keeps test processes that run at once apart, while tests within one process use the
// same path one after another.
class LocalFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("media-pages-" + std::to_string(::getpid()));
    // A run that ended before TearDown may have left files under a reused process id, and any
    // leftover would change the counts and page contents checked below.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  // Its content is the single byte "x", which the ItemBytes checks rely on; the listings therefore
  // accept these files without real picture data.
  void Put(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
  std::string Folder() const { return folder_.string() + "/"; }
  fs::path folder_;
};

// Pads the number to two digits so that name order equals number order: p02.bmp sorts before
// p10.bmp, where p2.bmp would not. Numbers of 100 and above would break this.
std::string Numbered(const char* stem, int i, const char* extension) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%02d%s", stem, i, extension);
  return name;
}

TEST_F(LocalFolder, FortyFivePicturesMakeThreePages) {
  for (int i = 0; i < 45; ++i) Put(Numbered("p", i, ".bmp"));
  const std::vector<std::string> all = LocalPictureFiles(Folder());
  EXPECT_EQ(all.size(), 45u);
  // 45 files at 20 a page make pages of 20, 20 and 5, so the third page starts at p40.
  EXPECT_EQ(PageCountFor(static_cast<int>(all.size())), 3);
  EXPECT_EQ(PageSlice(all, 1).size(), 20u);
  EXPECT_EQ(PageSlice(all, 3), (std::vector<std::string>{"p40.bmp", "p41.bmp", "p42.bmp", "p43.bmp", "p44.bmp"}));
  // A page past the end is empty; it is not clamped to the last page.
  EXPECT_TRUE(PageSlice(all, 4).empty());
  EXPECT_EQ(TurnPage("next", 3, 3), std::nullopt);
}

// The pages run through one joined list, bmp files first, then gif, then png, with letter case
// ignored in the extension. 15 + 10 + 1 gives the 26 expected; readme.txt, the dotless bmp, the
// folder and the link add nothing.
TEST_F(LocalFolder, PicturesAreNumberedAcrossTheThreeKinds) {
  // Mixed letter case; a folder and other files named alike are no pictures.
  for (int i = 0; i < 15; ++i) Put(Numbered(i % 2 ? "B" : "b", i, i % 3 ? ".bmp" : ".BMP"));
  for (int i = 0; i < 10; ++i) Put(Numbered("g", i, i % 2 ? ".Gif" : ".gif"));
  Put("p.png");
  Put("readme.txt");
  Put("bmp");
  fs::create_directories(folder_ / "sub.bmp");
  fs::create_symlink(folder_ / "p.png", folder_ / "link.png");
  const std::vector<std::string> all = LocalPictureFiles(Folder());
  ASSERT_EQ(all.size(), 26u);
  const std::vector<std::string> first = PageSlice(all, 1);
  ASSERT_EQ(first.size(), 20u);
  // Only the kind is checked here, so the order of "b" and "B" names among themselves is left
  // open.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(first[i].ends_with(".bmp") || first[i].ends_with(".BMP")) << first[i];
  // The 15 bmp files leave five places on the first page; the other five gif files and p.png go to
  // the second.
  EXPECT_EQ(std::vector<std::string>(first.begin() + 15, first.end()),
            (std::vector<std::string>{"g00.gif", "g01.Gif", "g02.gif", "g03.Gif", "g04.gif"}));
  EXPECT_EQ(PageSlice(all, 2).back(), "p.png");
  EXPECT_EQ(LocalRingtoneFiles(Folder()), std::vector<std::string>{});
  // A link is not sent either.
  EXPECT_EQ(ItemBytes(LocalItemAddress(Folder(), "p.png"), 100), "x");
  EXPECT_EQ(ItemBytes(LocalItemAddress(Folder(), "link.png"), 100), std::nullopt);
  // The one-byte file exceeds a limit of 0, and the result is no value at all, not a shortened or
  // empty string.
  EXPECT_EQ(ItemBytes(LocalItemAddress(Folder(), "p.png"), 0), std::nullopt);
}

TEST(PageTurning, StaysInsideThePagesAndNeverInverts) {
  struct Case {
    const char* which;
    int current, pages;
    // The page to go to, or nullopt when the command is unknown or would leave the page as it is.
    // With 0 pages even "last" goes nowhere, so page 0 is not returned.
    std::optional<int> to;
  } cases[] = {
      {"first", 3, 3, 1}, {"first", 1, 3, std::nullopt}, {"prev", 2, 3, 1},   {"prev", 1, 3, std::nullopt},
      {"next", 1, 3, 2},  {"next", 3, 3, std::nullopt},  {"last", 1, 3, 3},   {"last", 3, 3, std::nullopt},
      {"next", 1, 0, std::nullopt}, {"last", 1, 0, std::nullopt}, {"first", 1, 0, std::nullopt},
      {"next", 5, 3, 3},  // a page count that shrank clamps to the last
      {"other", 1, 3, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TurnPage(c.which, c.current, c.pages), c.to) << c.which << c.current << c.pages;
  // The count rounds up: 20 items still fit one page, the 21st opens a second, and no items means
  // no pages.
  EXPECT_EQ(PageCountFor(0), 0);
  EXPECT_EQ(PageCountFor(20), 1);
  EXPECT_EQ(PageCountFor(21), 2);
}

TEST(PageRow, LinksOnlyWhatChangesThePage) {
  const std::string first = PageRowHtml("logo", 1, 3);
  EXPECT_NE(first.find("第1/3页&nbsp;"), std::string::npos);
  EXPECT_NE(first.find("首页&nbsp;"), std::string::npos);
  EXPECT_NE(first.find("<a href=\"/logo/page=next\">下页</a>"), std::string::npos);
  EXPECT_EQ(first.find("page=first"), std::string::npos);
  const std::string single = PageRowHtml("ringtone", 1, 1);
  // The first label must end exactly where the string ends, so a single page gets the page count
  // and nothing after it.
  EXPECT_EQ(single.find("页&nbsp;") + std::string_view("页&nbsp;").size(), single.size());
  EXPECT_EQ(single.find("首页"), std::string::npos);
}

TEST(ItemAddresses, FilesOfTheFolderAndTheirTitles) {
  EXPECT_TRUE(IsFileOfFolder("file:///p/a.bmp", "/p/"));
  EXPECT_FALSE(IsFileOfFolder("file:///p/sub/a.bmp", "/p/"));
  // This address begins with the folder's own path, so comparing the prefix alone would accept it.
  EXPECT_FALSE(IsFileOfFolder("file:///p/../etc/passwd", "/p/"));
  // There is no further slash after the folder here, so ".." has to be refused as a name in
  // itself.
  EXPECT_FALSE(IsFileOfFolder("file:///p/..", "/p/"));
  EXPECT_FALSE(IsFileOfFolder("file:///q/a.bmp", "/p/"));
  // Every path begins with an empty string, so an empty folder must match nothing explicitly.
  EXPECT_FALSE(IsFileOfFolder("file:///p/a.bmp", ""));
  EXPECT_FALSE(IsFileOfFolder("http://example.com/p/a.bmp", "/p/"));
  EXPECT_EQ(AddressTitle("file:///p/a%5Cb.gif"), "a\\b");
  EXPECT_EQ(AddressTitle("file:///p/日落.png"), "日落");
  // The query goes first, then the extension, and %20 is decoded: "z%20z.mid?x=1" becomes "z z".
  EXPECT_EQ(AddressTitle("http://example.com/y/z%20z.mid?x=1"), "z z");
  EXPECT_EQ(AddressTitle("file:///p/noext"), "noext");
}

TEST(PlayFiles, OnePlainNameEndingInMid) {
  EXPECT_EQ(PlayFileName("abc.mid"), "abc.mid");
  EXPECT_EQ(PlayFileName("abc"), "abc.mid");
  // The extension is compared without regard to case, otherwise this would become "ABC.MID.mid".
  EXPECT_EQ(PlayFileName("ABC.MID"), "ABC.MID");
  // Slashes turn into underscores, so the result stays one name and cannot lead into another
  // folder.
  EXPECT_EQ(PlayFileName("../a/b"), ".._a_b.mid");
  EXPECT_EQ(PlayFileName(".."), std::nullopt);
  EXPECT_EQ(PlayFileName(""), std::nullopt);
}

TEST(PictureConversion, OnlyPicturesAreSent) {
  const std::string bmp = "BM" + std::string(60, '\0');
  // The header fields after "BM" are all zero, yet the bytes come back unchanged: bmp input is
  // passed on as it is.
  EXPECT_EQ(PictureAsBmp(bmp), bmp);
  EXPECT_EQ(PictureAsBmp("<html>404</html>"), std::nullopt);
  // A correct signature is not enough; a gif or png whose body can't be decoded gives nullopt.
  EXPECT_EQ(PictureAsBmp("GIF89a broken"), std::nullopt);
  EXPECT_EQ(PictureAsBmp(std::string("\x89PNG\r\n\x1A\n", 8) + "broken"), std::nullopt);
  EXPECT_EQ(PictureAsBmp("MThd\0\0\0\6\0\0\0\1\0\x60"), std::nullopt);
}

TEST(PicturesDocument, PlaceholderWithoutSaveOrDeleteAndEscapedNames) {
  PicturesViewModel m;
  m.target = PictureTarget::kScreenSaver;
  std::string html = PicturesPageHtml(m);
  EXPECT_NE(html.find("/res/bitmap/picture-placeholder.png"), std::string::npos);
  EXPECT_NE(html.find("/logo/refresh"), std::string::npos);
  EXPECT_EQ(html.find("/logo/save=file"), std::string::npos);
  EXPECT_EQ(html.find("/logo/delete"), std::string::npos);
  EXPECT_NE(html.find("没有图片"), std::string::npos);

  m.cached_picture = "/local/d/Logo/1.logo?v=1";
  m.source = kSourceLocal;
  m.show_file_names = true;
  // A cell holds the item's file address, the address its image is shown from, and its name. The
  // name carries markup characters to test both escapes: HTML entities in text and percent codes
  // in the link.
  m.cells = {{"file:///p/<b>\".gif", "/local/p/%3Cb%3E%22.gif?v=2", "<b>\".gif"}};
  m.total = 1;
  m.pages = 1;
  m.source_name = "本地";
  html = PicturesPageHtml(m);
  EXPECT_NE(html.find("<a href=\"/logo/save=file\">保存</a>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"/logo/delete\">删除</a>"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;&quot;.gif"), std::string::npos);
  EXPECT_EQ(html.find("<b>\""), std::string::npos);
  // The whole address is encoded, colon and slashes included, so the name's own quote becomes %22
  // and the quote after .gif is the one closing the href.
  EXPECT_NE(html.find("/logo/write=file%3A%2F%2F%2Fp%2F%3Cb%3E%22.gif\""), std::string::npos);
  EXPECT_NE(html.find("本地，共1张，当前页1张"), std::string::npos);

  // The cached picture and cells stay set from above, so the changed output comes from the target
  // and folder_names alone.
  m.target = PictureTarget::kFolder;
  m.folder_names = {"<i>x</i>.bmp"};
  html = PicturesPageHtml(m);
  EXPECT_NE(html.find("共有1张图片<br>&nbsp;&nbsp;&lt;i&gt;x&lt;/i&gt;.bmp<br>"), std::string::npos);
  EXPECT_EQ(html.find("/logo/refresh"), std::string::npos);
}

TEST(RingtoneDocument, RowsWithEscapedNamesAndTheListeningLabel) {
  RingtoneViewModel m;
  EXPECT_NE(RingtonePageHtml(m).find("没有铃声"), std::string::npos);
  EXPECT_NE(RingtonePageHtml(m).find("<a href=\"/ringtone/onoff\">听取</a>"), std::string::npos);
  m.listening = true;
  m.rows = {{"<img src=x onerror=alert(1)>.mid", "file:///r/<img src=x onerror=alert(1)>.mid"}};
  m.total = 1;
  m.pages = 1;
  m.source_name = "本地";
  const std::string html = RingtonePageHtml(m);
  EXPECT_NE(html.find("<a href=\"/ringtone/onoff\">关闭</a>"), std::string::npos);
  EXPECT_NE(html.find("<td nowrap>&lt;img src=x onerror=alert(1)&gt;.mid</td>"), std::string::npos);
  // Searches the whole document, so it covers the row's address as well as its name.
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"/ringtone/play=0\">试听</a>"), std::string::npos);
  EXPECT_NE(html.find("本地铃声，共1首，当前页1首"), std::string::npos);
  // The row is still in the model, but help replaces the source choice, and its link leads back
  // with help=0.
  m.help_shown = true;
  const std::string help = RingtonePageHtml(m);
  EXPECT_NE(help.find("<a href=\"/ringtone/help=0\">显示铃声</a>"), std::string::npos);
  EXPECT_EQ(help.find("/ringtone/class=0"), std::string::npos);
}

TEST(MediaHelp, EachPageListsItsFeaturesThenItsPointsEachAfterABullet) {
  PicturesViewModel pictures;
  pictures.source = kSourceHelp;
  RingtoneViewModel ringtones;
  ringtones.help_shown = true;
  const std::string bullet = PictureTag(Picture::Bullet);
  struct Case {
    std::string html;
    std::size_t lines;
    std::string first_feature, first_point, last_point;
  } cases[] = {
      {PicturesPageHtml(pictures), 9, "更换/删除/保存手机待机图片/屏幕保护。", "浏览时直接用鼠标点击图片即可更换图片。",
       "不被本软件支持。需要下载本软件的最新版本。"},
      {RingtonePageHtml(ringtones), 3, "网络下载铃声。", "在6618/3618上，保存和删除当前铃声只对“自设音调4”起作用。",
       "在6618/3618上，保存和删除当前铃声只对“自设音调4”起作用。"},
  };
  for (const Case& c : cases) {
    const std::size_t features = c.html.find("<b>功能：</b><br><br>" + bullet + c.first_feature + "<br>");
    const std::size_t points = c.html.find("<br><b>操作要点：</b><br><br>" + bullet + c.first_point + "<br>");
    // The later checks start from these positions, so a missing heading stops the test here.
    ASSERT_NE(features, std::string::npos) << c.first_feature;
    ASSERT_NE(points, std::string::npos) << c.first_point;
    EXPECT_LT(features, points);
    // On the ringtones page the first and last point are the same text, so this finds that one
    // line again.
    EXPECT_NE(c.html.find(c.last_point + "<br>", points), std::string::npos);
    std::size_t bullets = 0;
    for (std::size_t at = c.html.find(bullet); at != std::string::npos; at = c.html.find(bullet, at + 1)) ++bullets;
    // Counts bullets in the whole document, so the totals of 9 and 3 hold only while nothing
    // outside the help lines uses this picture.
    EXPECT_EQ(bullets, c.lines) << c.first_feature;
  }
}

}  // namespace
}  // namespace phonaria
