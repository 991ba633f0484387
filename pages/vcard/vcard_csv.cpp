// The contacts page's CSV commands: export of the shown kind and import into the local store,
// on the file codecs of formats/csv_contacts.h.
#include <vector>

#include "app/util/files.h"
#include "formats/csv_contacts.h"
#include "pages/contacts/contact_store.h"
#include "pages/vcard/contact_dialogs.h"
#include "pages/vcard/vcard_page.h"
#include "pages/vcard/vcard_view.h"

namespace phonaria {

namespace {

// A label and its pattern separated by bars, with a double bar closing the list.
constexpr std::string_view kCsvFilter = "以逗号为分割符的文本文件(*.CSV)|*.CSV||";

}  // namespace

// Writes the records of the kind currently shown, wherever they are stored, to a file the user
// picks. The store is only read, so the page is never redrawn.
Reply VCardPage::Export() {
  const ContactStore& store = Contacts();
  const int kind = store.ContactSource();
  FileChooser dialog(false, "csv", "", FileChooser::kOverwritePrompt, std::string(kCsvFilter));
  dialog.title = "导出" + std::string(KindName(kind)) + "到";
  if (dialog.ShowModal() != kIdOk) {
    SetStatusText("");
    return Outcome::kKeep;
  }
  const std::string path = dialog.ChosenPath();
  std::vector<ContactRecord> shown;
  for (const ContactRecord& r : store.records())
    if (r.kind == kind) shown.push_back(r);
  // Written whole or not at all: a failure leaves any older file as it was.
  if (!WriteLocalFileWhole(path, WriteContactsCsv(shown, kind)))
    Ui::MessageBox("创建文件失败！\r\n" + path, MessageIcon::kWarning, MessageButtons::kOk);
  SetStatusText("");
  return Outcome::kKeep;
}

// Asks for the file, then the storage if needed, then about unknown fields; the store is untouched
// until all of these are settled, so leaving early changes nothing.
Reply VCardPage::Import() {
  ContactStore& store = Contacts();
  const int kind = store.ContactSource();
  const std::string kind_name(KindName(kind));
  FileChooser dialog(true, "csv", "", FileChooser::kFileMustExist, std::string(kCsvFilter));
  dialog.title = "请选择要导入的" + kind_name + "文件";
  if (dialog.ShowModal() != kIdOk) {
    SetStatusText("");
    return Outcome::kKeep;
  }
  const std::string path = dialog.ChosenPath();
  std::optional<std::string> bytes = ReadFileCapped(path);
  // An empty file is reported like one that could not be read.
  if (!bytes || bytes->empty()) {
    Ui::MessageBox("从 " + path + "\r\n导入" + kind_name + "失败", MessageIcon::kWarning, MessageButtons::kOk);
    return Outcome::kKeep;
  }
  // Stays empty for kinds other than the phonebook, which have no storage to choose.
  std::string location;
  if (kind == kContactPhonebook) {
    std::optional<std::string> chosen = ChooseImportLocation();
    if (!chosen) return Outcome::kKeep;
    location = std::move(*chosen);
  }
  CsvImport import = ReadContactsCsv(*bytes, kind, location);
  // Tested before the invalid names, as there is no point in asking to go on when no column can be
  // used.
  if (import.validFields == 0) {
    Ui::MessageBox("导入失败：指定的CSV文件中没有有效字段。\r\n(CSV格式有效字段的说明见帮助)", MessageIcon::kWarning,
                   MessageButtons::kOk);
    return Outcome::kKeep;
  }
  if (!import.invalidNames.empty() &&
      Ui::MessageBox("指定的CSV文件中有以下字段无效：\r\n\r\n" + import.invalidList +
                         "\r\n是否继续? (CSV格式有效字段的说明见帮助)",
                     MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageAnswer::kYes)
    return Outcome::kKeep;
  for (ContactRecord& record : import.records) {
    // Saved first and listed second, so a record that failed to save never appears. The null link
    // fits a save to the local side alone.
    if (!store.Save(record, InLocal, nullptr)) {
      Ui::MessageBox("导入时碰到错误！", MessageIcon::kWarning, MessageButtons::kOk);
      // Records before the failure stay: if the third of five fails, two remain imported and the
      // last two are not tried.
      break;
    }
    store.Append(std::move(record));
  }
  SetStatusText("");
  // Also redraws after a failure, to show the records that did get in.
  return Outcome::kRedraw;
}

}  // namespace phonaria
