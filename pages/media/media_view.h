// The pieces the pictures and ringtones pages' documents share: the help text's shape, the
// links of the list sources, a maker's name with its mail link, and the links under a
// gallery's list (the maker's upload page, or the download of the page and of all of it).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace phonaria {

// "功能：" and its `features`, then "操作要点：" and its `points`: each line after a bullet,
// followed by "<br>". The lines are the program's HTML.
std::string MediaHelpHtml(std::span<const std::string_view> features, std::span<const std::string_view> points);

// One link item per source name, the n-th to "/<page_key>/class=<n>".
std::string SourceLinksHtml(std::string_view page_key, std::span<const std::string_view> names);

// A maker's name (escaped), as a link to "mailto:" + `email` when one is given.
std::string AuthorHtml(std::string_view author, std::string_view email);

// The link to the maker's upload page (a new window): "我有好的<noun>愿意和大家分享".
std::string ShareLinkHtml(std::string_view upload_address, std::string_view noun);

// "下载本页<noun>" and "下载全部<all_name>" (escaped), to the page's "download=page" and
// "download=all".
std::string DownloadLinksHtml(std::string_view page_key, std::string_view noun, std::string_view all_name);

}  // namespace phonaria
