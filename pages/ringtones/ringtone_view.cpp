/*
 * Turns one RingtoneViewModel into the page's HTML by appending to a single string from front to
 * back. The player and left column come first, then the link bar, then one of three bodies: the
 * help, the list table or a line saying there are no ringtones. Order matters, because some pieces
 * close table cells that earlier ones opened. The links point to addresses under "/ringtone/", so
 * a click comes back to the page as a command.
 */
#include "pages/ringtones/ringtone_view.h"

#include "app/kit/page_html.h"
#include "app/util/url.h"
#include "pages/media/media_phone_folder.h"
#include "pages/media/media_sources.h"
#include "pages/media/media_view.h"

namespace phonaria {

namespace {

constexpr std::string_view kSources[] = {"本地", "主站", "新浪", "搜狐", "TOM"};

std::string LeftColumn(const RingtoneViewModel& m) {
  if (m.target == RingtoneTarget::kCurrent) {
    // Both states share one address and differ in caption alone, so the listening flag is flipped
    // where the command is handled, not here.
    return std::string("<b>当前铃声</b><br><a href=\"/ringtone/onoff\">") + (m.listening ? "关闭" : "听取") +
           "</a>&nbsp;<a href=\"/ringtone/save\">保存</a>&nbsp;<a href=\"/ringtone/delete\">删除</a>";
  }
  return PhoneFolderHtml("ringtone", "\\Ringing tone", "首铃声", m.folder_names);
}

// The help text: what the page does, and how to use it.
constexpr std::string_view kFeatures[] = {"网络下载铃声。", "管理手机当前铃声。"};
constexpr std::string_view kPoints[] = {"在6618/3618上，保存和删除当前铃声只对“自设音调4”起作用。"};

std::string Table(const RingtoneViewModel& m) {
  const bool maker = m.kind == RingtoneListKind::kMaker;
  const bool gallery = m.kind == RingtoneListKind::kGallery;
  std::string html = "<table border=\"0\" width=\"100%\" cellspacing=\"1\" cellpadding=\"0\" CLASS=\"BodyText\">\n<tr>";
  // The captions and the row cells below are chosen by the same two flags and must stay in step. A
  // gallery gets number, name, play and upload: four headers, and four cells per row.
  std::vector<std::string_view> captions;
  if (gallery) captions.push_back("编号");
  captions.push_back("名称");
  if (maker) captions.insert(captions.end(), {"作者", "备注"});
  captions.insert(captions.end(), {"试听", "上传"});
  for (std::string_view caption : captions) html += SortHeaderHtml("ringtone", 0, -1, caption, 0, 0, 0);
  html += "</tr>\n";
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    const RingtoneRow& row = m.rows[i];
    html += DataRowHtml(static_cast<int>(i));
    if (gallery) html += "<td nowrap>" + HtmlEscape(row.number) + "</td>";
    html += "<td nowrap>" + HtmlEscape(row.name) + "</td>";
    if (maker) {
      html += "<td nowrap>" + AuthorHtml(row.author, row.email) + "</td><td nowrap>" + HtmlEscape(row.note) + "</td>";
    }
    // Playing names the row by its position, so the number means something only against the list
    // this page was drawn from. Uploading carries the row's own address instead.
    html += "<td nowrap><a href=\"/ringtone/play=" + std::to_string(i) + "\">试听</a></td>\n";
    html += "<td nowrap><a href=\"/ringtone/write=" + EscapeAddressPart(row.address) + "\">上传</a></td>\n";
    html += "</tr>";
  }
  html += "</table><hr><font color=\"#808080\">";
  // With a total of 45 and 20 rows here, the line gives both numbers; a total of 0 drops the
  // source and the total and leaves the page's 20.
  if (m.total != 0) html += HtmlEscape(m.source_name) + "铃声，共" + std::to_string(m.total) + "首，";
  html += "当前页" + std::to_string(m.rows.size()) + "首</font>&nbsp";
  if (maker) html += ShareLinkHtml(m.upload_address, "铃声");
  else if (gallery) html += DownloadLinksHtml("ringtone", "铃声", m.source_name + "铃声");
  return html;
}

}  // namespace

std::string RingtonePageHtml(const RingtoneViewModel& m) {
  std::string html = PagePieceHtml(PageBegin);
  // Inserted as markup without escaping, so the model must carry finished HTML here.
  html += m.player_html;
  html += LeftColumn(m);
  html += PagePieceHtml(PageColumn);
  html += TitleBarHtml("铃声");
  if (!m.help_shown) {
    html += LinkItemHtml("当前铃声", "/ringtone/target=current", m.target == RingtoneTarget::kCurrent);
    html += LinkItemHtml("铃声文件夹", "/ringtone/target=folder", m.target == RingtoneTarget::kFolder);
    html += LinkItemHtml(std::nullopt, std::nullopt, false);
    html += SourceLinksHtml("ringtone", kSources);
    html += LinkItemHtml(std::nullopt, std::nullopt, false);
  }
  html += LinkItemHtml(m.help_shown ? "显示铃声" : "操作说明", m.help_shown ? "/ringtone/help=0" : "/ringtone/help=1", false);
  // The page links are a table row of their own, so the link bar's cell and row are closed by hand
  // first.
  if (!m.help_shown && m.pages != 0) html += "</td></tr>" + PageRowHtml("ringtone", m.current, m.pages);
  html += EndLinkBarHtml();
  if (m.help_shown) html += MediaHelpHtml(kFeatures, kPoints);
  else if (!m.rows.empty()) html += Table(m);
  else html += "<font color=\"#808080\">没有铃声</font>";
  html += PagePieceHtml(PageEnd);
  return html;
}

}  // namespace phonaria
