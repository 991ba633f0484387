// The calendar page ("vcalendar"): the page's own CalendarStore as a sortable table with
// local / phone / alarm marks; reading the phone, adding and editing through the event
// dialog, copying and deleting per entry or for all. Phone work runs on the worker through
// calendar_sync.h; the document is calendar_view.h's.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/page.h"
#include "pages/vcalendar/calendar_store.h"

namespace phonaria {

class VCalendarPage : public PageModule {
 public:
  VCalendarPage();

  std::string Document() const override;

 protected:
  // The help link's label follows the help state, so the table is rebuilt once the page is
  // shown (never inside one of its own handlers) when that changed; the rows' links count
  // positions in the order the document was drawn in.
  void OnPublished() override;
  void OnSortChanged(SortChange change) override;

 private:
  void BuildCommands();
  // The store index of the valid entry at view position `argument` (a plain decimal).
  std::optional<std::size_t> Select(std::string_view argument) const;
  // Shows the must-read-first message unless the phone was read; true when the command may go on.
  bool CheckRead() const;
  // The link for calendar work on the worker; nullptr when the phone side cannot be reached.
  static PhoneLink* CalendarLink();

  Reply ReadPhone();
  Reply Add();
  Reply EditEntry(std::string_view argument);
  Reply ToggleLocal(std::string_view argument);
  Reply TogglePhone(std::string_view argument);
  Reply ToggleAlarm(std::string_view argument);
  Reply DeleteAll();
  Reply SyncToLocal();
  Reply SyncToPhone();
  Reply SaveInTask(std::size_t index);
  // Work on the worker that changes the entries: `change` works on a copy of the store, and
  // the copy replaces the page's store on the user-interface thread, however the work ended.
  Reply StoreWork(std::function<Outcome(CalendarStore&)> change);

  CalendarStore store_;
  // Set only by a read that saw the whole phone calendar.
  bool phone_read_ = false;
  bool help_ = false;
  bool labels_help_ = false;
  std::vector<std::size_t> order_;
};

std::unique_ptr<PageModule> MakeVCalendarPage();

}  // namespace phonaria
