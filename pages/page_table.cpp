#include "pages/page_table.h"

#include <array>

#include "app/settings/settings.h"

#include "pages/archive/archive_page.h"
#include "pages/contacts/contact_store.h"
#include "pages/ebook/ebook_page.h"
#include "pages/explorer/explorer_page.h"
#include "pages/explorer/file_pane_routes.h"
#include "pages/help/help_page.h"
#include "pages/info/info_page.h"
#include "pages/pictures/pictures_page.h"
#include "pages/ringtones/ringtone_page.h"
#include "pages/sms/sms_page.h"
#include "pages/vcalendar/vcalendar_page.h"
#include "pages/vcard/card_folder.h"
#include "pages/vcard/vcard_page.h"

namespace phonaria {

namespace {

// The short-message page performs the tray's automatic check.
constexpr BackgroundCheckTexts kMessageCheck = {
    .menu = "检查短消息",
    .period_menu = "自动检查短消息",
    .nothing_found = "没有短消息",
    .found = "有%i条新的短消息",
    .period_section = "SMS",
    .period_key = "AutoCheckPeriod",
    .show_command = "read=mobile",
};

// The recipient of the last message lasts one run only.
void ForgetLastRecipient() { Settings::Global().Delete("SMS\\Default", "RecipientAddress"); }

// The local contacts are in the store from the start: the message pages look names up in it.
void LoadLocalContacts() { Contacts().LoadLocal(); }
// With the main window the store goes, phone side and local side alike.
void ForgetContacts() { Contacts().ForgetPhone(-1); }

// In toolbar order; the count follows from the entries.
const auto kPages = std::to_array<PageEntry>({
    {.key = "info", .title = "手机信息", .toolbar_text = "手机信息", .toolbar_prompt = "手机信息", .toolbar_icon = "toolbar/info.svg",
     .feature = "查看手机的基本信息。", .feature_command = "help",
     .make = MakeInfoPage, .root_command = kSystemFolderCommand},
    {.key = "sms", .title = "短消息", .toolbar_text = "短消息", .toolbar_prompt = "短消息", .toolbar_icon = "toolbar/messages.svg",
     .feature = "管理/备份和发送手机短消息。", .feature_command = "help",
     .make = MakeSmsPage, .background_check = &kMessageCheck, .at_start = ForgetLastRecipient},
    {.key = "logo", .title = "图片", .toolbar_text = "图片", .toolbar_prompt = "图片", .toolbar_icon = "toolbar/pictures.svg",
     .feature = "管理手机待机图片/屏幕保护。", .feature_command = "help",
     .make = MakePicturesPage},
    {.key = "ringtone", .title = "铃声", .toolbar_text = "铃声", .toolbar_prompt = "铃声", .toolbar_icon = "toolbar/ringtones.svg",
     .feature = "铃声下载和发送到手机", .feature_command = "help=1",
     .make = MakeRingtonePage},
    {.key = "vcard", .title = "通讯录", .toolbar_text = "通讯录", .toolbar_prompt = "通讯录/电话簿", .toolbar_icon = "toolbar/contacts.svg",
     .feature = "管理手机通讯录/电话簿", .feature_command = "help=1",
     .make = MakeVCardPage, .install_routes = InstallCardFolderRoutes, .at_start = LoadLocalContacts,
     .at_exit = ForgetContacts},
    {.key = "vcalendar", .title = "日程", .toolbar_text = "日程", .toolbar_prompt = "日程", .toolbar_icon = "toolbar/calendar.svg",
     .feature = "管理手机日程", .feature_command = "help=1",
     .make = MakeVCalendarPage},
    {.key = "ebook", .title = "电子书", .toolbar_text = "电子书", .toolbar_prompt = "电子书", .toolbar_icon = "toolbar/ebook.svg",
     .feature = "制作、阅读，上传电子书", .feature_command = "help=1",
     .make = MakeEbookPage},
    {.key = "explorer", .title = "浏览器", .toolbar_text = "浏览器", .toolbar_prompt = "浏览器", .toolbar_icon = "toolbar/explorer.svg",
     .feature = "管理手机文件、格式化。",
     .make = MakeExplorerPage, .install_routes = InstallFilePaneRoutes, .file_pane = true},
    {.key = "help", .title = "帮助", .toolbar_text = "帮助", .toolbar_prompt = "帮助", .toolbar_icon = "toolbar/help.svg",
     .make = MakeHelpPage, .help_command = "version"},
    // No page of its own: the File menu's backup and restore of the whole phone.
    {.key = "archive", .title = "备份", .make = MakeArchivePage, .hidden = true, .file_menu = ArchiveFileMenu()},
});

}  // namespace

PageTable ProgramPages() { return kPages; }

}  // namespace phonaria
