/*
 * Runs the calendar page: each command link reaches a handler that asks the user what it must,
 * then changes the page's store either directly or in work on a copy that is handed back. A link
 * carries a position in the drawn table, which the order kept at publishing turns into a store
 * index. A flag set by a complete phone read decides whether the phone may be written, so the
 * copying commands refuse to run before one.
 */
#include "pages/vcalendar/vcalendar_page.h"

#include <utility>

#include "app/kit/help_command.h"
#include "app/kit/sort_setting.h"
#include "app/util/text.h"
#include "pages/list_sync/list_sync.h"
#include "pages/list_sync/sync_commands.h"
#include "pages/vcalendar/calendar_sync.h"
#include "pages/vcalendar/calendar_view.h"
#include "pages/vcalendar/event_dialog.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

constexpr SortSetting kSort{"Calendar\\View", kDefaultCalendarSortColumn};

// What a read of the phone left: the store with the phone's entries, and whether the whole
// calendar was seen.
struct CalendarRead {
  CalendarStore store;
  bool complete = false;
};

constexpr std::string_view kNoun = "日程";

}  // namespace

std::unique_ptr<PageModule> MakeVCalendarPage() { return std::make_unique<VCalendarPage>(); }

// The saved sort is set before the first drawing, and local entries are loaded without touching
// the phone.
VCalendarPage::VCalendarPage() {
  SetSort(kSort.Column(), kSort.Ascending());
  store_.LoadLocal();
  BuildCommands();
}

void VCalendarPage::BuildCommands() {
  // Remembers which help state the labels were built for; OnPublished compares against it to see
  // whether they are out of date.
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
      HelpCommand(help_),
  });
}

// The predicate accepts every entry because this page has no kinds to filter, unlike a list that
// shows only part of its store.
std::optional<std::size_t> VCalendarPage::Select(std::string_view argument) const {
  return SelectShown(argument, order_, store_, [](const CalendarEntry&) { return true; });
}

bool VCalendarPage::CheckRead() const { return CheckReadFirst(phone_read_, kMustReadCalendarFirst); }

PhoneLink* VCalendarPage::CalendarLink() { return SideLink(OpenCalendarSide); }

std::string VCalendarPage::Document() const {
  CalendarPageState state;
  state.help = help_;
  state.phone_read = phone_read_;
  state.sort_column = sort_column();
  state.ascending = sort_ascending();
  state.folder = CalendarStore::LocalFolder();
  // Sorts afresh, since order_ still belongs to the previous drawing until OnPublished runs.
  return CalendarPageHtml(state, store_.entries(), SortedEventOrder(store_.entries(), sort_column(), sort_ascending()));
}

void VCalendarPage::OnPublished() {
  // Never inside a handler of the table, so the table may be replaced here.
  if (labels_help_ != help_) BuildCommands();
  // Must use the same entries and sort as Document, or a row's link would pick another entry.
  order_ = SortedEventOrder(store_.entries(), sort_column(), sort_ascending());
}

void VCalendarPage::OnSortChanged(SortChange change) {
  kSort.Save(change, sort_column(), sort_ascending());
}

Reply VCalendarPage::StoreWork(std::function<Outcome(CalendarStore&)> change) {
  // The records are copied here, before the work starts, so the worker never reads store_ while
  // the page uses it.
  const std::span<const CalendarEntry> shown = store_.records();
  return WorkOnRecords(
      [entries = std::vector<CalendarEntry>(shown.begin(), shown.end())]() mutable {
        return CalendarStore(std::move(entries));
      },
      std::move(change),
      [this](std::vector<CalendarEntry> entries, Outcome outcome) {
        // Takes over the copy whatever the outcome says, so changes made before a failure still
        // reach the page.
        store_.ReplaceRecords(std::move(entries));
        return outcome;
      });
}

// Clears the phone side and the read flag first, so that a read which breaks off leaves the page
// asking for a new one. The worker fills a copy of the store, and the second function puts it in
// place of the page's.
Reply VCalendarPage::ReadPhone() {
  help_ = false;
  phone_read_ = false;
  store_.ForgetPhone(OnPhone);
  return Reply::Work(
      [store = store_]() mutable {
        CalendarRead read{.store = std::move(store), .complete = false};
        // Without a link the store comes back with its local entries only and complete stays
        // false.
        if (PhoneLink* link = CalendarLink()) read.complete = ReadPhoneCalendar(read.store, *link);
        return read;
      },
      [this](CalendarRead read) {
        // A partial read is shown too, but the flag keeps it from counting as the whole calendar.
        store_ = std::move(read.store);
        phone_read_ = read.complete;
        return Outcome::kRedraw;
      });
}

