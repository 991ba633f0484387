/*
 * Builds the page's HTML from a plain state and the contact records, and works out the order of
 * the table rows. The order is a list of indices into the records, so it must be made from the
 * same list that is drawn. One numbering ties the parts together: bit n of the column mask, entry
 * n of kColumnNames and case n of ColumnField mean the same field, which is sorted as column 4 +
 * n. Nothing is kept between calls.
 */
#include "pages/vcard/vcard_view.h"

#include <algorithm>

#include "app/kit/list_table.h"
#include "app/kit/page_frame.h"
#include "app/kit/page_html.h"
#include "app/kit/pictures.h"
#include "formats/ascii_case.h"
#include "formats/csv_contacts.h"
#include "formats/text_encoding.h"
#include "pages/list_sync/list_sync.h"

namespace phonaria {

// The order is part of the saved setting: the mask holds one bit per entry, so moving a name would
// change which columns a stored mask shows.
const std::array<std::string_view, kColumnCount> kColumnNames = {
    "私人电话", "公司电话", "移动电话", "传真", "地址", "邮编", "城市", "国家", "公司", "电子邮件", "网页",
};

std::string_view KindName(int kind) { return kind == kContactAddressBook ? "通讯录" : "电话簿"; }

namespace {

// Pixels of a one-line row: its check marks and text.
constexpr int kRowHeight = 17;

// The field of optional column `bit` (table column 4 + bit).
const std::string& ColumnField(const ContactRecord& r, int bit) {
  // The cases follow kColumnNames entry by entry; bit 10, the last one, falls to the default.
  switch (bit) {
    case 0: return r.homePhone;
    case 1: return r.workPhone;
    case 2: return r.mobilePhone;
    case 3: return r.fax;
    case 4: return r.street;
    case 5: return r.postcode;
    case 6: return r.city;
    case 7: return r.country;
    case 8: return r.organisation;
    case 9: return r.email;
    default: return r.url;
  }
}

// Appended in place: the cells of thousands of rows are written without a string each.
void AppendFieldCell(std::string& row, int bit, const std::string& value) {
  if (value.empty()) {
    row += "<td></td>";
    return;
  }
  // The escaped text serves both the link target and the visible cell. The tests on the scheme
  // below use the raw value.
  const std::string text = HtmlEscape(value);
  if (bit == 9) {
    row += "<td><a href=\"mailto:" + text + "\" target=_blank>" + text + "</a></td>";
  } else if (bit == 10) {
    // An address with its own scheme keeps it; anything else is taken as a web address.
    const bool has_scheme = StartsWithNoCase(value, "http://") || StartsWithNoCase(value, "https://");
    row += "<td><a href=\"" + std::string(has_scheme ? "" : "http://") + text + "\" target=_blank>" + text +
           "</a></td>";
  } else {
    row += "<td>";
    row += text;
    row += "</td>";
  }
}

void WriteHelp(std::string& html, const VCardPageState& state) {
  const std::string arrow = PictureTag(Picture::Bullet);
  // The path goes into the page as text, so characters such as & must be escaped.
  const std::string folder = HtmlEscape(state.card_folder);
  // With a desktop the program opens the folder in the file manager; without one the
  // browser shows the program's read-only listing of it.
  const std::string link = state.desktop ? "<a href=\"/vcard/folder\">" : "<a href=\"/card-folder/\" target=_blank>";
  html += "<b>功能：</b><br><br>";
  html += arrow + "管理和备份通讯录、电话簿。<br><br>";
  html += "<b>操作要点：</b><br><br>";
  html += arrow + "本地通讯录、电话簿保存在: " + link + folder +
          "</a>文件夹，可以通过<a href=\"/settings=systemfolder\">设置系统文件夹</a>更改。<br>";
  html += arrow + "如果出现“访问通讯录失败”的错误，请检查手机是否支持通讯录的文件访问，或重新连接手机后再试。<br>";
  html += arrow + "如果在读取通讯录时有较长的等待，是因为手机中的通讯录较多，请耐心等待读取完成。<br>";
  html += arrow + "在程序打开手机通讯录后，请不要在手机上同时修改通讯录，以免两边的内容不一致。<br>";
  html += arrow + "读出手机通讯录或电话簿后，按‘全部删除’会同时删除手机中的全部内容，请先做好备份。<br>";
  html += arrow + "导出的CSV文件可以直接被Office Xp的Outlook导入，也可以用Excel等表格程序打开。<br><br>";
  html += "导入时指定的CSV文件必须按照以下名称定义有效字段（支持以下三种格式，字段可空缺，顺序不限）：<br>";
  html += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" CLASS=\"BodyText\">\n"
          "<tr><th>标准格式</th><th>Outlook 2000 格式</th><th>Outlook Xp 格式</th></tr>\n";
  // The rows are generated from kCsvFieldNames, so a name changed there shows up in the help
  // without an edit here.
  for (const CsvFieldNames& names : kCsvFieldNames) {
    html += "<tr><td>" + std::string(names.standard) + "</td><td>" + std::string(names.outlook2000) + "</td><td>" +
            std::string(names.outlookXp) + "</td></tr>\n";
  }
  html += "</table>\n";
}

}  // namespace

std::string VCardPageHtml(const VCardPageState& state, std::span<const ContactRecord> records,
                          std::span<const std::size_t> order) {
  const std::string_view kind_name = KindName(state.kind);
  // Invalid records count too, and one held on both sides counts in local and in phone. With 3 on
  // both sides, 2 only local and 1 only on the phone, the figures are 6, 5 and 4.
  int shown = 0, local = 0, phone = 0;
  bool some_differ = false;
  for (const ContactRecord& r : records) {
    if (r.kind != state.kind) continue;
    ++shown;
    if (r.presence & InLocal) ++local;
    if (r.presence & OnPhone) ++phone;
    if (r.presence != (InLocal | OnPhone)) some_differ = true;
  }

  PageFrame frame{.title = "通讯录/电话簿"};
  std::string& side = frame.side;
  if (!state.help) {
    side += "<b>" + std::string(kind_name) + "</b> 共" + std::to_string(shown) + "个<br>\n";
    side += "&nbsp;本地: " + std::to_string(local) + "<br>\n";
    side += "&nbsp;手机: " + std::to_string(phone) + "<br>\n";
    side += "<br><a href=\"/vcard/read=mobile\">读出手机" + std::string(kind_name) + "</a>";
  }
  std::string& links = frame.links;
  if (!state.help) {
    links += LinkItemHtml("通讯录", "/vcard/source=vcard", state.kind == kContactAddressBook);
    links += LinkItemHtml("电话簿", "/vcard/source=phonebook", state.kind == kContactPhonebook);
    links += LinkItemHtml(std::nullopt, std::nullopt, false);
    links += LinkItemHtml("添加", "/vcard/new", false);
    links += LinkItemHtml("导入", "/vcard/import", false);
    links += LinkItemHtml("导出", "/vcard/export", false);
    // Deleting and syncing are offered only when the shown kind has records.
    if (shown > 0) {
      links += LinkItemHtml(std::nullopt, std::nullopt, false);
      links += LinkItemHtml("全部删除", "/vcard/delete=all", false);
      // Before a reading, the missing phone marks say nothing about the phone, so a difference
      // counts only once it was read. It adds just an empty item; the sync links appear either
      // way.
      if (state.phone_read && some_differ) links += LinkItemHtml(std::nullopt, std::nullopt, false);
      links += LinkItemHtml("同步到手机", "/vcard/sync=mobile", false);
      links += LinkItemHtml("同步到本地", "/vcard/sync=local", false);
      links += LinkItemHtml(std::nullopt, std::nullopt, false);
    }
  }
  links += LinkItemHtml(state.help ? "关闭帮助" : "帮助", state.help ? "/vcard/help=0" : "/vcard/help=1", false);
  // Only the address book has columns to choose; the phonebook's are fixed.
  if (!state.help && state.kind == kContactAddressBook) {
    links += LinkItemHtml(std::nullopt, std::nullopt, false);
    links += LinkItemHtml("显示" + PictureTag(Picture::Bullet), "/vcard/setting", false);
  }
  std::string& html = frame.content;

  if (state.help) {
    WriteHelp(html, state);
  } else if (shown == 0) {
    html += EmptyListHtml(kind_name);
  } else {
    const int sort_column = state.sort_column;
    const int ascending = state.ascending ? 1 : 0;
    // The four fixed columns are local, phone, VIP and name. Widths, headings and cells are built
    // separately, each walking the same mask, and must give the same columns in the same order.
    // Optional columns start at 0, and Fit is told the width of their headings and values.
    std::vector<int> widths = {20, 20, 20, 60};
    if (state.kind == kContactAddressBook) {
      for (int bit = 0; bit < kColumnCount; ++bit)
        if (state.columns & (1 << bit)) widths.push_back(0);
    } else {
      widths.insert(widths.end(), {0, 50});
    }
    ListTable table(std::move(widths), kRowHeight, PresenceLinks("vcard", "onvip"));
    std::string& head = table.html();
    head += SortHeaderHtml("vcard", 20, 0, PictureTag(Picture::Folder), 1, sort_column, ascending);
    head += SortHeaderHtml("vcard", 20, 1, PictureTag(Picture::PhoneSmall), 1, sort_column, ascending);
    head += SortHeaderHtml("vcard", 20, 2, "VIP", 1, sort_column, ascending);
    head += SortHeaderHtml("vcard", 60, 3, "姓名", 0, sort_column, ascending);
    if (state.kind == kContactAddressBook) {
      // Counts the places drawn, while 4 + bit is the sort column. With mask 5 (bits 0 and 2) the
      // places are 4 and 5, but the sort columns are 4 and 6.
      std::size_t column = 4;
      for (int bit = 0; bit < kColumnCount; ++bit) {
        if (!(state.columns & (1 << bit))) continue;
        head += SortHeaderHtml("vcard", 0, 4 + bit, "<nobr>" + std::string(kColumnNames[bit]) + "</nobr>", 0, sort_column, ascending);
        table.Fit(column++, TextWidth(kColumnNames[bit]));
      }
    } else {
      head += SortHeaderHtml("vcard", 0, 4, "私人电话", 0, sort_column, ascending);
      head += SortHeaderHtml("vcard", 50, 5, "存储位置", 0, sort_column, ascending);
    }
    head += "</tr>\n";
    for (std::size_t position = 0; position < order.size(); ++position) {
      const ContactRecord& r = records[order[position]];
      // The order covers both kinds, so the other kind is skipped here. position still counts the
      // skipped ones, because the page looks it up in an order that holds them too: with kinds A,
      // B, A and A shown, the rows carry 0 and 2.
      if (r.kind != state.kind) continue;
      const bool differs = RowDiffers(state.phone_read, r.presence);
      // An invalid record's row gets no position, in keeping with Select, which gives only valid
      // records.
      std::string& row = r.valid ? table.Row(differs, 1, position) : table.Row(differs);
      if (!r.valid) {
        row += "<td></td><td></td><td></td><td nowrap>[无效]</td>";
        table.Fit(3, TextWidth("[无效]"));
      } else {
        // The placeholder gives a nameless record something to click on.
        const std::string name = r.name.empty() ? std::string("[无]") : HtmlEscape(r.name);
        row += ListMarkCellHtml(r.presence & InLocal);
        row += ListMarkCellHtml(r.presence & OnPhone);
        row += ListMarkCellHtml(r.vip == 1);
        row += ListLinkCellHtml(name, true);
        // Measured on the raw name: the escaped one would count &amp; as five characters where one
        // is shown.
        table.Fit(3, TextWidth(r.name.empty() ? std::string_view("[无]") : std::string_view(r.name)));
      }
      // Runs for invalid records too, so that their rows have as many cells as the heading.
      if (state.kind == kContactAddressBook) {
        std::size_t column = 4;
        for (int bit = 0; bit < kColumnCount; ++bit) {
          if (!(state.columns & (1 << bit))) continue;
          const std::string& value = ColumnField(r, bit);
          AppendFieldCell(row, bit, value);
          table.Fit(column++, TextWidth(value));
        }
      } else {
        // Bit 0 is passed for both cells just to get plain text; the location is not an optional
        // column.
        AppendFieldCell(row, 0, r.homePhone);
        AppendFieldCell(row, 0, r.location);
      }
      row += "</tr>\n";
    }
    table.FinishInto(html);
  }
  frame.scroll_top = state.scroll_top;
  return PageFrameHtml(frame);
}

std::vector<std::size_t> SortedOrder(std::span<const ContactRecord> records, int column, bool ascending,
                                     int shown_kind) {
  // Column 14 is 4 + 10, the last optional column. A number outside the range, as a setting might
  // hold, sorts by name.
  if (column < 0 || column > 14) column = 3;
  // Text keys compare in the program's GBK order, so they are converted once, not per comparison.
  std::vector<std::string> keys(records.size());
  // Column 5 means two things: the work phone in the address book, the storage location in the
  // phonebook. That is why the shown kind is needed.
  auto text_of = [&](const ContactRecord& r) -> const std::string& {
    switch (column) {
      case 2:
      case 3: return r.name;
      case 4: return r.homePhone;
      case 5: return shown_kind == kContactAddressBook ? r.workPhone : r.location;
      default: return ColumnField(r, column - 4);
    }
  };
  // Keys share the records' indices, so the comparison can look them up directly. Columns 0 and 1
  // don't need text and leave them empty.
  if (column >= 2)
    for (std::size_t i = 0; i < records.size(); ++i) keys[i] = Utf8ToGbk(text_of(records[i]));
  // Columns 2 and 3 both compare the VIP mark first and then the name, but in opposite directions.
  // With A and C plain and B a VIP, ascending gives A, C, B by column 2 and B, A, C by column 3,
  // so the name order puts VIPs on top.
  auto compare = [&](std::size_t a, std::size_t b) -> int {
    const ContactRecord& x = records[a];
    const ContactRecord& y = records[b];
    switch (column) {
      // Only the sign matters: ascending puts records without the local mark first. Equal marks
      // give 0, a tie.
      case 0: return (x.presence & InLocal) - (y.presence & InLocal);
      case 1: return ((x.presence & OnPhone) - (y.presence & OnPhone));
      case 2:
        if (x.vip != y.vip) return x.vip - y.vip;
        break;
      case 3:
        if (x.vip != y.vip) return y.vip - x.vip;
        break;
      default: break;
    }
    return keys[a].compare(keys[b]);
  };
  // Calls the overload that takes a count and a comparison, not this function again. It covers
  // every record, whatever its kind.
  return SortedOrder(records.size(), compare, ascending);
}

}  // namespace phonaria
