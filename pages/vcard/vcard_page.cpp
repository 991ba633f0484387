/*
 * Drives the contacts table: the page's links arrive as commands, and a handler either changes the
 * store at once or hands the job to the worker. Jobs that may reach the phone run on a copy of the
 * records, which replaces the program's list when they end. Publishing keeps the row order in
 * order_, and Select uses it to turn a clicked row back into a store index. read_ tells which
 * parts of the phone were read; adding, syncing and deleting consult it before they touch the
 * phone, so reading comes first.
 */
#include "pages/vcard/vcard_page.h"

#include <utility>

#include "app/kit/help_command.h"
#include "app/kit/sort_setting.h"
#include "app/util/text.h"
#include "pages/contacts/contact_store.h"
#include "pages/list_sync/list_sync.h"
#include "pages/list_sync/sync_commands.h"
#include "pages/vcard/card_folder.h"
#include "pages/vcard/contact_dialogs.h"
#include "pages/vcard/vcard_view.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

constexpr std::string_view kViewSection = "Card\\View";
constexpr SortSetting kSort{kViewSection, kDefaultSortColumn};
// Menu ids are this number plus the column's bit in columns_: 4003 stands for bit 3, the fax
// column.
constexpr int kColumnMenuFirst = 4000;

std::string Kind(int kind) { return std::string(KindName(kind)); }

// The program's records as they are now, for work on the worker to change.
std::vector<ContactRecord> CopyOfRecords() {
  const std::span<const ContactRecord> records = Contacts().records();
  return {records.begin(), records.end()};
}

// What a read of the phone left: the records with the phone's side, and what was read completely.
struct ContactsRead {
  std::vector<ContactRecord> records;
  // Travels with the records, so the flags and the list they describe are put in place together.
  PhoneReadState read;
};

}  // namespace

std::unique_ptr<PageModule> MakeVCardPage() { return std::make_unique<VCardPage>(); }

VCardPage::VCardPage() {
  Settings& settings = Settings::Global();
  SetSort(kSort.Column(), kSort.Ascending());
  columns_ = settings.GetInt(kViewSection, "Columns", kDefaultColumns);
  // Whatever the setting holds, the store gets one of the two known kinds: a value other than
  // kContactPhonebook shows the address book.
  Contacts().SetContactSource(settings.GetInt(kViewSection, "Source", kContactAddressBook) == kContactPhonebook
                                  ? kContactPhonebook
                                  : kContactAddressBook);
  // Comes last because the labels are taken from the store's current kind, which was set just
  // above.
  BuildCommands();
}

void VCardPage::BuildCommands() {
  // Notes what the labels are made for; OnPublished compares these two with the current state to
  // see whether the table is out of date.
  labels_kind_ = Contacts().ContactSource();
  labels_help_ = help_;
  const bool book = labels_kind_ == kContactAddressBook;
  // Leaves the help, switches the kind and reads at once. ReadPhone takes the kind from the store,
  // so SetSource has to run before it.
  auto read_kind = [this](int kind) {
    // kind is captured by value, since the handler runs long after read_kind has returned.
    return [this, kind](std::string_view) {
      help_ = false;
      SetSource(kind);
      return ReadPhone();
    };
  };
  SetCommands({
      {"setting", "设置显示项目", [this](std::string_view) { return ColumnMenu(); }},
      {"source=vcard", "通讯录",
       [this](std::string_view) -> Reply {
         // The labels still name the old kind here. They can't be rebuilt now, because this
         // handler is itself part of the table; OnPublished does it.
         SetSource(kContactAddressBook);
         return Outcome::kRedraw;
       }},
      {"source=phonebook", "电话簿",
       [this](std::string_view) -> Reply {
         SetSource(kContactPhonebook);
         return Outcome::kRedraw;
       }},
      {"read=mobile", "读出手机中的内容", [this](std::string_view) { return ReadPhone(); }},
      {"read=vcard", "", read_kind(kContactAddressBook)},
      {"read=phonebook", "", read_kind(kContactPhonebook)},
      {"new", book ? "添加通讯录" : "添加电话簿", [this](std::string_view) { return Add(); }},
      {"id=", book ? "编辑通讯录" : "编辑电话簿", [this](std::string_view n) { return EditRecord(n); }},
      {"local=", "同步到本地/从本地删除", [this](std::string_view n) { return ToggleLocal(n); }},
      {"mobile=", "同步到手机/从手机删除", [this](std::string_view n) { return TogglePhone(n); }},
      {"onvip=", "VIP", [this](std::string_view n) { return ToggleVip(n); }},
      {"delete=all", book ? "删除全部通讯录" : "删除全部电话簿", [this](std::string_view) { return DeleteAll(); }},
      {"sync=local", "全部同步到本地", [this](std::string_view) { return SyncToLocal(); }},
      {"sync=mobile", "全部同步到手机", [this](std::string_view) { return SyncToPhone(); }},
      HelpCommand(help_),
      {"export", "导出到文件", [this](std::string_view) { return Export(); }},
      {"import", "从文件导入", [this](std::string_view) { return Import(); }},
      {"folder", "", [this](std::string_view) { return OpenFolder(); }},
  });
}

