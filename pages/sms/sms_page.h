// The short-message page ("sms"): messages read from the phone's storage (phone memory or
// SIM), from the phone's "\SMS" folder, or from local list and message files, in one sortable
// table (sms_view.h) with a menu per message (reply, forward, send, mark read, delete); it
// saves the list to a list file (sms_files.h) and performs the tray's background check for
// new messages. The commands are in sms_commands.cpp, the worker bodies in sms_tasks.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/page.h"
#include "pages/sms/sms_list.h"
#include "pages/sms/sms_view.h"

namespace phonaria {

// The settings section of the view options and the sort.
inline constexpr std::string_view kSmsViewSection = "SMS\\View";

class SmsPage : public PageModule, public BackgroundCheck {
 public:
  SmsPage();

  std::string Document() const override;
  Reply CheckInBackground() override;

  const SmsList& list() const { return list_; }
  const SmsViewOptions& options() const { return options_; }

 protected:
  void OnSortChanged(SortChange change) override;
  Reply OnMenuCommand(int id) override;

 private:
  // Command handlers (sms_commands.cpp), on the UI thread.
  Reply ReadStorageCommand(bool phone_memory);
  Reply ReadSmsFolderCommand();
  Reply ReadFolderCommand();
  Reply OpenFileCommand();
  Reply SaveFileCommand();
  Reply MessageMenu(std::string_view argument);
  Reply SettingsMenu();
  Reply DeleteAllCommand();
  Reply HelpCommand();
  Reply MarkRead();
  Reply SendStored();
  Reply Delete();
  Reply ToggleOption(bool SmsViewOptions::*option, std::string_view key, bool redraw_if);
  // Opens the compose dialog (prefilled unless `prefill` is empty: then a new message with
  // the remembered settings) and sends what it returns.
  Reply Compose(std::optional<std::pair<std::string, std::string>> prefill);

  // After a change to the list (UI thread): sorts it again and has it drawn again, keeping
  // the scroll position when `keep_scroll` (a message's menu changed one row).
  Outcome Changed(bool keep_scroll);
  // The list read or opened replaces the shown one.
  Outcome Show(SmsList read);
  void Resort();

  SmsList list_;
  SmsViewOptions options_;
  int selected_index_ = 0;
};

std::unique_ptr<PageModule> MakeSmsPage();

}  // namespace phonaria
