// The short-message page's command table, its menus and their handlers. A handler runs on
// the UI thread: local files are read and written there; phone work goes to the worker with
// a copy of what it needs and hands back what it read or did, which changes the list on the
// UI thread.
#include <filesystem>

#include "app/frame_ids.h"
#include "app/kit/sort_setting.h"
#include "app/main_frame.h"
#include "app/util/text.h"
#include "pages/contacts/contact_store.h"
#include "pages/sms/compose_dialog.h"
#include "pages/sms/sms_files.h"
#include "pages/sms/sms_send.h"
#include "pages/sms/sms_menus.h"
#include "pages/sms/sms_page.h"
#include "pages/sms/sms_tasks.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// The fallback applies while the setting has not been stored; any stored number other than 0
// counts as on.
bool ReadOption(std::string_view key, bool fallback) {
  return Settings::Global().GetInt(kSmsViewSection, key, fallback ? 1 : 0) != 0;
}

// A listed index: decimal digits only, not 0.
std::optional<int> ParseIndex(std::string_view text) {
  const std::optional<int> value = WholeNumber<int>(text);
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

std::string AboutMessage(const SmsMessage& message) { return message.number + "\r\n" + message.JoinedText(); }

bool Confirm(const std::string& text) {
  return Ui::MessageBox(text, MessageIcon::kQuestion, MessageButtons::kYesNo) == MessageAnswer::kYes;
}

void Warn(const std::string& text) { Ui::MessageBox(text, MessageIcon::kWarning, MessageButtons::kOk); }

}  // namespace

SmsPage::SmsPage() {
  options_.show_file_name = ReadOption("ShowFileName", false);
  options_.show_id = ReadOption("ShowId", false);
  options_.show_status_report = ReadOption("ShowStatusReport", true);
  options_.show_file_time = ReadOption("ShowFileTime", false);
  options_.show_name = ReadOption("ShowName", true);
  const SortSetting sort{kSmsViewSection, kColumnTime};
  SetSort(sort.Column(), sort.Ascending());
  // The background check is not an address: the frame starts it through CheckInBackground
  // without showing this page, which an address of the page would do.
  SetCommands({
      {"read=sim", "读取SIM卡短消息", [this](std::string_view) { return ReadStorageCommand(false); }},
      {"read=mobile", "读取手机短消息", [this](std::string_view) { return ReadStorageCommand(true); }},
      {"read=smsfolder", "从手机SMS文件夹读取短消息", [this](std::string_view) { return ReadSmsFolderCommand(); }},
      {"read=folder", "从文件夹读取短消息(SMI/SMO文件)", [this](std::string_view) { return ReadFolderCommand(); }},
      {"read=file", "从文件读取短消息", [this](std::string_view) { return OpenFileCommand(); }},
      {"new", "创建新的短消息", [this](std::string_view) { return Compose(std::nullopt); }},
      {"write=file", "保存当前的短消息到文件", [this](std::string_view) { return SaveFileCommand(); }},
      {"setting", "设置", [this](std::string_view) { return SettingsMenu(); }},
      {"id=", "发送/删除/编辑短消息", [this](std::string_view index) { return MessageMenu(index); }},
      {"delete=all", "删除全部短消息", [this](std::string_view) { return DeleteAllCommand(); }},
      {"help", "操作说明", [this](std::string_view) { return HelpCommand(); }},
  });
}

Reply SmsPage::ReadStorageCommand(bool phone_memory) {
  return Reply::Work(
      [phone_memory] {
        // Without a phone the result is an empty list, and it is still shown, so a failed
        // connection replaces what was listed before.
        PhoneLink* link = ConnectPhone(false);
        return link ? ReadStorage(*link, phone_memory) : SmsList();
      },
      [this](SmsList read) { return Show(std::move(read)); });
}

Reply SmsPage::ReadSmsFolderCommand() {
  return Reply::Work(
      [] {
        PhoneLink* link = ConnectPhone(false);
        SmsList read;
        if (link) {
          read = ReadSmsFolder(*link);
        } else {
          // The empty list still names the SMS folder as its source, because later commands branch
          // on the source and not on whether anything was read.
          read.source = SmsSource::kPhoneSmsFolder;
        }
        return read;
      },
      [this](SmsList read) { return Show(std::move(read)); });
}