// Store and setting change together, so the next start opens with the same kind.
void VCardPage::SetSource(int kind) {
  Contacts().SetContactSource(kind);
  Settings::Global().SetInt(kViewSection, "Source", kind);
}

// The argument points into order_, not into the store: with order_ {7, 2, 5} the first place
// stands for store index 7. The predicate accepts only records of the shown kind.
std::optional<std::size_t> VCardPage::Select(std::string_view argument) const {
  return SelectShown(argument, order_, Contacts(),
                     [kind = Contacts().ContactSource()](const ContactRecord& r) { return r.kind == kind; });
}

// Without a record, one storage read is enough for the phonebook; with one, its own storage must
// have been read. After a reading that got only the phone memory, the plain check passes and the
// check for a SIM record does not.
bool VCardPage::CheckRead(int kind, const ContactRecord* record) const {
  return CheckReadFirst(record ? read_.MayWrite(*record) : read_.WasRead(kind), MustReadFirstText(kind));
}

PhoneLink* VCardPage::ContactLink(int kind) {
  return SideLink([kind](PhoneLink& link) { return OpenContactSide(link, kind); });
}

// Gathers what the view needs into plain values, so the view reads neither settings nor page
// members. The row order is computed with the same arguments as in OnPublished. The two must stay
// alike, or a click on one row would act on another record.
std::string VCardPage::Document() const {
  const ContactStore& store = Contacts();
  VCardPageState state;
  state.kind = store.ContactSource();
  state.help = help_;
  state.phone_read = read_.WasRead(state.kind);
  state.columns = columns_;
  state.sort_column = sort_column();
  state.ascending = sort_ascending();
  state.card_folder = ContactStore::LocalFolder();
  state.desktop = HasDesktop();
  state.scroll_top = SavedScrollTop;
  return VCardPageHtml(state, store.records(),
                       SortedOrder(store.records(), sort_column(), sort_ascending(), store.ContactSource()));
}

void VCardPage::OnPublished() {
  const ContactStore& store = Contacts();
  // Never inside a handler of the table, so the table may be replaced here.
  if (labels_kind_ != store.ContactSource() || labels_help_ != help_) BuildCommands();
  order_ = SortedOrder(store.records(), sort_column(), sort_ascending(), store.ContactSource());
}

void VCardPage::OnSortChanged(SortChange change) {
  kSort.Save(change, sort_column(), sort_ascending());
}

Reply VCardPage::OnMenuCommand(int id) {
  // Same range and mapping as in ColumnMenu: id 4002 toggles bit 2. Other ids change nothing and
  // only redraw.
  if (id >= kColumnMenuFirst && id < kColumnMenuFirst + kColumnCount) return ToggleColumn(id - kColumnMenuFirst);
  return Outcome::kRedraw;
}

Reply VCardPage::ColumnMenu() {
  std::vector<MenuItem> items;
  for (int bit = 0; bit < kColumnCount; ++bit)
    items.emplace_back(kColumnMenuFirst + bit, std::string(kColumnNames[bit]), false, (columns_ & (1 << bit)) != 0);
  const int chosen = Ui::PopupMenu(items);
  // A result outside the offered ids leaves columns and page as they are.
  if (chosen < kColumnMenuFirst || chosen >= kColumnMenuFirst + kColumnCount) return Outcome::kKeep;
  return ToggleColumn(chosen - kColumnMenuFirst);
}

