/*
 * Builds HTML fragments from the arguments alone and keeps no state, so the functions can be
 * called in any order. Authors, mail addresses, upload addresses and the download-all name are
 * escaped here; help lines, page keys and nouns are inserted unchanged, so they must already be
 * valid HTML.
 */
#include "pages/media/media_view.h"

#include "app/kit/page_html.h"
#include "app/kit/pictures.h"
#include "app/util/html_escape.h"

namespace phonaria {

std::string MediaHelpHtml(std::span<const std::string_view> features, std::span<const std::string_view> points) {
  const std::string arrow = PictureTag(Picture::Bullet);
  std::string html = "<b>功能：</b><br><br>";
  for (std::string_view line : features) html += arrow + std::string(line) + "<br>";
  html += "<br><b>操作要点：</b><br><br>";
  for (std::string_view line : points) html += arrow + std::string(line) + "<br>";
  return html;
}

std::string SourceLinksHtml(std::string_view page_key, std::span<const std::string_view> names) {
  std::string html;
  // The position becomes the command's number: the first name leads to class=0, which the pictures
  // page takes as the local folder. Reordering the names changes what each link opens.
  for (std::size_t i = 0; i < names.size(); ++i)
    html += LinkItemHtml(names[i], "/" + std::string(page_key) + "/class=" + std::to_string(i), false);
  return html;
}

std::string AuthorHtml(std::string_view author, std::string_view email) {
  if (email.empty()) return HtmlEscape(author);
  return "<a href=\"" + HtmlEscape("mailto:" + std::string(email)) + "\">" + HtmlEscape(author) + "</a>";
}

std::string ShareLinkHtml(std::string_view upload_address, std::string_view noun) {
  return "<a href=\"" + HtmlEscape(upload_address) + "\" target=\"_blank\">我有好的" + std::string(noun) +
         "愿意和大家分享</a>";
}

std::string DownloadLinksHtml(std::string_view page_key, std::string_view noun, std::string_view all_name) {
  const std::string key(page_key);
  return "<a href=\"/" + key + "/download=page\">下载本页" + std::string(noun) + "</a>&nbsp" + "<a href=\"/" + key +
         "/download=all\">下载全部" + HtmlEscape(all_name) + "</a>";
}

}  // namespace phonaria
