/*
 * Runs a modal dialog that turns a text of phone numbers into an edited one. The incoming text
 * becomes rows in the constructor, the tree of contacts and groups is built when the dialog is
 * shown, and the events then move recipients between the two. Two lists hold the state, items_ for
 * the tree and rows_ for the chosen recipients; the controls only mirror them. A handler that
 * changes a list therefore has to push it to its control again and then refresh the buttons. Run
 * reads the result from rows_ after the dialog has closed.
 */
#include "pages/recipients/recipient_picker.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/input_dialog.h"
#include "app/remote_dialog.h"
#include "app/ui.h"
#include "app/util/text.h"
#include "formats/ascii_case.h"
#include "formats/contact_record.h"
#include "pages/contacts/contact_store.h"
#include "pages/recipients/recipient_groups.h"

namespace phonaria {

namespace {

// The handlers capture this, so the object has to outlive the modal loop; Run keeps to that by
// blocking in ShowModal.
class RecipientPicker : public RemoteDialog {
 public:
  static constexpr int kTree = 1039;
  static constexpr int kList = 1040;
  static constexpr int kAdd = 1041;
  static constexpr int kRemove = 1042;
  static constexpr int kSaveGroup = 1044;
  static constexpr int kDeleteGroup = 1046;
  static constexpr int kClear = 1048;

  // `recipients`: the text of the compose dialog's recipients field.
  explicit RecipientPicker(const std::string& recipients);

  // The chosen numbers joined by "; " when OK closed the dialog, else nullopt.
  std::optional<std::string> Run();

  void OnShown() override;

 private:
  enum class ItemKind { kRoot, kContact, kNumber, kGroup };
  // A tree node with what the control does not need to know: the kind decides whether it can be
  // added or deleted.
  struct Item {
    TreeItem shown;
    ItemKind kind = ItemKind::kRoot;
    int icon = 0;
  };

  void BuildTree();
  void BuildGroups();
  void ShowTree();
  const Item* SelectedItem() const;
  void AddRow(std::string name, std::string number);
  void AddSelected();
  void RemoveSelected();
  void DeleteGroup();
  void SaveGroup();
  void ShowRows();
  void UpdateButtons();
  // Ids start at 1 because 0 as a parent marks a top-level node. They are not reused when groups
  // are rebuilt, so an old id cannot come to mean another node.
  int NextId() { return next_id_++; }

