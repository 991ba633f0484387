// Cleaning of HTML that comes from outside servers (news fragments, gallery
// texts) before it is placed into one of the program's pages.
#pragma once

#include <string>
#include <string_view>

namespace phonaria {

// Returns the fragment rebuilt from an allow-list: only simple formatting,
// table, list, link and picture elements survive, with presentational
// attributes; scripts, styles, frames, forms, objects, comments and every
// other element are dropped (script-like elements with their content). Event
// attributes, style, id and name never survive. Links and pictures keep only
// absolute addresses of outside web servers (IsOutsideWebAddress), so nothing
// can reach the program's own commands or run script; links open in a new
// window. Text is re-escaped (a line end in an attribute value as a character
// reference, so a fragment gains no line ends), unclosed elements are closed at the end and
// stray closing tags are dropped, so the fragment cannot break out of the
// place it is put.
std::string SanitizeOutsideHtml(std::string_view html);

}  // namespace phonaria
