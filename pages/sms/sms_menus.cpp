/*
 * Builds the popup menus afresh on each call from the arguments alone. The status of a message
 * picks its group of actions, the source of the list narrows that group, and delete closes the
 * menu in every case.
 */
#include "pages/sms/sms_menus.h"

namespace phonaria {

std::vector<MenuItem> MessageMenuItems(int status, SmsSource source) {
  const bool storage = source == SmsSource::kPhoneStorage;
  std::vector<MenuItem> menu;
  switch (status) {
    case SmsStatus::Unread:
    case SmsStatus::Read:
      menu.push_back({kSmsMenuReply, "答复"});
      menu.push_back({kSmsMenuForward, "转发"});
      if (status == SmsStatus::Unread && storage) menu.push_back({kSmsMenuMarkRead, "标记为“已读”"});
      menu.push_back(MenuItem::Separator());
      break;
    case SmsStatus::Unsent:
      // Outside the phone's storage only the send-again command is offered, under the plain send
      // label. The same id thus appears with three different texts across these cases, so a
      // handler must go by id, not by text.
      if (storage) {
        menu.push_back({kSmsMenuSend, "发送"});
        menu.push_back({kSmsMenuSendAgain, "重新发送"});
      } else {
        menu.push_back({kSmsMenuSendAgain, "发送"});
      }
      menu.push_back({kSmsMenuForward, "转发"});
      menu.push_back(MenuItem::Separator());
      break;
    case SmsStatus::Sent:
      menu.push_back({kSmsMenuSendAgain, "再次发送"});
      menu.push_back({kSmsMenuForward, "转发"});
      menu.push_back(MenuItem::Separator());
      break;
    case SmsStatus::UnreadStatusReport:
      if (storage) menu.push_back({kSmsMenuMarkRead, "标记为“已读”"});
      menu.push_back(MenuItem::Separator());
      break;
    // Read reports and unknown statuses get delete alone, with no separator above it.
    default:
      break;
  }
  menu.push_back({kSmsMenuDelete, "删除"});
  return menu;
}

MenuItem ViewOptionsMenu(const SmsViewOptions& options) {
  MenuItem shown;
  shown.text = "显示项目";
  // The last value of each row is the option's state at this moment, so the menu has to be built
  // again after a toggle.
  shown.submenu = {
      {kSmsMenuShowId, "标识", false, options.show_id},
      {kSmsMenuShowStatusReport, "状态报告", false, options.show_status_report},
      {kSmsMenuShowFileName, "文件名", false, options.show_file_name},
      {kSmsMenuShowFileTime, "文件时间", false, options.show_file_time},
      {kSmsMenuShowName, "在通讯录中查找姓名", false, options.show_name},
  };
  return shown;
}

}  // namespace phonaria
