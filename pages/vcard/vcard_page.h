// The contacts page ("vcard"): the address book or the phonebook of the contact store as a
// sortable table with local / phone / VIP marks; reading the phone, adding and editing
// through the dialogs, copying and deleting per record or for all, and CSV export and import
// (vcard_csv.cpp). Phone work runs on the worker through vcard_sync.h; the document is
// vcard_view.h's.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page.h"
#include "pages/vcard/vcard_sync.h"

namespace phonaria {

class VCardPage : public PageModule {
 public:
  VCardPage();

  std::string Document() const override;

 protected:
  // Brings the command labels up to the shown kind and help state, and keeps the order the
  // rows were drawn in.
  void OnPublished() override;
  void OnSortChanged(SortChange change) override;
  Reply OnMenuCommand(int id) override;

 private:
  // The command table; labels name the shown kind and the help state, so it is rebuilt
  // (once the page is shown, never inside one of its own handlers) when either changed.
  void BuildCommands();
  void SetSource(int kind);

  // The store index of the valid record at view position `argument` (a plain decimal).
  std::optional<std::size_t> Select(std::string_view argument) const;

  Reply ReadPhone();
  Reply Add();
  Reply EditRecord(std::string_view argument);
  Reply ToggleLocal(std::string_view argument);
  Reply TogglePhone(std::string_view argument);
  Reply ToggleVip(std::string_view argument);
  Reply DeleteAll();
  Reply SyncToLocal();
  Reply SyncToPhone();
  Reply ColumnMenu();
  Reply ToggleColumn(int bit);
  Reply Export();
  Reply Import();
  Reply OpenFolder();

  // Saves an edited record on the worker (its own sides), reporting a save that did not
  // happen.
  Reply SaveInTask(std::size_t index);
  // Work on the worker that changes the contacts: `change` works on a copy of the program's
  // records, and the copy replaces them on the user-interface thread, however the work ended.
  // A redraw it asks for keeps the scroll position when `keep_scroll`.
  Reply ContactWork(std::function<Outcome(ContactStore&)> change, bool keep_scroll = true);
  // Shows the must-read-first message when the phone side of `kind` was not read (or, for
  // `record`, its storage); true when the command may go on.
  bool CheckRead(int kind, const ContactRecord* record = nullptr) const;
  // The link for contact work on the worker: connected and, for the address book, in the
  // contact folder; nullptr when the phone side cannot be reached.
  static PhoneLink* ContactLink(int kind);

  PhoneReadState read_;
  int columns_ = 15;
  bool help_ = false;
  int labels_kind_ = -1;
  bool labels_help_ = false;
  // Store indices in display order, as last published; command positions point into it.
  std::vector<std::size_t> order_;
};

std::unique_ptr<PageModule> MakeVCardPage();

}  // namespace phonaria
