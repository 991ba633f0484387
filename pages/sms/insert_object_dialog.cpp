/*
 * Shows a modal list of insertable objects and returns the code of the chosen row. The two maker
 * buttons switch between tables, and Fill rebuilds the visible list and rows_ together, so a
 * selected position can be looked up in rows_. Closing with OK yields that row's code, possibly
 * empty, while any other way of closing yields nullopt.
 */
#include "pages/sms/insert_object_dialog.h"

#include <vector>

#include "app/remote_dialog.h"
#include "pages/sms/compose_text.h"

namespace phonaria {

namespace {

class InsertObjectDialog : public RemoteDialog {
 public:
  static constexpr int kSiemens = 1048;
  static constexpr int kNokia = 1049;
  static constexpr int kList = 1045;
  static constexpr int kPrompt = 1101;  // the label's id only tells it apart when drawn

  InsertObjectDialog();

  // The text to insert when OK closed the dialog (empty when no row was chosen), else nullopt.
  std::optional<std::string> Run();

  void OnShown() override;

 private:
  void Fill(bool nokia);
  std::string ChosenText() const;

  // Row i of the visible list is rows_[i], headings included. Code that changes one must change
  // the other, as Fill does.
  std::vector<InsertObjectRow> rows_;
};
}  // namespace

InsertObjectDialog::InsertObjectDialog() : RemoteDialog("请选择要插入的对象", 243, 212) {
  AddControl(MakeControl(kPrompt, ControlKind::Static, 7, 7, 229, 9, "请选择接收者的手机型号和要插入的对象："));
  DialogControl siemens = MakeControl(kSiemens, ControlKind::Radio, 7, 20, 60, 10, "&SIEMENS");
  // Checked before the dialog is shown, so that OnShown finds the Nokia button off and lists the
  // Siemens rows first.
  siemens.checked = true;
  AddControl(std::move(siemens));
  AddControl(MakeControl(kNokia, ControlKind::Radio, 80, 20, 60, 10, "&NOKIA"));
  DialogControl list = MakeControl(kList, ControlKind::Report, 7, 34, 229, 150);
  list.columns = {"图片", "说明"};
  AddControl(std::move(list));
  DialogControl ok = MakeControl(kIdOk, ControlKind::Button, 132, 191, 50, 14, "确定");
  ok.default_button = true;
  AddControl(std::move(ok));
  AddControl(MakeControl(kIdCancel, ControlKind::Button, 186, 191, 50, 14, "取消"));

  // The two buttons are kept exclusive by hand: a click on one clears the other before the list is
  // refilled.
  On(kSiemens, "click", [this](const DialogEvent&) {
    SetChecked(kNokia, false);
    Fill(false);
  });
  On(kNokia, "click", [this](const DialogEvent&) {
    SetChecked(kSiemens, false);
    Fill(true);
  });
  On(kList, "dblclick", [this](const DialogEvent&) {
    // A heading has no code, so a double click on it leaves the dialog open.
    if (!ChosenText().empty()) EndDialog(kIdOk);
  });
}

void InsertObjectDialog::OnShown() { Fill(IsChecked(kNokia)); }

void InsertObjectDialog::Fill(bool nokia) {
  rows_ = InsertObjectRows(nokia);
  std::vector<std::vector<std::string>> shown;
  std::vector<std::string> images;
  std::vector<int> headings;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // A heading spans the row; a picture row shows its picture, then its description.
    shown.push_back(rows_[i].heading ? std::vector<std::string>{rows_[i].text} : std::vector<std::string>{"", rows_[i].text});
    // Added for headings too, as an empty string, so that the picture positions match the row
    // positions.
    images.push_back(rows_[i].image);
    if (rows_[i].heading) headings.push_back(static_cast<int>(i));
  }
  SetHeaderRows(kList, std::move(headings));
  SetRowImages(kList, std::move(images));
  SetRows(kList, std::move(shown));
}

std::string InsertObjectDialog::ChosenText() const {
  const int row = GetSelection(kList);
  // The selection may be negative or lie past the end, and both give an empty text. The sign is
  // tested before the value is used as an index.
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row].insert : std::string();
}

std::optional<std::string> InsertObjectDialog::Run() {
  if (ShowModal() != kIdOk) return std::nullopt;
  // Read after the dialog has closed, so this relies on the list still reporting its last
  // selection.
  return ChosenText();
}

std::optional<std::string> ChooseInsertObject() { return InsertObjectDialog().Run(); }

}  // namespace phonaria
