// The short-message page's popup menus: the menu of one message (by its status and the
// list's source) and the settings menu's view items.
#pragma once

#include <vector>

#include "app/ui.h"
#include "pages/sms/sms_list.h"
#include "pages/sms/sms_view.h"

namespace phonaria {

// Ids of the page's popup menus.
enum SmsMenuId : int {
  kSmsMenuShowFileName = 4000,
  kSmsMenuShowId = 4001,
  kSmsMenuShowStatusReport = 4002,
  kSmsMenuShowFileTime = 4003,
  kSmsMenuShowName = 4004,
  kSmsMenuMarkRead = 4005,
  kSmsMenuSend = 4006,
  kSmsMenuSendAgain = 4007,
  kSmsMenuForward = 4008,
  kSmsMenuReply = 4009,
  kSmsMenuDelete = 4010,
};

// The items of a message's menu: reply, forward, mark read, send, send again by status (mark
// read and send from storage only for the phone's storage), then a separator, and delete last.
std::vector<MenuItem> MessageMenuItems(int status, SmsSource source);

// The popup "显示项目" with the view options checked.
MenuItem ViewOptionsMenu(const SmsViewOptions& options);

}  // namespace phonaria
