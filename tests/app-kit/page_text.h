// Page text the kit's tests expect, written out once: the beginning of every page
// (head, styles, the outer table and the phone picture in the left column).
#pragma once

#include <string_view>

namespace phonaria::test {

inline constexpr std::string_view kPageBeginHtml =
    "<html>\n<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"
    "<meta name=\"MSThemeCompatible\" content=\"Yes\">\n"
    "<style type=\"text/css\">\n"
    ".BodyText { COLOR: black; FONT-FAMILY: 宋体, MS Song, \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", "
    "\"WenQuanYi Zen Hei\", \"Source Han Sans SC\", \"Droid Sans Fallback\"; FONT-SIZE: 9pt }\n"
    "th { font-weight: normal; background-color: #A2C0FF; text-align: left }\n"
    ".oddrow { background-color: #EFEFEF }\n"
    ".diffrow { background-color: #C1FFFF }\n"
    "A:link, A:visited, A:active { text-decoration: none; color: #103E97 }\n"
    "A:hover { text-decoration: underline; color: #1884DA }\n"
    "</style>\n</head>\n"
    "<body bgcolor=\"WHITE\" class=\"BodyText\">\n"
    "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" CLASS=\"BodyText\">\n"
    "<tr>\n<td width=\"110\" valign=\"top\">\n"
    "<img src='/res/bitmap/phone.png' border=0 width=110>\n";

}  // namespace phonaria::test