Reply VCalendarPage::Add() {
  std::optional<CalendarEntry> entry = EditEvent(std::nullopt);
  if (!entry) return Outcome::kKeep;
  // Fixed before the work starts, because the worker must not look at the page's members. Before a
  // complete read the new entry goes to the local side only.
  const bool to_phone = phone_read_;
  return StoreWork([entry = std::move(*entry), to_phone](CalendarStore& store) mutable {
    PhoneLink* link = to_phone ? CalendarLink() : nullptr;
    const AddResult result = AddRecord(store, std::move(entry), link);
    // A link that was wanted but not reached also counts as failure, even when the record itself
    // was saved.
    if (result != AddResult::kSaved || (to_phone && !link)) {
      SetStatusText("保存日程失败");
      // Anything short of kFailed may have changed the list, so it is drawn again.
      return result != AddResult::kFailed ? Outcome::kRedraw : Outcome::kKeep;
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
  // The edit goes into the page's store before SaveInTask copies it, so the worker's copy already
  // holds the new values under the same index.
  store_.Edit(*index) = std::move(*edited);
  return SaveInTask(*index);
}

Reply VCalendarPage::ToggleAlarm(std::string_view argument) {
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  CalendarEntry& entry = store_.Edit(*index);
  // Swaps 0 and 1: an alarm of 1 becomes 1 - 1 = 0, and 0 becomes 1.
  entry.alarm = 1 - entry.alarm;
  return SaveInTask(*index);
}

Reply VCalendarPage::SaveInTask(std::size_t index) {
  return StoreWork([index](CalendarStore& store) {
    // The link is passed as a function, so it is asked for inside the save rather than before it.
    if (SaveOnItsSides(store, index, [](const CalendarEntry&) { return CalendarLink(); }, kNoun))
      SetStatusText("保存日程成功");
    return Outcome::kRedraw;
  });
}

Reply VCalendarPage::ToggleLocal(std::string_view argument) {
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  return ToggleLocalSide(store_, *index, kNoun, store_[*index].description);
}

Reply VCalendarPage::TogglePhone(std::string_view argument) {
  if (!CheckRead()) return Outcome::kKeep;
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  const CalendarEntry& entry = store_[*index];
  // The direction is settled from the entry the user saw and handed to the worker along with the
  // index.
  const bool remove = entry.presence & OnPhone;
  // Asks only when the phone holds the sole copy; an entry that is also local survives the
  // removal.
  if (remove && !(entry.presence & InLocal) && !AskDelete(kNoun, entry.description)) return Outcome::kKeep;
  return StoreWork([index = *index, remove](CalendarStore& store) {
    return TogglePhoneSide(store, index, remove, CalendarLink(), kNoun);
  });
}

Reply VCalendarPage::DeleteAll() {
  if (!AskDeleteAll(kNoun)) return Outcome::kKeep;
  // Before a complete read the phone is left alone and only local files are removed.
  const bool with_phone = phone_read_;
  return StoreWork([with_phone](CalendarStore& store) {
    PhoneLink* link = with_phone ? CalendarLink() : nullptr;
    // Without the phone only the local files go; phone entries stay listed.
    RemoveAll(store, link, [](const CalendarEntry&) { return true; }, WalkProgress("删除日程"));
    SetStatusText("删除日程完成");
    return Outcome::kRedraw;
  });
}

Reply VCalendarPage::SyncToLocal() {
  if (!CheckRead()) return Outcome::kKeep;
  // Works on store_ directly with no worker, since the phone's entries are already in memory and
  // only local copies are made.
  CopyPhoneOnlyToLocal(store_, [](const CalendarEntry&) { return true; });
  SetStatusText("日程已全部同步到本地");
  return Outcome::kRedraw;
}

Reply VCalendarPage::SyncToPhone() {
  if (!CheckRead()) return Outcome::kKeep;
  return StoreWork([](CalendarStore& store) {
    PhoneLink* link = CalendarLink();
    // Nothing has been changed at this point, so the table need not be drawn again.
    if (!link) return Outcome::kKeep;
    SetStatusText(CopyAllToPhone(store, *link) ? "日程已全部同步到手机" : "同步日程失败");
    return Outcome::kRedraw;
  });
}

}  // namespace phonaria
