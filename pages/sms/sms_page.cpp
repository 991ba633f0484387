#include "pages/sms/sms_page.h"

#include <utility>

#include "app/background_check.h"
#include "app/kit/sort_setting.h"
#include "app/shell_state.h"
#include "pages/contacts/contact_store.h"
#include "pages/sms/sms_tasks.h"
#include "phone/phone_link.h"

namespace phonaria {

std::unique_ptr<PageModule> MakeSmsPage() { return std::make_unique<SmsPage>(); }

Outcome SmsPage::Changed(bool keep_scroll) {
  Resort();
  if (keep_scroll) KeepScrollPosition();
  return Outcome::kRedraw;
}

Outcome SmsPage::Show(SmsList read) {
  list_ = std::move(read);
  return Changed(false);
}

void SmsPage::Resort() { list_.Sort(sort_column(), sort_ascending()); }

void SmsPage::OnSortChanged(SortChange change) {
  SortSetting{kSmsViewSection}.Save(change, sort_column(), sort_ascending());
  Resort();
}

Reply SmsPage::CheckInBackground() {
  // Silent: a check from the tray never shows a box. Without a phone it counts as done too,
  // so the tray can show that it ran and found no phone.
  return Reply::Work([] {
    ReportBackgroundCheck(CountUnread(ConnectPhone(true)));
    return Outcome::kKeep;
  });
}

std::string SmsPage::Document() const {
  return SmsPageHtml(list_, options_, sort_column(), sort_ascending(),
                     [](std::string_view number) { return Contacts().LookupName(number); }, SavedScrollTop);
}

}  // namespace phonaria