Reply SmsPage::ReadFolderCommand() {
  std::string folder = Settings::Global().GetString("SMS", "RecentFolder");
  // `folder` goes in as the starting place and comes back as the choice. Cancelling leaves both
  // the shown list and the stored folder alone.
  if (!BrowseForFolder("选择短消息文件(SMI/SMO)所在目录", folder)) return Outcome::kKeep;
  // The empty test must come first, since back() on an empty string is undefined. The path is
  // stored and shown with its closing slash.
  if (folder.empty() || folder.back() != '/') folder += '/';
  SmsFolderReading reading = ReadSmsFolderFiles(folder);
  // Problems are reported one by one but do not stop the command: whatever could be read is still
  // listed.
  for (const std::string& problem : reading.problems) Warn(problem);
  Settings::Global().SetString("SMS", "RecentFolder", folder);
  if (reading.list.empty()) {
    Ui::MessageBox("指定的目录中找不到SMI或SMO短消息文件\r" + folder, MessageIcon::kInformation, MessageButtons::kOk);
    SetStatusText("没有短消息");
  } else {
    SetStatusText("共" + std::to_string(reading.list.size()) + "条短消息");
  }
  // Done for an empty result too, so a folder without messages replaces the old list with an empty
  // one under the new caption.
  reading.list.caption = "短消息: " + folder;
  return Show(std::move(reading.list));
}

Reply SmsPage::OpenFileCommand() {
  FileChooser dialog(true, "", "", FileChooser::kFileMustExist,
                       "短消息列表(*.sml)|*.sml|短消息文件(*.smi;*.smo)|*.smi;*.smo||");
  dialog.title = "请选择短消息列表(SML)或者短消息文件(SMI/SMO)";
  if (dialog.ShowModal() != kIdOk) return Outcome::kKeep;
  const std::string path = dialog.ChosenPath();
  OpenedSmsFile opened = OpenSmsFile(path);
  // The two failures differ. A file that cannot be opened keeps the current list, while one that
  // opens but fails in reading goes on, and what was read from it is shown.
  if (opened.result == OpenedSmsFile::Result::kOpenFailed) {
    Warn("无法打开指定的文件\r" + path);
    return Outcome::kKeep;
  }
  if (opened.result == OpenedSmsFile::Result::kOk) {
    SetStatusText("共" + std::to_string(opened.announced) + "条短消息");
  } else {
    Warn("读取短消息失败\r" + path);
    SetStatusText("没有短消息");
  }
  opened.list.caption = "短消息: " + path;
  return Show(std::move(opened.list));
}

Reply SmsPage::SaveFileCommand() {
  // The help view has no messages to write, so it is refused along with an empty list.
  if (list_.source == SmsSource::kHelpShown || list_.empty()) return Outcome::kKeep;
  FileChooser dialog(false, "sml", "", FileChooser::kOverwritePrompt, "短消息列表(*.sml)|*.sml||");
  dialog.title = "请输入或选择要保存的短消息列表文件名";
  if (dialog.ShowModal() != kIdOk) return Outcome::kKeep;
  const std::string path = dialog.ChosenPath();
  if (!SaveSmsList(path, list_)) {
    Warn("保存短消息失败\r" + path);
    return Outcome::kKeep;
  }
  SetStatusText("保存短消息成功");
  // A list read from local files takes the saved path as its caption, which also replaces the
  // "unsaved" caption set by Delete. A list from the phone keeps its caption, as it still shows
  // the phone.
  if (list_.source != SmsSource::kLocalFiles) return Outcome::kKeep;
  list_.caption = "短消息: " + path;
  return Outcome::kRedraw;
}

Reply SmsPage::HelpCommand() {
  // Help takes the place of the list, so the messages must be read again afterwards. The source is
  // set after clearing, and it is what makes SaveFileCommand and DeleteAllCommand do nothing.
  list_.Clear();
  list_.source = SmsSource::kHelpShown;
  return Outcome::kRedraw;
}

Reply SmsPage::MessageMenu(std::string_view argument) {
  const std::optional<int> index = ParseIndex(argument);
  // The number comes from an address and may name a message that is gone or be no number at all;
  // both end as a null pointer and change nothing.
  const SmsMessage* message = index ? list_.Find(*index) : nullptr;
  if (!message) return Outcome::kKeep;
  // Set before the menu opens, because OnMenuCommand receives just the command id and takes the
  // message from here.
  selected_index_ = *index;
  const int chosen = Ui::PopupMenu(MessageMenuItems(message->status, list_.source));
  return chosen ? OnMenuCommand(chosen) : Reply(Outcome::kKeep);
}

