// The frame every page document shares, written in one place: the head, the left column with
// the phone picture, the main column opening with the title and link bar, the page's content
// and the end. A view function fills in a PageFrame and has PageFrameHtml write it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

struct PageFrame {
  // Scripts the document's content calls, at the top of the left column under the picture.
  std::string scripts = {};
  // What the left column shows under the phone picture.
  std::string side = {};
  // The title of the title bar. A page without one (the file manager, whose main part is the
  // file pane beside the view) has no main column: its document ends after the left column.
  std::optional<std::string_view> title = {};
  // The link bar's entries (LinkItemHtml each).
  std::string links = {};
  // The main column under the link bar.
  std::string content = {};
  // Not 0: the script that scrolls the view back to this position follows the content.
  int scroll_top = 0;
};

// The whole document of `frame`.
std::string PageFrameHtml(const PageFrame& frame);

}  // namespace phonaria