Reply VCardPage::ToggleColumn(int bit) {
  // XOR flips just this bit: with 15 (bits 0 to 3 shown), bit 2 gives 11 and hides the mobile
  // number; a second call gives 15 again.
  columns_ ^= 1 << bit;
  Settings::Global().SetInt(kViewSection, "Columns", columns_);
  return Outcome::kRedraw;
}

Reply VCardPage::ContactWork(std::function<Outcome(ContactStore&)> change, bool keep_scroll) {
  // The captures below are evaluated here, before the work is handed over, so the copy holds the
  // records as they were when the command came in. An edit that the work has to see must therefore
  // be made before this call.
  return WorkOnRecords(
      [records = CopyOfRecords(), kind = Contacts().ContactSource()]() mutable {
        // Moving out of the capture needs the lambda to be mutable, and leaves it empty: it serves
        // for one run.
        return ContactStore(std::move(records), kind);
      },
      std::move(change),
      [this, keep_scroll](std::vector<ContactRecord> records, Outcome outcome) {
        // Done for every outcome, because part of the work may have succeeded before a failure.
        // The whole list is replaced, not single records.
        Contacts().ReplaceRecords(std::move(records));
        if (keep_scroll && outcome == Outcome::kRedraw) KeepScrollPosition();
        return outcome;
      });
}

Reply VCardPage::ReadPhone() {
  const int kind = Contacts().ContactSource();
  // The earlier reading stops counting before the new one starts, so a read that breaks off leaves
  // the kind unread and syncing to it refused. This and the next line must precede the captures
  // below, which copy both the records and read_.
  read_.Forget(kind);
  Contacts().ForgetPhone(OnPhone);
  return Reply::Work(
      [records = CopyOfRecords(), kind, read = read_]() mutable {
        ContactStore store(std::move(records), kind);
        // Without a link nothing is merged: the records come back with no new phone marks, and
        // read still says that the kind was not read.
        if (PhoneLink* link = ContactLink(kind)) ReadPhoneContacts(store, *link, kind, read);
        return ContactsRead{.records = store.TakeRecords(), .read = read};
      },
      [this](ContactsRead done) {
        Contacts().ReplaceRecords(std::move(done.records));
        // The worker changed its own copy of the flags; the page's copy changes only now, along
        // with the records.
        read_ = done.read;
        return Outcome::kRedraw;
      });
}

Reply VCardPage::Add() {
  const int kind = Contacts().ContactSource();
  std::optional<ContactRecord> record =
      kind == kContactAddressBook ? EditContact(std::nullopt) : EditPhonebookEntry(std::nullopt);
  if (!record) return Outcome::kKeep;
  // The phone gets the new record too once its side (its storage) was read.
  const bool to_phone = read_.MayWrite(*record);
  return ContactWork([kind, record = std::move(*record), to_phone](ContactStore& store) mutable {
    PhoneLink* link = to_phone ? ContactLink(kind) : nullptr;
    const AddResult result = AddRecord(store, std::move(record), link);
    // Three endings: saved, kept although the phone copy failed, or not kept at all. The first two
    // redraw, as the store then holds a new row; the last leaves the page alone.
    const bool kept = result != AddResult::kFailed;
    if (result == AddResult::kSaved) SetStatusText("保存" + Kind(kind) + "成功");
    else if (kept) SetStatusText("同步" + Kind(kind) + "到手机失败");
    else SetStatusText("保存" + Kind(kind) + "失败");
    return kept ? Outcome::kRedraw : Outcome::kKeep;
  });
}

Reply VCardPage::EditRecord(std::string_view argument) {
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  const ContactRecord& current = Contacts()[*index];
  std::optional<ContactRecord> edited =
      current.kind == kContactAddressBook ? EditContact(current) : EditPhonebookEntry(current);
  if (!edited) return Outcome::kKeep;
  // The program's own list gets the edit first, because SaveInTask copies the list. In the other
  // order the worker would save the old values.
  Contacts().Edit(*index) = std::move(*edited);
  return SaveInTask(*index);
}

Reply VCardPage::ToggleVip(std::string_view argument) {
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  ContactRecord& record = Contacts().Edit(*index);
  // Turns 0 into 1 and 1 into 0; the view draws the mark for exactly 1.
  record.vip = 1 - record.vip;
  return SaveInTask(*index);
}

