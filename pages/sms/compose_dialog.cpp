/*
 * Runs the modal compose dialog and hands back what was written in it. The constructor fills
 * `message` from the settings, a prefill may then replace its recipients and text, OnShown copies
 * it into the controls, and Take reads the controls back. While the dialog is open, changes to the
 * text or to auto-split refresh the counter and enable or disable the three actions. An action
 * ends with kIdOk and leaving ends with kIdCancel, which is how ComposeMessage tells a message
 * from none.
 */
#include "pages/sms/compose_dialog.h"

#include "app/remote_dialog.h"
#include "app/settings/settings.h"
#include "app/ui.h"
#include "pages/recipients/recipient_picker.h"
#include "pages/sms/compose_text.h"
#include "pages/sms/insert_object_dialog.h"

namespace phonaria {

namespace {

// Construct it, adjust `message`, then call Run. From OnShown until Take the controls hold the
// current values and `message` lags behind them, so code that needs the live text must ask the
// controls.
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

  void OnShown() override;

 private:
  void Count();
  void Take();
  void SaveSettings() const;
  void Act(StoreMode action);

  // False for a prefilled message: SaveSettings then returns at once, and a reply does not
  // overwrite the remembered draft.
  bool remember_ = true;
};

// Labels and the rule need ids of their own only to be told apart when drawn.
constexpr int kCounterLabel = 1101, kValidityLabel = 1102, kRule = 1103;
}  // namespace

ComposeDialog::ComposeDialog(bool remember) : RemoteDialog("新短消息", 240, 168), remember_(remember) {
  // Loaded even when nothing will be written back, so a reply still opens with the remembered
  // report, validity and auto-split choices. Flash is not remembered and starts off.
  const Settings& settings = Settings::Global();
  message.text = UnescapeSettingText(settings.GetString(kSmsComposeSection, "Message"));
  message.recipients = settings.GetString(kSmsComposeSection, "RecipientAddresses");
  // SaveSettings uses this same key, letter for letter; changing it in one place alone would lose
  // the remembered choice.
  message.request_report = settings.GetInt(kSmsComposeSection, "RequstStatusReport", 1) != 0;
  const int validity = settings.GetInt(kSmsComposeSection, "ValidityPeriod", 2);
  // The value is a position in the combo's five items below, so it must lie in 0 to 4. A stored 7
  // becomes 2, the one-day entry.
  message.validity_index = validity >= 0 && validity <= 4 ? validity : 2;
  message.auto_split = settings.GetInt(kSmsComposeSection, "AutoSplit", 0) != 0;

  AddControl(MakeControl(kPick, ControlKind::Button, 7, 7, 50, 14, "收信人(&R)"));
  AddControl(MakeControl(kRecipients, ControlKind::Edit, 61, 7, 171, 14));
  AddControl(MakeControl(kCounterLabel, ControlKind::Static, 7, 28, 30, 9, "字数:"));
  AddControl(MakeControl(kCounter, ControlKind::Static, 38, 28, 100, 9, "0/160 (英文)"));
  AddControl(MakeControl(kValidityLabel, ControlKind::Static, 139, 28, 45, 9, "有效期限："));
  DialogControl validity_list = MakeControl(kValidity, ControlKind::Combo, 184, 26, 48, 70);
  validity_list.items = {"1小时", "12小时", "1天", "1周", "最大值"};
  AddControl(std::move(validity_list));
  AddControl(MakeControl(kText, ControlKind::MultiEdit, 7, 43, 225, 75));
  AddControl(MakeControl(kReport, ControlKind::Check, 7, 123, 62, 10, "请求状态回复"));
  AddControl(MakeControl(kAutoSplit, ControlKind::Check, 72, 123, 48, 10, "自动分割"));
  AddControl(MakeControl(kFlash, ControlKind::Check, 123, 123, 40, 10, "免提"));
  AddControl(MakeControl(kInsert, ControlKind::Button, 172, 122, 60, 14, "插入对象..."));
  AddControl(MakeControl(kRule, ControlKind::Line, 7, 141, 225, 1));
  AddControl(MakeControl(kStore, ControlKind::Button, 7, 147, 50, 14, "保存(&W)"));
  AddControl(MakeControl(kSend, ControlKind::Button, 61, 147, 50, 14, "发送(&T)"));
  DialogControl both = MakeControl(kStoreAndSend, ControlKind::Button, 115, 147, 63, 14, "保存并发送(&S)");
  both.default_button = true;
  AddControl(std::move(both));
  AddControl(MakeControl(kIdCancel, ControlKind::Button, 182, 147, 50, 14, "退出(&E)"));

  On(kText, "change", [this](const DialogEvent&) { Count(); });
  On(kAutoSplit, "click", [this](const DialogEvent&) { Count(); });
  On(kStore, "click", [this](const DialogEvent&) { Act(StoreMode::kWrite); });
  On(kSend, "click", [this](const DialogEvent&) { Act(StoreMode::kSend); });
  On(kStoreAndSend, "click", [this](const DialogEvent&) { Act(StoreMode::kWriteThenSend); });
  // Leaving also takes and saves the fields, so an unfinished new message is there again the next
  // time the dialog opens.
  On(kIdCancel, "click", [this](const DialogEvent&) {
    Take();
    SaveSettings();
    EndDialog(kIdCancel);
  });
  On(kPick, "click", [this](const DialogEvent&) {
    // The picker starts from what is typed now; when it returns nothing, the field keeps its text.
    if (std::optional<std::string> picked = PickRecipients(GetText(kRecipients)))
      SetText(kRecipients, std::move(*picked));
  });
  On(kInsert, "click", [this](const DialogEvent&) {
    std::optional<std::string> text = ChooseInsertObject();
    // An empty string means a heading or no row was chosen, and it is not put in place of the
    // selected text.
    if (text && !text->empty()) ReplaceSelection(kText, std::move(*text));
  });
}