Reply SmsPage::SettingsMenu() {
  std::vector<MenuItem> menu = {ViewOptionsMenu(options_)};
  AppendAutoCheckMenu(menu);
  const int chosen = Ui::PopupMenu(menu);
  // The automatic check uses four consecutive ids, so the range test relies on their staying
  // together.
  if (chosen >= kCmdAutoCheckFirst && chosen <= kCmdAutoCheckFirst + 3) {
    // The periods are the main frame's: it writes the setting and restarts its timer.
    if (MainFrame* frame = MainFrame::Instance()) frame->OnCommand(chosen);
    return Outcome::kKeep;
  }
  return chosen ? OnMenuCommand(chosen) : Reply(Outcome::kKeep);
}

// The member pointer lets one function flip whichever option it is given and store it under its
// key. `redraw_if` is false when the listed messages have nothing the option would show, for
// example file names when no message has one; the choice is stored all the same.
Reply SmsPage::ToggleOption(bool SmsViewOptions::*option, std::string_view key, bool redraw_if) {
  options_.*option = !(options_.*option);
  Settings::Global().SetInt(kSmsViewSection, key, options_.*option ? 1 : 0);
  return redraw_if ? Outcome::kRedraw : Outcome::kKeep;
}

// Works in two stages: the view options come first because they need no message, and the commands
// after the lookup act on the selected one.
Reply SmsPage::OnMenuCommand(int id) {
  switch (id) {
    case kSmsMenuShowFileName:
      return ToggleOption(&SmsViewOptions::show_file_name, "ShowFileName", list_.any_name());
    case kSmsMenuShowId:
      return ToggleOption(&SmsViewOptions::show_id, "ShowId", list_.any_reference());
    case kSmsMenuShowStatusReport:
      return ToggleOption(&SmsViewOptions::show_status_report, "ShowStatusReport", true);
    case kSmsMenuShowFileTime:
      return ToggleOption(&SmsViewOptions::show_file_time, "ShowFileTime", list_.any_name());
    case kSmsMenuShowName:
      return ToggleOption(&SmsViewOptions::show_name, "ShowName", true);
    default:
      break;
  }
  // MarkRead, SendStored and Delete count on this check; the last two dereference the result of
  // Find without testing it again. A new caller of them must make the same check.
  if (!list_.Find(selected_index_)) return Outcome::kKeep;
  switch (id) {
    case kSmsMenuMarkRead:
      return MarkRead();
    case kSmsMenuSend:
      return SendStored();
    case kSmsMenuDelete:
      return Delete();
    case kSmsMenuSendAgain:
    case kSmsMenuForward:
    case kSmsMenuReply: {
      // Send again keeps number and text. Forwarding "hello" from 123 leaves the recipients empty
      // and starts the text with "Fw: [123]" on a line of its own, while a reply goes to 123 with
      // "Re: hello".
      const SmsMessage& message = *list_.Find(selected_index_);
      const std::string text = message.JoinedText();
      if (id == kSmsMenuSendAgain) return Compose(std::pair{message.number, text});
      if (id == kSmsMenuForward) return Compose(std::pair{std::string(), "Fw: [" + message.number + "]\r\n" + text});
      return Compose(std::pair{message.number, "Re: " + text});
    }
    default:
      return Outcome::kKeep;
  }
}

Reply SmsPage::Compose(std::optional<std::pair<std::string, std::string>> prefill) {
  // Without a prefill the dialog opens with the remembered draft and saves it on closing; with
  // one, the settings stay untouched.
  std::optional<ComposedMessage> composed =
      ComposeMessage(prefill ? std::optional(ComposePrefill{std::move(prefill->first), std::move(prefill->second)})
                             : std::nullopt);
  if (!composed) return Outcome::kKeep;
  // The storage choice is copied here on the UI thread, so the worker does not read list_ while
  // the page may be changing it.
  return Reply::Work(
      [message = std::move(*composed), phone_memory = list_.use_phone_memory]() -> std::optional<SmsList> {
        PhoneLink* link = ConnectPhone(false);
        if (!link) return std::nullopt;
        const SendReport report =
            SendMessages(*link, message, [](std::string_view number) { return Contacts().LookupName(number); });
        // nullopt tells the UI step to leave the list as it is, both here and when no phone was
        // found. When something was stored, the shown list is out of date and is replaced by a
        // fresh reading.
        if (!report.stored) return std::nullopt;
        // What was stored is shown: the storage is read again, its own texts following the end text.
        return ReadStorage(*link, phone_memory);
      },
      [this](std::optional<SmsList> read) { return read ? Show(std::move(*read)) : Outcome::kKeep; });
}

