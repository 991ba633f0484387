// The short-message page's popup menus: the menu of one message (by its status and the
// list's source) and the settings menu's view items.
#pragma once

#include <vector>

#include "app/frame_ids.h"
#include "app/ui.h"
#include "pages/sms/sms_list.h"
#include "pages/sms/sms_view.h"

namespace phonaria {

// Ids of the page's popup menus, in the range the view gives the shown page's menus.
enum SmsMenuId : int {
  kSmsMenuShowFileName = kCmdPageMenuFirst,
  kSmsMenuShowId,
  kSmsMenuShowStatusReport,
  kSmsMenuShowFileTime,
  kSmsMenuShowName,
  kSmsMenuMarkRead,
  kSmsMenuSend,
  kSmsMenuSendAgain,
  kSmsMenuForward,
  kSmsMenuReply,
  kSmsMenuDelete,
};
static_assert(int{kSmsMenuDelete} < int{kCmdAutoCheckFirst}, "clear of the automatic check's periods");

// The items of a message's menu: reply, forward, mark read, send, send again by status (mark
// read and send from storage only for the phone's storage), then a separator, and delete last.
std::vector<MenuItem> MessageMenuItems(int status, SmsSource source);

// The popup "显示项目" with the view options checked.
MenuItem ViewOptionsMenu(const SmsViewOptions& options);

}  // namespace phonaria