  // Flat list of the tree's nodes, each parent placed before its children.
  std::vector<Item> items_;
  // The chosen recipients in display order, with no number twice. The positions equal the row
  // indices of kList.
  std::vector<Recipient> rows_;
  int next_id_ = 1;
  // Id of the node that holds the groups; set by BuildTree and needed before BuildGroups runs.
  int groups_root_ = 0;
};

// Tree pictures by number: contact, home, work, mobile, VIP contact, folder, fax.
// The labels' ids only tell them apart when drawn.
constexpr int kTreeLabel = 1101, kListLabel = 1102;

// The numbers also rank siblings in SortChildren, so renumbering them changes the order of the
// tree: 4 comes before 0.
constexpr int kIconContact = 0, kIconHome = 1, kIconWork = 2, kIconMobile = 3, kIconVip = 4, kIconFolder = 5,
              kIconFax = 6;

std::string IconAddress(int icon) { return "/res/icons/recipient-" + std::to_string(icon) + ".svg"; }

// "anna" and "Anna" compare as equal here; the stable sort then leaves them in the order they were
// found.
bool LessNoCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

// Higher picture first (VIP before the others), then by text.
template <typename T>
void SortChildren(std::vector<T>& children) {
  // T needs the members icon and text; the local Entry types of BuildTree and BuildGroups supply
  // them.
  std::stable_sort(children.begin(), children.end(), [](const T& a, const T& b) {
    if (a.icon != b.icon) return a.icon > b.icon;
    return LessNoCase(a.text, b.text);
  });
}

// The folder and the name are joined without a separator, so the folder text has to end in one.
std::string GroupPath(const std::string& name) {
  return ContactStore::LocalFolder() + name + std::string(kGroupExtension);
}

}  // namespace

// Lays out the controls, fills rows_ from the field's text and connects the events. Nothing is
// sent to the tree or the list yet; OnShown does that.
RecipientPicker::RecipientPicker(const std::string& recipients) : RemoteDialog("收信人", 320, 206) {
  AddControl(MakeControl(kTreeLabel, ControlKind::Static, 7, 7, 130, 9, "请从列表中选择收信人号码:"));
  AddControl(MakeControl(kTree, ControlKind::Tree, 7, 18, 120, 158));
  DialogControl add = MakeControl(kAdd, ControlKind::Button, 133, 70, 50, 14, ">>");
  add.enabled = false;
  AddControl(std::move(add));
  DialogControl remove = MakeControl(kRemove, ControlKind::Button, 133, 90, 50, 14, "<<");
  remove.enabled = false;
  AddControl(std::move(remove));
  AddControl(MakeControl(kListLabel, ControlKind::Static, 189, 7, 100, 9, "收信人:"));
  DialogControl list = MakeControl(kList, ControlKind::Report, 189, 18, 124, 158);
  list.columns = {"姓名", "号码"};
  list.multi_select = true;
  AddControl(std::move(list));
  AddControl(MakeControl(kDeleteGroup, ControlKind::Button, 7, 184, 50, 14, "删除组"));
  AddControl(MakeControl(kClear, ControlKind::Button, 61, 184, 50, 14, "清空"));
  AddControl(MakeControl(kSaveGroup, ControlKind::Button, 115, 184, 50, 14, "保存为组"));
  DialogControl ok = MakeControl(kIdOk, ControlKind::Button, 209, 184, 50, 14, "确定");
  ok.default_button = true;
  AddControl(std::move(ok));
  AddControl(MakeControl(kIdCancel, ControlKind::Button, 263, 184, 50, 14, "取消"));

  for (const std::string& number : SplitRecipients(recipients)) {
    // An empty entry (an empty field) names nobody.
    if (number.empty()) continue;
    // A number that no contact has is kept and shown with "?" as its name. AddRow drops a number
    // the field holds twice.
    AddRow(Contacts().LookupName(number).value_or("?"), number);
  }

  On(kTree, "select", [this](const DialogEvent&) { UpdateButtons(); });
  On(kTree, "dblclick", [this](const DialogEvent&) { AddSelected(); });
  On(kAdd, "click", [this](const DialogEvent&) { AddSelected(); });
  On(kList, "select", [this](const DialogEvent&) { UpdateButtons(); });
  On(kList, "dblclick", [this](const DialogEvent&) { RemoveSelected(); });
  On(kList, "delete", [this](const DialogEvent&) { RemoveSelected(); });
  On(kRemove, "click", [this](const DialogEvent&) { RemoveSelected(); });
  On(kClear, "click", [this](const DialogEvent&) {
    rows_.clear();
    ShowRows();
    UpdateButtons();
  });
  On(kDeleteGroup, "click", [this](const DialogEvent&) { DeleteGroup(); });
  On(kSaveGroup, "click", [this](const DialogEvent&) { SaveGroup(); });
  // OK with no rows leaves the dialog open, so a result from OK holds at least one number.
  On(kIdOk, "click", [this](const DialogEvent&) {
    if (!rows_.empty()) EndDialog(kIdOk);
  });
}

// The buttons come last because their state is worked out from the selections and the rows.
void RecipientPicker::OnShown() {
  BuildTree();
  ShowRows();
  UpdateButtons();
}

// Rebuilds every node: the two contact roots with contacts and their numbers, then the groups
// root. BuildGroups ends by sending the whole tree to the control, so no separate ShowTree call is
// needed.
void RecipientPicker::BuildTree() {
  items_.clear();
  const ContactStore& store = Contacts();
  // Adds a top-level folder node and returns its id for the children; the item keeps the default
  // kind kRoot.
  auto root = [this](std::string text) {
    Item item;
    item.shown = {NextId(), 0, std::move(text), IconAddress(kIconFolder), false};
    item.icon = kIconFolder;
    items_.push_back(item);
    return item.shown.id;
  };
  for (const auto& [kind, title] : {std::pair{kContactAddressBook, "通讯录"}, std::pair{kContactPhonebook, "电话簿"}}) {
    const int parent = root(title);
    struct Entry {
      std::string text;
      int icon;
      std::vector<std::pair<std::string, int>> numbers;
    };
    // Entries are collected and sorted first, and get ids only afterwards, so the order of items_
    // is the order shown.
    std::vector<Entry> entries;
    for (const ContactRecord& record : store.records()) {
      if (!record.valid || record.kind != kind) continue;
      Entry entry{record.name, record.vip == 1 ? kIconVip : kIconContact, {}};
      // The pairs hold pointers to the record's fields, which avoids copying the strings. Numbers
      // stay in this order, home, work, mobile, fax, and blank ones get no node.
      for (const auto& [number, icon] : {std::pair{&record.homePhone, kIconHome}, std::pair{&record.workPhone, kIconWork},
                                         std::pair{&record.mobilePhone, kIconMobile}, std::pair{&record.fax, kIconFax}})
        if (!number->empty()) entry.numbers.emplace_back(*number, icon);
      entries.push_back(std::move(entry));
    }
    SortChildren(entries);
    for (const Entry& entry : entries) {
      // On the first build the root has id 1, so a first contact with two numbers gets id 2, its
      // numbers 3 and 4 with parent 2, and the next contact 5.
      const int contact = NextId();
      items_.push_back({{contact, parent, entry.text, IconAddress(entry.icon), false}, ItemKind::kContact, entry.icon});
      for (const auto& [number, icon] : entry.numbers)
        items_.push_back({{NextId(), contact, number, IconAddress(icon), false}, ItemKind::kNumber, icon});
    }
  }
  groups_root_ = root("通讯组");
  BuildGroups();
}

// Replaces only the group nodes, reading the folder again; contacts and roots keep their ids.
// SaveGroup uses it to show a new group.
void RecipientPicker::BuildGroups() {
  std::erase_if(items_, [](const Item& item) { return item.kind == ItemKind::kGroup; });
  struct Entry {
    std::string text;
    int icon = kIconFolder;
  };
  std::vector<Entry> groups;
  for (std::string& name : ListGroups(ContactStore::LocalFolder())) groups.push_back({std::move(name)});
  SortChildren(groups);
  for (const Entry& group : groups)
    items_.push_back({{NextId(), groups_root_, group.text, IconAddress(kIconFolder), false}, ItemKind::kGroup, kIconFolder});
  ShowTree();
}

void RecipientPicker::ShowTree() {
  std::vector<TreeItem> shown;
  for (const Item& item : items_) shown.push_back(item.shown);
  SetTree(kTree, std::move(shown));
}

// The pointer leads into items_ and is valid only until that vector changes. It is null when no
// node has the selected id.
const RecipientPicker::Item* RecipientPicker::SelectedItem() const {
  const int id = GetSelection(kTree);
  for (const Item& item : items_)
    if (item.shown.id == id) return &item;
  return nullptr;
}

// Numbers are compared as exact text, and the first row wins: a later entry with the same number
// does not replace the name already shown.
void RecipientPicker::AddRow(std::string name, std::string number) {
  if (std::any_of(rows_.begin(), rows_.end(), [&number](const Recipient& r) { return r.number == number; })) return;
  rows_.push_back({std::move(name), std::move(number)});
}

void RecipientPicker::AddSelected() {
  const Item* item = SelectedItem();
  if (item && item->kind == ItemKind::kNumber) {
    // A number node carries no name, so the name is taken from its parent, the contact.
    const auto parent = std::find_if(items_.begin(), items_.end(),
                                     [item](const Item& i) { return i.shown.id == item->shown.parent; });
    AddRow(parent != items_.end() ? parent->shown.text : std::string(), item->shown.text);
  } else if (item && item->kind == ItemKind::kGroup) {
    // Each member goes through AddRow, so members already chosen are passed over.
    for (Recipient& r : ReadGroup(GroupPath(item->shown.text))) AddRow(std::move(r.name), std::move(r.number));
  } else {
    // Roots and contacts add nothing; a double-click on them ends here.
    return;
  }
  ShowRows();
  UpdateButtons();
}

void RecipientPicker::RemoveSelected() {
  std::vector<int> chosen = GetMultiSelection(kList);
  if (chosen.empty()) return;
  // Erased from the back so that earlier indices still fit: for rows 1 and 3, taking out 1 first
  // would move row 3 to place 2. This counts on ascending indices.
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
    if (*it >= 0 && *it < static_cast<int>(rows_.size())) rows_.erase(rows_.begin() + *it);
  ShowRows();
  UpdateButtons();
}

void RecipientPicker::DeleteGroup() {
  const Item* item = SelectedItem();
  if (!item || item->kind != ItemKind::kGroup) return;
  // The name came from the folder's listing; it is still checked before it names a file.
  if (GroupFileName(item->shown.text)) {
    std::error_code error;
    std::filesystem::remove(GroupPath(item->shown.text), error);
  }
  // The id is copied because item points into items_, whose elements move during the erase.
  const int id = item->shown.id;
  std::erase_if(items_, [id](const Item& i) { return i.shown.id == id; });
  ShowTree();
  UpdateButtons();
}

// Stores the chosen rows as a group. Each way out before the write leaves the files and the tree
// as they were.
void RecipientPicker::SaveGroup() {
  if (rows_.empty()) return;
  const std::optional<std::string> name =
      AskForName("通讯组", "请输入通讯组名:", {}, [](std::string_view name) { return GroupFileName(name).has_value(); });
  if (!name) return;
  // The dialog accepts only names that pass this same check; the call here yields the trimmed file
  // name with its extension.
  const std::optional<std::string> file = GroupFileName(*name);
  if (!file) return;
  const std::string path = ContactStore::LocalFolder() + *file;
  std::error_code error;
  if (std::filesystem::exists(path, error) &&
      Ui::MessageBox("该通讯组名已经存在，是否覆盖？", MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageAnswer::kYes)
    return;
  // The folder may not exist yet. The error code is not looked at, because a folder that is still
  // missing shows up as a failed write.
  std::filesystem::create_directories(ContactStore::LocalFolder(), error);
  if (!WriteGroup(path, rows_)) {
    Ui::MessageBox("创建通讯组失败。", MessageIcon::kWarning, MessageButtons::kOk);
    return;
  }
  // Opens the groups root so the new group is visible; this has to precede BuildGroups, which
  // sends the tree.
  for (Item& item : items_)
    if (item.shown.id == groups_root_) item.shown.expanded = true;
  BuildGroups();
  UpdateButtons();
}

// Sends all rows in the order of rows_, which is what lets RemoveSelected use the list's indices
// directly.
void RecipientPicker::ShowRows() {
  std::vector<std::vector<std::string>> rows;
  for (const Recipient& r : rows_) rows.push_back({r.name, r.number});
  SetRows(kList, std::move(rows));
}

// Call after any change to the selection or to rows_. Adding needs a number or group, deleting
// needs a group, removing needs selected rows, and the rest need at least one row.
void RecipientPicker::UpdateButtons() {
  const Item* item = SelectedItem();
  const bool number = item && item->kind == ItemKind::kNumber;
  const bool group = item && item->kind == ItemKind::kGroup;
  Enable(kAdd, number || group);
  Enable(kDeleteGroup, group);
  Enable(kRemove, !GetMultiSelection(kList).empty());
  const bool any = !rows_.empty();
  Enable(kSaveGroup, any);
  Enable(kClear, any);
  Enable(kIdOk, any);
}

// Rows "100" and "200" give "100; 200", a form SplitRecipients takes apart again, since it trims
// the blank after ";".
std::optional<std::string> RecipientPicker::Run() {
  if (ShowModal() != kIdOk) return std::nullopt;
  std::string result;
  for (const Recipient& r : rows_) {
    if (!result.empty()) result += "; ";
    result += r.number;
  }
  return result;
}

std::optional<std::string> PickRecipients(const std::string& recipients) { return RecipientPicker(recipients).Run(); }

}  // namespace phonaria
