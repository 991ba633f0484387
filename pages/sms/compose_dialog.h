// The compose dialog: message text with its live counter, recipients (typed or picked),
// validity, status report, auto-split and flash, and the three actions (store, send, store
// and send). A new message opens with the remembered settings and writes them back on every
// close; a prefilled one (reply, forward, send again) writes nothing.
#pragma once

#include <string>

#include "app/remote_dialog.h"
#include "phone/phone_link.h"

namespace phonaria {

// The settings section of the remembered compose values.
inline constexpr std::string_view kSmsComposeSection = "SMS\\Default";

// What the dialog hands to the send task.
struct ComposedMessage {
  std::string text;        // line breaks as CR LF
  std::string recipients;  // as typed: numbers separated by ";"
  bool request_report = true;
  int validity_index = 2;
  bool auto_split = false;
  bool flash = false;
  StoreMode action = StoreMode::kWrite;
};

class ComposeDialog : public RemoteDialog {
 public:
  static constexpr int kValidity = 1000;
  static constexpr int kText = 1001;
  static constexpr int kRecipients = 1002;
  static constexpr int kCounter = 1003;
  static constexpr int kReport = 1004;
  static constexpr int kAutoSplit = 1032;
  static constexpr int kFlash = 1033;
  static constexpr int kPick = 1034;
  static constexpr int kInsert = 1043;
  static constexpr int kStore = 3;
  static constexpr int kSend = 2032;
  static constexpr int kStoreAndSend = 2033;

  // Loads the remembered settings; `remember` = false for a prefilled message.
  explicit ComposeDialog(bool remember = true);

  // The caller may replace what was loaded before Run.
  ComposedMessage message;

  // True when one of the actions closed the dialog (the message is then final).
  bool Run();

  void OnInitDialog() override;

 private:
  void Count();
  void Take();
  void SaveSettings() const;
  void Act(StoreMode action);

  bool remember_ = true;
};

}  // namespace phonaria
