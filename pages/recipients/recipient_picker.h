// The recipient picker: a tree of the contact store's address book and phonebook (names
// with their numbers) and of the saved groups, and the list of chosen recipients, unique by
// number. Groups are saved and deleted here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/remote_dialog.h"
#include "pages/recipients/recipient_groups.h"

namespace phonaria {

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

  void OnInitDialog() override;

 private:
  enum class ItemKind { kRoot, kContact, kNumber, kGroup };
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
  int NextId() { return next_id_++; }

  std::vector<Item> items_;
  std::vector<Recipient> rows_;
  int next_id_ = 1;
  int groups_root_ = 0;
};

}  // namespace phonaria
