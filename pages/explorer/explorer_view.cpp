/*
 * Builds the side column in one pass from top to bottom: command links, the root, a line for each
 * path component, the subfolders, then the summary. The loop over the path leaves its depth behind
 * for indenting the subfolders, and the loop over the entries draws the folders while gathering
 * the counts and sizes the summary prints.
 */
#include "pages/explorer/explorer_view.h"

#include <algorithm>

#include "app/kit/page_frame.h"
#include "app/kit/page_html.h"
#include "app/kit/pictures.h"
#include "app/util/byte_size.h"
#include "pages/explorer/explorer_names.h"

namespace phonaria {

namespace {

std::string FolderImage(Picture folder) { return PictureTag(folder, "align='texttop'"); }

std::string Indent(int depth) {
  std::string indent;
  for (int i = 0; i < depth; ++i) indent += "&nbsp;";
  return indent;
}

}  // namespace

std::string ExplorerPageHtml(std::string_view current_path, const FolderEntryList& entries, PhoneMemory memory,
                             bool online) {
  // The main part of the page is the file pane beside the view: the frame has no main column.
  PageFrame frame;
  std::string& html = frame.side;
  html += "<b>文件夹</b>&nbsp;<a href=\"/explorer/refresh\">刷新</a>&nbsp<a href=\"/explorer/format\">格式化</a><br><hr>";
  const bool root = current_path.empty() || current_path == "\\";
  html += "<a href='" + BrowseLink("\\") + "'>" + FolderImage(root ? Picture::TreeFolderOpen : Picture::TreeFolderClosed) +
          "\\</a><br>";
  // The path as a tree: one line per component, the last one open.
  int depth = 0;
  if (!root) {
    std::size_t start = 1;
    // For "\A\B" the first round links "\A" and shows "A"; the second links the whole path, shows
    // "B" and is marked last. The final start lies past the end and stops the loop. A trailing "\"
    // would add a line with an empty name, so the path must come without one.
    while (start <= current_path.size()) {
      std::size_t end = current_path.find('\\', start);
      if (end == std::string_view::npos) end = current_path.size();
      ++depth;
      const bool last = end == current_path.size();
      html += Indent(depth) + "<a href='" + BrowseLink(current_path.substr(0, end)) + "'>" +
              FolderImage(last ? Picture::TreeFolderOpen : Picture::TreeFolderClosed) +
              HtmlEscape(current_path.substr(start, end - start)) + "</a><br>";
      start = end + 1;
    }
  }
  // Subfolders one level deeper; files are only counted.
  const std::string indent = Indent(depth + 1);
  // The root already ends in "\", so its subfolder links become "\Name" and not "\\Name".
  const std::string folder = WithTrailingBackslash(current_path);
  int folders = 0, files = 0;
  long long total = 0;
  for (const FolderEntry& entry : entries) {
    if (entry.is_folder) {
      ++folders;
      html += indent + "<a href='" + BrowseLink(folder + entry.name) + "'>" + FolderImage(Picture::TreeFolderClosed) +
              HtmlEscape(entry.name) + "</a><br>";
    } else {
      ++files;
      // Sizes of zero or below, such as the -1 of an unknown size, still count as a file but must
      // not lower the total.
      if (entry.size > 0) total += entry.size;
    }
  }
  if (online) {
    html += "<hr>";
    if (files || folders) {
      html += "文件夹信息<br>";
      if (folders) html += "&nbsp;" + std::to_string(folders) + "个子文件夹<br>";
      if (files) html += "&nbsp;" + std::to_string(files) + "个文件<br>&nbsp;空间: " + FormatByteSize(total) + "<br>";
    } else {
      html += "没有文件<br>";
    }
    if (memory.total != -1 && memory.free != -1) {
      // If more is reported free than the total, used space shows as zero instead of a negative
      // size.
      html += "<br>驱动器信息<br>&nbsp;容量: " + FormatByteSize(memory.total) + "<br>&nbsp;已用: " +
              FormatByteSize(std::max(0LL, memory.total - memory.free)) + "<br>&nbsp;可用: " +
              FormatByteSize(memory.free);
    }
  }
  return PageFrameHtml(frame);
}

}  // namespace phonaria