void ComposeDialog::OnShown() {
  SetText(kText, message.text);
  SetText(kRecipients, message.recipients);
  SetChecked(kReport, message.request_report);
  SetChecked(kAutoSplit, message.auto_split);
  SetChecked(kFlash, message.flash);
  SetSelection(kValidity, message.validity_index);
  // Runs after the text and the auto-split box are set, because it reads both to fill the counter
  // and set the buttons.
  Count();
  if (!message.recipients.empty()) SetFocus(kText);
}

void ComposeDialog::Count() {
  // Counts the text with CR LF breaks, the form Take stores, so the counter agrees with the check
  // in Act. "ab", a line break and "cd" count as 6, not 5.
  const MessageCount count = CountMessage(WithCrLf(GetText(kText)));
  SetText(kCounter, CounterText(count));
  // A text exactly at the limit passes: 160 of 160 is allowed, while 161 needs auto-split.
  const bool allowed = IsChecked(kAutoSplit) || count.length <= count.limit;
  for (int id : {kStore, kSend, kStoreAndSend}) Enable(id, allowed);
}

// Copies the controls into `message`. It must run before SaveSettings, which writes `message` and
// does not look at the controls.
void ComposeDialog::Take() {
  message.text = WithCrLf(GetText(kText));
  message.recipients = GetText(kRecipients);
  message.request_report = IsChecked(kReport);
  message.auto_split = IsChecked(kAutoSplit);
  message.flash = IsChecked(kFlash);
  const int validity = GetSelection(kValidity);
  message.validity_index = validity >= 0 && validity <= 4 ? validity : 2;
}

void ComposeDialog::SaveSettings() const {
  if (!remember_) return;
  Settings& settings = Settings::Global();
  // Escaped because a settings value takes one line, while the text may hold line breaks.
  settings.SetString(kSmsComposeSection, "Message", EscapeSettingText(message.text));
  settings.SetString(kSmsComposeSection, "RecipientAddresses", message.recipients);
  settings.SetInt(kSmsComposeSection, "RequstStatusReport", message.request_report ? 1 : 0);
  settings.SetInt(kSmsComposeSection, "ValidityPeriod", message.validity_index);
  settings.SetInt(kSmsComposeSection, "AutoSplit", message.auto_split ? 1 : 0);
}

void ComposeDialog::Act(StoreMode action) {
  Take();
  // The browser greys the buttons; the rule holds here whatever it sent.
  const MessageCount count = CountMessage(message.text);
  if (!message.auto_split && count.length > count.limit) return;
  message.action = action;
  // Saved before the question below, so the draft is already kept if the answer is No. In that
  // case the dialog stays open for more editing.
  SaveSettings();
  // 161 seven-bit characters give 2 parts and bring up the question; a text that fits one message
  // goes straight through.
  if (count.parts > 1) {
    const std::string question = "该短消息将被分隔为" + std::to_string(count.parts) + "条短消息，请确认是否继续？";
    if (Ui::MessageBox(question, MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageAnswer::kYes) return;
  }
  EndDialog(kIdOk);
}

bool ComposeDialog::Run() { return ShowModal() == kIdOk; }

std::optional<ComposedMessage> ComposeMessage(std::optional<ComposePrefill> prefill) {
  // Remembering is on exactly when there is no prefill. The fields are moved in before Run, since
  // OnShown copies them to the controls.
  ComposeDialog dialog(!prefill);
  if (prefill) {
    dialog.message.recipients = std::move(prefill->recipients);
    dialog.message.text = std::move(prefill->text);
  }
  if (!dialog.Run()) return std::nullopt;
  return dialog.message;
}

}  // namespace phonaria
