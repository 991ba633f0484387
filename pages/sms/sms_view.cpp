/*
 * Builds the short-message page as one HTML string from the list, the view options and the sort
 * state. SmsPageHtml sets the order: page opening, summary, column piece, link bar, then either
 * the help, the empty notice or the table, and last the page end. The Append helpers add to the
 * same string, so the order of the calls is the order on the page. The table's rows and width
 * hints are collected in a ListTable, and its markup joins the page only once it is finished.
 */
#include "pages/sms/sms_view.h"

#include "app/kit/list_table.h"
#include "app/kit/page_html.h"
#include "app/kit/pictures.h"
#include "pages/sms/sms_cell.h"

namespace phonaria {

namespace {

// Pixels of a one-line row: its 16-pixel status picture and text.
constexpr int kRowHeight = 19;

// The lines of a content cell: one more for each line break in it.
int LineCount(std::string_view cell) {
  // Starts at one because a cell without a break still takes a line; a cell with two breaks gives
  // 3. The search resumes 4 characters on, past the break just found. Only this exact spelling is
  // counted, so the cell builder must keep to it or rows get the wrong height.
  int lines = 1;
  for (std::size_t at = cell.find("<br>"); at != std::string_view::npos; at = cell.find("<br>", at + 4)) ++lines;
  return lines;
}

std::string Arrow() { return PictureTag(Picture::Bullet); }

// Takes no view options, so the figures stay the same when the table hides status reports.
void AppendSummary(std::string& html, const SmsList& list) {
  if (list.source == SmsSource::kPhoneSmsFolder) html += "<b><a href=\"/sms/read=smsfolder\">\\SMS</a></b><br><br>";
  if (list.source != SmsSource::kHelpShown && !list.empty()) {
    html += "共" + std::to_string(list.size()) + "条短消息<br>\n";
    for (int status = 0; status < 6; ++status) {
      const int count = list.status_counts()[status];
      // A status without messages gets no line, so a list of read messages alone shows a single
      // count under the total.
      if (count == 0) continue;
      const bool bold = status == SmsStatus::Unread || status == SmsStatus::Unsent;
      html += "&nbsp;" + SmsStatusName(status) + ": " + (bold ? "<b>" : "") + std::to_string(count) +
              (bold ? "</b>" : "") + "<br>\n";
    }
  }
  if (list.source == SmsSource::kPhoneSmsFolder) html += "<hr><a href=\"/explorer/create=\\Sms\">文件管理</a>";
}

void AppendLinkBar(std::string& html, const SmsList& list) {
  // Saving needs only a list with messages, while deleting everything also needs that list to come
  // from the phone. Messages opened from files therefore get the save link but not the delete-all
  // link.
  const bool listed = list.source != SmsSource::kHelpShown && !list.empty();
  const bool on_phone = list.source == SmsSource::kPhoneStorage || list.source == SmsSource::kPhoneSmsFolder;
  html += TitleBarHtml("短消息");
  html += LinkItemHtml("SIM卡", "/sms/read=sim", false);
  html += LinkItemHtml("手机", "/sms/read=mobile", false);
  html += LinkItemHtml("SMS文件夹", "/sms/read=smsfolder", false);
  html += LinkItemHtml(std::nullopt, std::nullopt, false);
  html += LinkItemHtml("文件", "/sms/read=file", false);
  html += LinkItemHtml("文件夹", "/sms/read=folder", false);
  html += LinkItemHtml(std::nullopt, std::nullopt, false);
  if (listed) html += LinkItemHtml("保存", "/sms/write=file", false);
  html += LinkItemHtml("新短消息", "/sms/new", false);
  if (listed && on_phone) html += LinkItemHtml("全部删除", "/sms/delete=all", false);
  html += LinkItemHtml(std::nullopt, std::nullopt, false);
  html += LinkItemHtml("操作说明", "/sms/help", false);
  html += LinkItemHtml(std::nullopt, std::nullopt, false);
  html += LinkItemHtml("设置" + Arrow(), "/sms/setting", false);
  html += EndLinkBarHtml();
}

void AppendHelp(std::string& html) {
  html += "<b>功能：</b><br><br>";
  for (std::string_view line : {"管理和备份手机短消息。<br>", "通过手机发送/群发短消息。<br>",
                                "转换并读取SMI/SMO短消息文件。<br><br>"})
    html += Arrow() + std::string(line);
  html += "<b>操作要点：</b><br><br>";
  for (std::string_view line : {"有时候虽然发送短消息成功，但手机会返回错误消息。此时可以等待一会查看是否有状态报告。<br>",
                                "如果从手机读取短消息失败或有异常字符，可以再试一次。<br>",
                                "在打开的文件或文件夹里删除短消息时，不会自动保存。<br>",
                                "发送短消息给多人时，收信人的电话号码可以用分号隔开。<br>",
                                "通讯组里的电话号码不会随通讯录或者电话簿变化。<br>",
                                "自动检查短消息只在窗口最小化时才工作。<br>"})
    html += Arrow() + std::string(line);
}

// The optional columns are decided once, and the three flags are then tested again for the widths,
// the headers, the file name's position and the cells. All of these must keep the same order and
// conditions, or cells would stand under the wrong header.
void AppendTable(std::string& html, const SmsList& list, const SmsViewOptions& options, int sort_column,
                 bool sort_ascending, const SmsNameLookup& lookup) {
  const bool reference_column = list.any_reference() && options.show_id;
  // File times are left out for the phone's own folder, even when the option is on.
  const bool file_time_column =
      list.any_name() && options.show_file_time && list.source != SmsSource::kPhoneSmsFolder;
  const bool file_name_column = list.any_name() && options.show_file_name;
  const int ascending = sort_ascending ? 1 : 0;
  std::vector<int> widths = {45, 80, 110, 0};
  if (reference_column) widths.push_back(36);
  if (file_time_column) widths.push_back(110);
  if (file_name_column) widths.push_back(0);
  ListTable table(std::move(widths), kRowHeight);
  std::string& head = table.html();
  head += SortHeaderHtml("sms", 45, kColumnStatus, "状态", 0, sort_column, ascending);
  head += SortHeaderHtml("sms", 80, kColumnNumber, "号码", 0, sort_column, ascending);
  head += SortHeaderHtml("sms", 110, kColumnTime, "时间", 0, sort_column, ascending);
  head += SortHeaderHtml("sms", 0, -1, "内容", 0, sort_column, ascending);
  if (reference_column) head += SortHeaderHtml("sms", 36, kColumnReference, "标识", 0, sort_column, ascending);
  if (file_time_column) head += SortHeaderHtml("sms", 110, kColumnFileTime, "文件时间", 0, sort_column, ascending);
  if (file_name_column) head += SortHeaderHtml("sms", 0, kColumnFileName, "文件名", 0, sort_column, ascending);
  head += "</tr>\n";
  // With the file name beside it the content column shares the rest by their widest lines.
  const std::size_t file_name_at = 4 + (reference_column ? 1 : 0) + (file_time_column ? 1 : 0);
  // Columns 0 to 3 are fixed, so file_name_at is 4 with no optional column before it and 6 with
  // both. The header texts are fitted as well, so they count beside the texts of the rows.
  if (file_name_column) {
    table.Fit(3, TextWidth("内容"));
    table.Fit(file_name_at, TextWidth("文件名"));
  }
  int shown = 0;
  // shown() holds positions in messages(), not messages, so each one is looked up here.
  for (std::size_t position : list.shown()) {
    const SmsMessage& m = list.messages()[position];
    // Hidden reports are skipped before the counter moves, so the visible rows still alternate
    // without a gap.
    if (IsStatusReport(m.status) && !options.show_status_report) continue;
    // The counter is read before it is raised: the first visible row sees 0 and is even, the
    // second sees 1 and is odd.
    const bool odd = shown++ % 2 != 0;
    const bool bold = m.status == SmsStatus::Unread || m.status == SmsStatus::Unsent ||
                      m.status == SmsStatus::UnreadStatusReport;
    // A bold row takes the closed envelope whether odd or even; the alternation only chooses
    // between the two open ones.
    const Picture envelope = bold ? Picture::EnvelopeClosed : odd ? Picture::EnvelopeOpenOdd : Picture::EnvelopeOpen;
    // Built ahead of the row because the row's height depends on the number of breaks in it.
    const std::string content = MessageCellHtml(m);
    std::string& row = table.Row(false, LineCount(content));
    // The status and time columns are made to fit their fixed-length texts.
    row += "<td nowrap>" + ListPictureHtml(envelope) + "&nbsp;" + SmsStatusName(m.status) + "</td>";
    std::optional<std::string> name;
    // An empty std::function throws when called, so the lookup itself is tested first. Messages
    // without a number are not looked up.
    if (options.show_name && lookup && !m.number.empty()) name = lookup(m.number);
    // Refers either to the name found or to the message's own number; both live until the end of
    // this pass. The width is then fitted to whichever text is displayed.
    const std::string& number = name ? *name : m.number;
    row += "<td nowrap>" + HtmlEscape(number) + "</td>";
    table.Fit(1, TextWidth(number));
    row += "<td nowrap>" + FormatDateTime(m.time) + "</td>";
    // The link carries the message's own index, not its row or its position in the list, so
    // sorting does not change it.
    row += "<td><a href=\"/sms/id=" + std::to_string(m.index) + "\">";
    // The cell goes in unescaped because it is already HTML with line breaks; escaping it here
    // would show its tags as text.
    row += bold ? "<b>" + content + "</b>" : content;
    row += "</a></td>";
    // A reference of 0 stands for none and leaves the cell empty, but the cell itself must be
    // there to keep the columns aligned.
    if (reference_column) row += "<td>" + (m.reference ? std::to_string(m.reference) : std::string()) + "</td>";
    if (file_time_column) row += "<td nowrap>" + FormatDateTime(m.fileTime) + "</td>";
    if (file_name_column) {
      row += "<td nowrap>" + HtmlEscape(m.name) + "</td>";
      table.Fit(file_name_at, TextWidth(m.name));
      // Content is measured only when the file name column competes with it for the remaining
      // width. Each part is measured on its own.
      for (const auto& part : m.parts) table.Fit(3, TextWidth(part.text));
    }
    row += "</tr>\n";
  }
  html += table.Finish();
}

}  // namespace

std::string SmsPageHtml(const SmsList& list, const SmsViewOptions& options, int sort_column, bool sort_ascending,
                        const SmsNameLookup& lookup, int scroll_top) {
  std::string html = PagePieceHtml(PageBegin);
  AppendSummary(html, list);
  html += PagePieceHtml(PageColumn);
  AppendLinkBar(html, list);
  // Help is tested before emptiness, so the help text appears even if the list holds no messages.
  if (list.source == SmsSource::kHelpShown) {
    AppendHelp(html);
  } else if (list.empty()) {
    html += EmptyListHtml("短消息");
  } else {
    AppendTable(html, list, options, sort_column, sort_ascending, lookup);
    // The caption is escaped because it is plain text from the list, and it is written only
    // beneath a table.
    html += "<hr><font color=\"#808080\">" + HtmlEscape(list.caption) + "</font>";
  }
  if (scroll_top != 0) html += ScrollRestoreHtml(scroll_top);
  html += PagePieceHtml(PageEnd);
  return html;
}

}  // namespace phonaria
