#include "pages/vcalendar/vcalendar_page.h"

#include <utility>

#include "app/util/text.h"
#include "pages/list_sync/list_sync.h"
#include "pages/vcalendar/calendar_sync.h"
#include "pages/vcalendar/calendar_view.h"
#include "pages/vcalendar/event_dialog.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

constexpr std::string_view kViewSection = "Calendar\\View";

// What a read of the phone left: the store with the phone's entries, and whether the whole
// calendar was seen.
struct CalendarRead {
  CalendarStore store;
  bool complete = false;
};

// The store as work on the worker left it, and how that work ended.
struct ChangedStore {
  CalendarStore store;
  Outcome outcome = Outcome::kRedraw;
};

bool AskDelete(const CalendarEntry& entry) {
  return Ui::MessageBox("是否删除日程:\r\n" + entry.description, MessageIcon::kQuestion, MessageButtons::kYesNo) ==
         MessageAnswer::kYes;
}

}  // namespace

std::unique_ptr<PageModule> MakeVCalendarPage() { return std::make_unique<VCalendarPage>(); }

VCalendarPage::VCalendarPage() {
  Settings& settings = Settings::Global();
  SetSort(settings.GetInt(kViewSection, "SortIndex", kDefaultCalendarSortColumn),
          settings.GetInt(kViewSection, "Ascending", 1) != 0);
  store_.LoadLocal();
  BuildCommands();
}

void VCalendarPage::BuildCommands() {
  labels_help_ = help_;
  SetCommands({
      {"read=mobile", "从手机读取日程", [this](std::string_view) { return ReadPhone(); }},
      {"new", "添加日程", [this](std::string_view) { return Add(); }},
      {"id=", "编辑日程", [this](std::string_view n) { return EditEntry(n); }},
      {"local=", "同步到本地/从本地删除", [this](std::string_view n) { return ToggleLocal(n); }},
      {"mobile=", "同步到手机/从手机删除", [this](std::string_view n) { return TogglePhone(n); }},
      {"onalarm=", "开启/关闭闹钟", [this](std::string_view n) { return ToggleAlarm(n); }},
      {"delete=all", "删除全部日程", [this](std::string_view) { return DeleteAll(); }},
      {"sync=local", "全部日程同步到本地", [this](std::string_view) { return SyncToLocal(); }},
      {"sync=mobile", "全部日程同步到手机", [this](std::string_view) { return SyncToPhone(); }},
      {"help=", help_ ? "关闭帮助" : "操作说明",
       [this](std::string_view n) -> Reply {
         help_ = n != "0" && !n.empty();
         return Outcome::kRedraw;
       }},
  });
}

std::optional<std::size_t> VCalendarPage::Select(std::string_view argument) const {
  const std::optional<std::size_t> position = WholeNumber<std::size_t>(argument);
  if (!position || *position >= order_.size()) return std::nullopt;
  const std::size_t index = order_[*position];
  if (index >= store_.size() || !store_[index].valid) return std::nullopt;
  return index;
}

bool VCalendarPage::CheckRead() const {
  if (phone_read_) return true;
  Ui::MessageBox(std::string(kMustReadCalendarFirst), MessageIcon::kInformation, MessageButtons::kOk);
  return false;
}

PhoneLink* VCalendarPage::CalendarLink() {
  PhoneLink* link = ConnectPhone(false);
  return link && OpenCalendarSide(*link) ? link : nullptr;
}

std::string VCalendarPage::Document() const {
  CalendarPageState state;
  state.help = help_;
  state.phone_read = phone_read_;
  state.sort_column = sort_column();
  state.ascending = sort_ascending();
  state.folder = CalendarStore::LocalFolder();
  return CalendarPageHtml(state, store_.entries(), SortedEventOrder(store_.entries(), sort_column(), sort_ascending()));
}

void VCalendarPage::OnPublished() {
  // Never inside a handler of the table, so the table may be replaced here.
  if (labels_help_ != help_) BuildCommands();
  order_ = SortedEventOrder(store_.entries(), sort_column(), sort_ascending());
}

void VCalendarPage::OnSortChanged(SortChange change) {
  if (change == SortChange::kColumn) Settings::Global().SetInt(kViewSection, "SortIndex", sort_column());
  else Settings::Global().SetInt(kViewSection, "Ascending", sort_ascending() ? 1 : 0);
}

Reply VCalendarPage::StoreWork(std::function<Outcome(CalendarStore&)> change) {
  return Reply::Work(
      [store = store_, change = std::move(change)]() mutable {
        const Outcome outcome = change(store);
        return ChangedStore{.store = std::move(store), .outcome = outcome};
      },
      [this](ChangedStore changed) {
        store_ = std::move(changed.store);
        return changed.outcome;
      });
}

Reply VCalendarPage::ReadPhone() {
  help_ = false;
  phone_read_ = false;
  store_.ForgetPhone(OnPhone);
  return Reply::Work(
      [store = store_]() mutable {
        CalendarRead read{.store = std::move(store), .complete = false};
        if (PhoneLink* link = CalendarLink()) read.complete = ReadPhoneCalendar(read.store, *link);
        return read;
      },
      [this](CalendarRead read) {
        store_ = std::move(read.store);
        phone_read_ = read.complete;
        return Outcome::kRedraw;
      });
}

