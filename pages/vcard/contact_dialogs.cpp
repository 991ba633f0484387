/*
 * Builds three modal dialogs for contact data and turns their controls back into a record or a
 * storage name. Each one adds its controls, attaches the handlers, blocks in ShowModal and reads
 * the controls only if OK closed it. The two record dialogs start from the record they were given,
 * so whatever they do not show is kept. The shared helpers supply the OK and Cancel row, the
 * storage choice and the check for a name.
 */
#include "pages/vcard/contact_dialogs.h"

#include <array>
#include <string>
#include <utility>

#include "app/ui.h"

namespace phonaria {

namespace {

// These two texts are data as well as labels: they are stored as a new entry's location and
// returned as the import's.
constexpr std::string_view kPhoneMemory = "手机";
constexpr std::string_view kSimCard = "SIM卡";

// Strips spaces and tabs at both ends only: "  Li Na " becomes "Li Na", and a text of nothing but
// blanks becomes empty.
std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

void AddOkCancel(RemoteDialog& dialog, int x, int y) {
  DialogControl ok = MakeControl(kIdOk, ControlKind::Button, x, y, 50, 14, "确定");
  ok.default_button = true;
  dialog.AddControl(ok);
  dialog.AddControl(MakeControl(kIdCancel, ControlKind::Button, x + 56, y, 50, 14, "取消"));
}

// Two radio buttons that behave as one group.
void AddRadioPair(RemoteDialog& dialog, int x, int y, bool second) {
  DialogControl phone = MakeControl(kCtlPhoneMemory, ControlKind::Radio, x, y, 60, 10, std::string(kPhoneMemory));
  phone.checked = !second;
  DialogControl sim = MakeControl(kCtlSimCard, ControlKind::Radio, x + 66, y, 60, 10, std::string(kSimCard));
  sim.checked = second;
  dialog.AddControl(phone);
  dialog.AddControl(sim);
  // Each click clears the other button by hand; without this pair of handlers both could stay
  // checked.
  dialog.On(kCtlPhoneMemory, "click", [&dialog](const DialogEvent&) { dialog.SetChecked(kCtlSimCard, false); });
  dialog.On(kCtlSimCard, "click", [&dialog](const DialogEvent&) { dialog.SetChecked(kCtlPhoneMemory, false); });
}

// OK refuses an empty name.
void RequireName(RemoteDialog& dialog) {
  // Returning without EndDialog keeps the dialog open with what was typed. The trimmed text serves
  // the test alone and is not written back.
  dialog.On(kIdOk, "click", [&dialog](const DialogEvent&) {
    if (Trimmed(dialog.GetText(kCtlName)).empty()) {
      Ui::MessageBox("请输入姓名。", MessageIcon::kInformation, MessageButtons::kOk);
      return;
    }
    dialog.EndDialog(kIdOk);
  });
}

// The member pointer lets one table drive both the filling of the edit boxes and the reading back,
// so a new row in it covers both directions.
struct ContactField {
  int id;
  std::string_view label;
  std::string ContactRecord::*field;
};

// In the order the dialog shows them: two columns.
constexpr std::array<ContactField, 12> kContactFields = {{
    {kCtlName, "姓名", &ContactRecord::name},
    {kCtlCountry, "国家", &ContactRecord::country},
    {kCtlCity, "城市", &ContactRecord::city},
    {kCtlPostcode, "邮编", &ContactRecord::postcode},
    {kCtlHome, "私人电话", &ContactRecord::homePhone},
    {kCtlWork, "公司电话", &ContactRecord::workPhone},
    {kCtlMobile, "移动电话", &ContactRecord::mobilePhone},
    {kCtlFax, "传真", &ContactRecord::fax},
    {kCtlOrganisation, "公司", &ContactRecord::organisation},
    {kCtlStreet, "地址", &ContactRecord::street},
    {kCtlEmail, "电子邮件", &ContactRecord::email},
    {kCtlUrl, "主页", &ContactRecord::url},
}};

}  // namespace

std::optional<ContactRecord> EditContact(std::optional<ContactRecord> record) {
  RemoteDialog dialog("通讯录", 270, 150);
  // A copy to draw from, which leaves the record itself free to be moved into the result after OK.
  const ContactRecord shown = record.value_or(ContactRecord{});
  for (std::size_t i = 0; i < kContactFields.size(); ++i) {
    const ContactField& f = kContactFields[i];
    // Even positions go left and odd ones right, a row every 18 units: position 3 (postcode) lands
    // at x 137, y 7 + 1 * 18 = 25. Twelve fields fill six rows, the last at y 97, above the VIP
    // box at 117; more rows would run into it.
    const int x = i % 2 == 0 ? 7 : 137;
    const int y = 7 + static_cast<int>(i / 2) * 18;
    // The offset keeps label ids apart from the control ids: the label of 1019 is 11019.
    dialog.AddControl(MakeControl(f.id + 10000, ControlKind::Static, x, y + 2, 38, 8, std::string(f.label)));
    dialog.AddControl(MakeControl(f.id, ControlKind::Edit, x + 40, y, 86, 13, shown.*f.field));
  }
  DialogControl vip = MakeControl(kCtlVip, ControlKind::Check, 7, 117, 60, 10, "VIP");
  vip.checked = shown.vip == 1;
  dialog.AddControl(vip);
  AddOkCancel(dialog, 157, 130);
  RequireName(dialog);
  if (dialog.ShowModal() != kIdOk) return std::nullopt;

  ContactRecord result = record ? std::move(*record) : ContactRecord{};
  // Only a new record gets its kind here; an existing one keeps its own.
  if (!record) result.kind = kContactAddressBook;
  for (const ContactField& f : kContactFields) result.*f.field = dialog.GetText(f.id);
  result.vip = dialog.IsChecked(kCtlVip) ? 1 : 0;
  return result;
}

std::optional<ContactRecord> EditPhonebookEntry(std::optional<ContactRecord> record) {
  RemoteDialog dialog("电话簿", 180, 92);
  const ContactRecord shown = record.value_or(ContactRecord{});
  dialog.AddControl(MakeControl(kCtlName + 10000, ControlKind::Static, 7, 9, 30, 8, "姓名"));
  dialog.AddControl(MakeControl(kCtlName, ControlKind::Edit, 40, 7, 130, 13, shown.name));
  dialog.AddControl(MakeControl(kCtlHome + 10000, ControlKind::Static, 7, 27, 30, 8, "电话"));
  dialog.AddControl(MakeControl(kCtlHome, ControlKind::Edit, 40, 25, 130, 13, shown.homePhone));
  DialogControl vip = MakeControl(kCtlVip, ControlKind::Check, 7, 44, 60, 10, "VIP");
  vip.checked = shown.vip == 1;
  dialog.AddControl(vip);
  // A new entry starts on phone memory; an existing one shows where it is stored.
  AddRadioPair(dialog, 7, 58, record ? record->IsOnSim() : false);
  if (record) {
    // An entry keeps its storage.
    dialog.Enable(kCtlPhoneMemory, false);
    dialog.Enable(kCtlSimCard, false);
  }
  AddOkCancel(dialog, 67, 73);
  RequireName(dialog);
  if (dialog.ShowModal() != kIdOk) return std::nullopt;

  ContactRecord result = record ? std::move(*record) : ContactRecord{};
  if (!record) {
    result.kind = kContactPhonebook;
    // Taken from the buttons for a new entry only, since they are disabled for an existing one.
    result.location = std::string(dialog.IsChecked(kCtlSimCard) ? kSimCard : kPhoneMemory);
  }
  result.name = Trimmed(dialog.GetText(kCtlName));
  result.homePhone = Trimmed(dialog.GetText(kCtlHome));
  result.vip = dialog.IsChecked(kCtlVip) ? 1 : 0;
  return result;
}

std::optional<std::string> ChooseImportLocation() {
  RemoteDialog dialog("导入电话簿", 180, 62);
  dialog.AddControl(MakeControl(1000, ControlKind::Static, 7, 7, 166, 8, "请选择要导入电话簿的存贮位置："));
  AddRadioPair(dialog, 14, 22, false);
  AddOkCancel(dialog, 67, 42);
  if (dialog.ShowModal() != kIdOk) return std::nullopt;
  // Phone memory is preselected, so pressing OK straight away returns that.
  return std::string(dialog.IsChecked(kCtlSimCard) ? kSimCard : kPhoneMemory);
}

}  // namespace phonaria