Reply VCardPage::SaveInTask(std::size_t index) {
  // The index found in the program's list is used in the worker's copy as well, which relies on
  // the copy keeping the same order.
  return ContactWork([index](ContactStore& store) {
    SaveOnItsSides(
        store, index, [](const ContactRecord& record) { return ContactLink(record.kind); }, Kind(store[index].kind));
    return Outcome::kRedraw;
  });
}

Reply VCardPage::ToggleLocal(std::string_view argument) {
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  // The local side needs no link, so this changes the program's records directly instead of going
  // through ContactWork.
  ContactStore& store = Contacts();
  const Outcome outcome = ToggleLocalSide(store, *index, Kind(store.ContactSource()), store[*index].name);
  if (outcome == Outcome::kRedraw) KeepScrollPosition();
  return outcome;
}

Reply VCardPage::TogglePhone(std::string_view argument) {
  const int kind = Contacts().ContactSource();
  if (!CheckRead(kind)) return Outcome::kKeep;
  const std::optional<std::size_t> index = Select(argument);
  if (!index) return Outcome::kKeep;
  const ContactRecord& record = Contacts()[*index];
  // The phone mark decides the direction: a record on the phone is removed from it, any other is
  // copied to it.
  const bool remove = record.presence & OnPhone;
  // Copying writes to the record's own storage, so that storage must have been read, not just one
  // of the two. Removal skips this.
  if (!remove && !CheckRead(kind, &record)) return Outcome::kKeep;
  // Asks only when the phone holds the sole copy. With presence InLocal | OnPhone the local copy
  // stays, so no question is needed.
  if (remove && !(record.presence & InLocal) && !AskDelete(Kind(kind), record.name)) return Outcome::kKeep;
  return ContactWork([kind, index = *index, remove](ContactStore& store) {
    return TogglePhoneSide(store, index, remove, ContactLink(kind), Kind(kind));
  });
}

Reply VCardPage::DeleteAll() {
  const int kind = Contacts().ContactSource();
  const std::string name = Kind(kind);
  if (!AskDeleteAll(name)) return Outcome::kKeep;
  // The phone takes part only if this kind was read; otherwise the link stays null and the phone
  // is not contacted. For the phonebook one read storage is enough.
  const bool with_phone = read_.WasRead(kind);
  return ContactWork(
      [kind, name, with_phone](ContactStore& store) {
        PhoneLink* link = with_phone ? ContactLink(kind) : nullptr;
        RemoveAll(store, link, [kind](const ContactRecord& r) { return r.kind == kind; }, WalkProgress("删除" + name));
        SetStatusText("删除" + name + "完毕");
        return Outcome::kRedraw;
      },
      /*keep_scroll=*/false);
}

Reply VCardPage::SyncToLocal() {
  ContactStore& store = Contacts();
  const int kind = store.ContactSource();
  if (!CheckRead(kind)) return Outcome::kKeep;
  // The last reading already put the phone's records into the store, so this needs neither link
  // nor worker. Before a reading the store could not know what is only on the phone, hence the
  // check above.
  CopyPhoneOnlyToLocal(store, [kind](const ContactRecord& r) { return r.kind == kind; });
  SetStatusText(Kind(kind) + "已全部同步到本地");
  KeepScrollPosition();
  return Outcome::kRedraw;
}

Reply VCardPage::SyncToPhone() {
  ContactStore& store = Contacts();
  const int kind = store.ContactSource();
  if (!CheckRead(kind)) return Outcome::kKeep;
  // Every storage the walk would write to must have been read completely.
  if (!CheckReadFirst(MayCopyAllToPhone(store, kind, read_), MustReadFirstText(kind))) return Outcome::kKeep;
  return ContactWork([kind](ContactStore& store) {
    PhoneLink* link = ContactLink(kind);
    if (!link) return Outcome::kKeep;
    const bool copied = CopyAllToPhone(store, *link, kind);
    SetStatusText(copied ? Kind(kind) + "已全部同步到手机" : "同步" + Kind(kind) + "失败");
    // Redraws after a failed walk too, since the records copied before the failure now have their
    // phone mark.
    return Outcome::kRedraw;
  });
}

Reply VCardPage::OpenFolder() {
  OpenFolderOnDesktop(ContactStore::LocalFolder());
  return Outcome::kKeep;
}

}  // namespace phonaria