Reply VCalendarPage::Add() {
  std::optional<CalendarEntry> entry = EditEvent(std::nullopt);
  if (!entry) return Outcome::kKeep;
  const bool to_phone = phone_read_;
  return StoreWork([entry = std::move(*entry), to_phone](CalendarStore& store) mutable {
    PhoneLink* link = to_phone ? CalendarLink() : nullptr;
    const bool saved = store.Save(entry, to_phone ? InLocal | OnPhone : InLocal, link);
    // A local file written before a failed phone write keeps the entry as a local one.
    const bool kept = entry.presence != 0;
    if (kept) store.Append(std::move(entry));
    if (!saved || (to_phone && !link)) {
      SetStatusText("保存日程失败");
      return kept ? Outcome::kRedraw : Outcome::kKeep;
    }
    SetStatusText("保存日程成功");
    return Outcome::kRedraw;
  });
}

Reply VCalendarPage::EditEntry(std::string_view argument) {
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  std::optional<CalendarEntry> edited = EditEvent(store_[*index]);
  if (!edited) return Outcome::kKeep;
  store_.Edit(*index) = std::move(*edited);
  return SaveInTask(*index);
}

Reply VCalendarPage::ToggleAlarm(std::string_view argument) {
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  CalendarEntry& entry = store_.Edit(*index);
  entry.alarm = 1 - entry.alarm;
  return SaveInTask(*index);
}

Reply VCalendarPage::SaveInTask(std::size_t index) {
  return StoreWork([index](CalendarStore& store) {
    CalendarEntry& entry = store.Edit(index);
    const int sides = entry.presence;
    PhoneLink* link = (sides & OnPhone) ? CalendarLink() : nullptr;
    // The local file first, then the phone: each failure is told apart.
    if (!store.Save(entry, sides & InLocal, nullptr))
      SetStatusText("保存日程失败");
    else if ((sides & OnPhone) && (!link || !store.Save(entry, OnPhone, link)))
      SetStatusText("同步日程到手机失败");
    else
      SetStatusText("保存日程成功");
    return Outcome::kRedraw;
  });
}

Reply VCalendarPage::ToggleLocal(std::string_view argument) {
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  if (store_[*index].presence & InLocal) {
    if (!(store_[*index].presence & OnPhone) && !AskDelete(store_[*index])) return Outcome::kKeep;
    if (!store_.Remove(*index, InLocal, nullptr)) {
      SetStatusText("无法删除日程");
      return Outcome::kKeep;
    }
  } else if (!store_.Save(store_.Edit(*index), InLocal, nullptr)) {
    SetStatusText("同步日程到本地失败");
    return Outcome::kKeep;
  }
  SetStatusText("操作成功");
  return Outcome::kRedraw;
}

Reply VCalendarPage::TogglePhone(std::string_view argument) {
  if (!CheckRead()) return Outcome::kKeep;
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  const CalendarEntry& entry = store_[*index];
  const bool remove = entry.presence & OnPhone;
  if (remove && !(entry.presence & InLocal) && !AskDelete(entry)) return Outcome::kKeep;
  return StoreWork([index = *index, remove](CalendarStore& store) {
    PhoneLink* link = CalendarLink();
    if (!link) return Outcome::kKeep;
    bool done;
    if (remove) {
      SetStatusText("删除日程...");
      done = store.Remove(index, OnPhone, link);
      if (!done) SetStatusText("删除日程失败");
    } else {
      SetStatusText("同步日程中...");
      done = store.Save(store.Edit(index), OnPhone, link);
      if (!done) SetStatusText("同步日程到手机失败");
    }
    if (!done) return Outcome::kKeep;
    SetStatusText("操作成功");
    return Outcome::kRedraw;
  });
}

Reply VCalendarPage::DeleteAll() {
  if (Ui::MessageBox("是否删除全部日程?\r\n（手机日程被读出时，会同时删除手机中的全部日程）", MessageIcon::kQuestion,
                     MessageButtons::kYesNo) != MessageAnswer::kYes)
    return Outcome::kKeep;
  const bool with_phone = phone_read_;
  return StoreWork([with_phone](CalendarStore& store) {
    PhoneLink* link = with_phone ? CalendarLink() : nullptr;
    // Without the phone only the local files go; phone entries stay listed.
    RemoveAll(
        store, link, [](const CalendarEntry&) { return true; },
        [](int k, int total) { SetStatusText("删除日程: " + std::to_string(k) + "/" + std::to_string(total) + "..."); });
    SetStatusText("删除日程完成");
    return Outcome::kRedraw;
  });
}

Reply VCalendarPage::SyncToLocal() {
  if (!CheckRead()) return Outcome::kKeep;
  for (std::size_t i = 0; i < store_.size(); ++i)
    if (store_[i].valid && store_[i].presence == OnPhone) store_.Save(store_.Edit(i), InLocal, nullptr);
  SetStatusText("日程已全部同步到本地");
  return Outcome::kRedraw;
}

Reply VCalendarPage::SyncToPhone() {
  if (!CheckRead()) return Outcome::kKeep;
  return StoreWork([](CalendarStore& store) {
    PhoneLink* link = CalendarLink();
    if (!link) return Outcome::kKeep;
    SetStatusText(CopyAllToPhone(store, *link) ? "日程已全部同步到手机" : "同步日程失败");
    return Outcome::kRedraw;
  });
}

}  // namespace phonaria