Reply SmsPage::MarkRead() {
  if (list_.source != SmsSource::kPhoneStorage) return Outcome::kKeep;
  // Copied because selected_index_ belongs to the UI thread and another menu may change it while
  // the phone is busy.
  const int index = selected_index_;
  return Reply::PhoneWork(
      [index, phone_memory = list_.use_phone_memory](PhoneLink& link) {
        // Marking is done by reading the message from the phone once more; the text that comes
        // back is not used. The storage must be selected first, since an index counts within one
        // storage: number 3 on the SIM card is not number 3 in the phone.
        if (!SelectListStorage(link, phone_memory) || !link.ReadMessage(index)) {
          SetStatusText("标记短消息为已读失败");
          return false;
        }
        return true;
      },
      [this, index](bool marked) {
        if (!marked) return Outcome::kKeep;
        // The list follows the phone and not the other way round: the row changes once the phone
        // has answered, and a failure leaves it as it was.
        list_.MarkRead(index);
        return Changed(true);
      });
}

Reply SmsPage::SendStored() {
  if (list_.source != SmsSource::kPhoneStorage) return Outcome::kKeep;
  // Asked on the UI thread before any phone work starts, so answering No costs no connection.
  if (!Confirm("是否发送短消息:\r\n" + AboutMessage(*list_.Find(selected_index_)))) return Outcome::kKeep;
  const int index = selected_index_;
  return Reply::PhoneWork(
      [index, phone_memory = list_.use_phone_memory](PhoneLink& link) {
        SetStatusText("发送短消息...");
        // The short circuit matters: if the storage cannot be selected, nothing is sent, as the
        // index could then name a different message.
        if (!SelectListStorage(link, phone_memory) || !link.SendStoredMessage(index)) {
          SetStatusText("发送短消息失败");
          return false;
        }
        SetStatusText("发送短消息成功");
        return true;
      },
      [this, index](bool sent) {
        if (!sent) return Outcome::kKeep;
        list_.MarkSent(index);
        return Changed(true);
      });
}

Reply SmsPage::Delete() {
  const int index = selected_index_;
  // A local list needs neither a question nor the phone, so this branch finishes at once on the UI
  // thread.
  if (list_.source == SmsSource::kLocalFiles) {
    // Only the list changes; the file it came from stays as it is until saved again.
    list_.RemoveIndex(index);
    list_.caption = "短消息: 未保存";
    return Changed(true);
  }
  if (!Confirm("是否删除短消息:\r\n" + AboutMessage(*list_.Find(index)))) return Outcome::kKeep;
  // The worker gets a copy of the whole list along with the index, so it can look the message up
  // without touching list_.
  return Reply::PhoneWork([index, list = list_](PhoneLink& link) { return DeleteOne(link, list, index); },
                          [this, index](bool deleted) {
                            if (!deleted) return Outcome::kKeep;
                            // Removes by the message's own index, not by its place in the list, so
                            // the current sorting does not matter.
                            list_.RemoveIndex(index);
                            return Changed(true);
                          });
}

Reply SmsPage::DeleteAllCommand() {
  // Limited to lists that came from the phone; for local files and the help view the command does
  // nothing.
  const bool on_phone = list_.source == SmsSource::kPhoneStorage || list_.source == SmsSource::kPhoneSmsFolder;
  if (!on_phone || list_.empty()) return Outcome::kKeep;
  if (!Confirm("确认删除全部短消息?")) return Outcome::kKeep;
  return Reply::PhoneWork(
      [list = list_](PhoneLink& link) {
        std::vector<std::size_t> deleted = DeleteEvery(link, list);
        // Success is reported only when every message went. If 3 of 5 were deleted, the status
        // says it failed, yet those 3 still leave the list below.
        SetStatusText(deleted.size() == list.size() ? "删除短消息成功" : "删除短消息失败");
        return deleted;
      },
      [this, total = list_.size()](std::vector<std::size_t> deleted) {
        // When nothing was deleted, the list is right as it stands and no redraw is needed.
        if (deleted.empty()) return Outcome::kKeep;
        // `total` is the size when the work began. The returned values are places in the list
        // copied then, not message indexes, so RemoveAt relies on list_ still having that order.
        if (deleted.size() == total) list_.Clear();
        else list_.RemoveAt(deleted);
        return Changed(false);
      });
}

}  // namespace phonaria
