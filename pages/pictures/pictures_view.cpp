/*
 * Builds the pictures page's document from a PicturesViewModel and changes nothing.
 * PicturesPageHtml joins the left column, the link bar and the main area, which holds the help
 * text, the grid or a line saying there are no pictures. The links lead to /logo/ commands that
 * PicturesPage handles, so command names must agree on both sides.
 */
#include "pages/pictures/pictures_view.h"

#include "app/kit/page_html.h"
#include "app/kit/pictures.h"
#include "app/util/url.h"
#include "pages/media/media_phone_folder.h"
#include "pages/media/media_sources.h"
#include "pages/media/media_view.h"

namespace phonaria {

namespace {


// The position is the site number that ChooseSource receives: 0 is the local folder and 1 to 6 are
// the sites. A new entry also needs the digit check there widened.
constexpr std::string_view kSources[] = {"本地", "主站", "新浪", "搜狐", "网易", "TOM", "119911"};

// The standby picture and the screen saver show their cached picture or a placeholder, and the
// folder shows its file names. For the browser target the column stays empty.
std::string LeftColumn(const PicturesViewModel& m) {
  std::string html;
  if (m.target == PictureTarget::kStandby || m.target == PictureTarget::kScreenSaver) {
    html += "<p align=\"center\">";
    if (m.cached_picture) {
      html += "<img src=\"" + HtmlEscape(*m.cached_picture) + "\" border=\"0\" onload=\"imageLoaded(this)\">";
    } else {
      html += PictureTag(Picture::PicturePlaceholder, "width=101 height=64");
    }
    html += "<br><br><a href=\"/logo/refresh\">刷新</a>&nbsp\n";
    // Saving and deleting are offered only with a cached picture; refreshing is always possible
    // for these two targets.
    if (m.cached_picture) html += "<a href=\"/logo/save=file\">保存</a>&nbsp\n<a href=\"/logo/delete\">删除</a>\n";
    html += "</p>";
  } else if (m.target == PictureTarget::kFolder) {
    html += PhoneFolderHtml("logo", "\\Bitmap", "张图片", m.folder_names);
  }
  return html;
}

// The help text: what the page does, and how to use it.
constexpr std::string_view kFeatures[] = {"更换/删除/保存手机待机图片/屏幕保护。", "支持手机图片文件夹(Bitmap)。",
                                          "支持本地/新浪/搜狐/网易/TOM图片。", "支持BMP/GIF/PNG图片格式。"};
constexpr std::string_view kPoints[] = {
    "浏览时直接用鼠标点击图片即可更换图片。",
    "发送图片到手机图片浏览器时，如果手机屏幕左下角没有图片标记，需按一下手机菜单键，再返回待机画面。",
    "更换屏幕保护时，如果图片太小，手机有时候会显示不正确，可以发送图片到图片浏览器，用图片浏览器保存；"
    "或者用图片浏览器，调用屏幕保护，再保存一下即可。",
    "下载图片时，如果图片在指定目录中已经存在，图片不会被覆盖。",
    "在确认网络连接正常的情况下，如果发现不能浏览网络上的图片，可能是由于网站的数据格式已经被修改，"
    "不被本软件支持。需要下载本软件的最新版本。"};

// Title, author (a mail link when an address is given), note: outside texts, escaped.
std::string MakerLinesHtml(const MakerLines& lines) {
  return "<font color=\"#A0A0A0\"><br>" + HtmlEscape(lines.title) + "<br>" + AuthorHtml(lines.author, lines.email) +
         "&nbsp;" + HtmlEscape(lines.note) + "<br>&nbsp;</font>";
}

// Lays the cells out five to a row, so a full page of 20 makes four rows. With 7 cells, rows open
// at 0 and 5 and only the first is closed by the loop; HTML allows the last closing row tag to be
// left out.
std::string Grid(const PicturesViewModel& m) {
  std::string html = "<table border=\"0\" width=\"100%\" cellspacing=\"1\" cellpadding=\"0\" CLASS=\"BodyText\">\n";
  for (std::size_t i = 0; i < m.cells.size(); ++i) {
    const PictureCell& cell = m.cells[i];
    if (i % 5 == 0) html += "<tr>\n";
    // The address becomes part of a command link and gets the address escaping, while the image
    // source is an ordinary attribute and gets the HTML escaping.
    html += "<td width=\"101\" height=\"66\"><a href=\"/logo/write=" + EscapeAddressPart(cell.address) + "\">";
    html += "<img src=\"" + HtmlEscape(cell.image) + "\" onload=\"imageLoaded(this)\" border=\"0\"></a>";
    if (m.show_file_names) html += "<br><font color=\"#A0A0A0\">" + HtmlEscape(cell.name) + "</font>";
    if (cell.maker) html += MakerLinesHtml(*cell.maker);
    html += "</td>\n";
    if (i % 5 == 4) html += "</tr>\n";
  }
  html += "</table><hr><font color=\"#808080\">";
  if (m.total != 0)
    html += m.source_name + "，共" + std::to_string(m.total) + "张，当前页" + std::to_string(m.cells.size()) + "张";
  html += "</font>&nbsp";
  if (m.upload_address) html += ShareLinkHtml(*m.upload_address, "图片");
  else if (m.download_all) html += DownloadLinksHtml("logo", "图片", *m.download_all);
  return html;
}

}  // namespace

std::string PicturesPageHtml(const PicturesViewModel& m) {
  std::string html = PagePieceHtml(PageBegin);
  // The script comes before the images because their onload calls it. It limits a loaded picture
  // to 101 by 64, the size of the placeholder.
  html += ScriptTag("language=\"jscript\"") + "function imageLoaded(img){if (img.width > 101) img.width = 101;"
          "if (img.height > 64) img.height = 64;}</script>";
  html += LeftColumn(m);
  html += PagePieceHtml(PageColumn);
  html += TitleBarHtml("图片");
  html += LinkItemHtml("待机画面", "/logo/target=logo", m.target == PictureTarget::kStandby);
  html += LinkItemHtml("屏幕保护", "/logo/target=screensaver", m.target == PictureTarget::kScreenSaver);
  html += LinkItemHtml("文件夹", "/logo/target=folder", m.target == PictureTarget::kFolder);
  html += LinkItemHtml(std::nullopt, std::nullopt, false);
  html += SourceLinksHtml("logo", kSources);
  html += LinkItemHtml(std::nullopt, std::nullopt, false);
  html += LinkItemHtml(m.show_file_names ? "隐藏文件名" : "显示文件名", "/logo/showfilename", false);
  html += LinkItemHtml(std::nullopt, std::nullopt, false);
  html += LinkItemHtml("帮助", "/logo/help", false);
  // The page row is a second table row of the link bar, so the first one is closed before it. Help
  // and an empty choice have negative sources and get no page row.
  if (m.source >= 0 && m.pages != 0) html += "</td></tr>" + PageRowHtml("logo", m.current, m.pages);
  html += EndLinkBarHtml();
  // A gallery page without cells ends in the last case, and so also goes without the links that
  // Grid puts below the pictures.
  if (m.source == kSourceHelp) html += MediaHelpHtml(kFeatures, kPoints);
  else if (m.source >= 0 && !m.cells.empty()) html += Grid(m);
  else html += "<font color=\"#808080\">没有图片</font>";
  html += PagePieceHtml(PageEnd);
  return html;
}

}  // namespace phonaria
