/*
 * Reads contacts from the phone into a store and copies local ones back. A reading merges the
 * phone's entries one by one and notes in PhoneReadState what was gone through. MayCopyAllToPhone
 * judges by those flags whether a full copy may start, and the page asks it before it lets
 * CopyAllToPhone run.
 */
#include "pages/vcard/vcard_sync.h"

#include <string>

#include "app/ui.h"
#include "pages/list_sync/list_sync.h"
#include "pages/list_sync/sync_commands.h"
#include "pages/vcard/vcard_view.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// The longest address-book file taken from the phone.
constexpr std::size_t kContactFileLimit = 1024;

void ReadAddressBook(ContactStore& store, PhoneLink& link, PhoneReadState& read) {
  // No list means the listing failed, and the flag stays as it was. An empty list is a finished
  // reading: the loop is skipped and address_book becomes true.
  std::optional<FolderEntryList> entries = ListPhoneCards(link);
  if (!entries) {
    SetStatusText("读取通讯录信息失败");
    return;
  }
  const int count = static_cast<int>(entries->size());
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& name = (*entries)[static_cast<std::size_t>(i)].name;
    SetStatusText("读取通讯录(第" + std::to_string(i + 1) + "/" + std::to_string(count) + "条)...");
    ContactRecord record = CardRecord(link.ReadContactFile(name), name);
    // Counted before the move below empties the record. Invalid cards are merged too and only miss
    // the count: 9 good cards out of 10 report 9/10.
    if (record.valid) ++taken;
    store.MergeFromPhone(std::move(record));
  }
  SetStatusText("从手机读出共" + std::to_string(taken) + "/" + std::to_string(count) + "个通讯录");
  read.address_book = true;
}

// One phonebook storage; true when every position was read.
bool ReadStorage(ContactStore& store, PhoneLink& link, std::string_view storage, std::string_view location) {
  return ReadPhonebookStorage(
      link, storage,
      [location](int position, int total) {
        SetStatusText("读取" + std::string(location) + "电话簿(第" + std::to_string(position) + "/" +
                      std::to_string(total) + "条)...");
      },
      [&](PhonebookPosition position) { store.MergeFromPhone(PhonebookRecord(std::move(position), location)); });
}

}  // namespace

bool OpenContactSide(PhoneLink& link, int kind) {
  if (kind != kContactAddressBook) return true;
  if (link.ChangeFolder(kContactFolder, false)) return true;
  SetStatusText("访问通讯录失败");
  return false;
}

void ReadPhoneContacts(ContactStore& store, PhoneLink& link, int kind, PhoneReadState& read) {
  SetStatusText("读取" + std::string(KindName(kind)) + "...");
  if (kind == kContactAddressBook) {
    ReadAddressBook(store, link, read);
    return;
  }
  // Each storage keeps its own result, and the SIM card is tried even if the phone memory failed.
  read.phone_memory = ReadStorage(store, link, "ME", "手机");
  read.sim_card = ReadStorage(store, link, "SM", "SIM卡");
  // A storage the phone refused or stopped answering for is no complete reading.
  SetStatusText(read.phone_memory && read.sim_card ? "读出电话簿完成" : "读出电话簿失败");
}

bool MayCopyAllToPhone(const ContactStore& store, int kind, const PhoneReadState& read) {
  if (!read.WasRead(kind)) return false;
  // One record is enough to refuse the whole sync: with only the phone memory read, a valid
  // local-only SIM record gives false before anything is copied.
  for (const ContactRecord& r : store.records())
    if (r.kind == kind && r.valid && r.presence == InLocal && !read.MayWrite(r)) return false;
  return true;
}

bool CopyAllToPhone(ContactStore& store, PhoneLink& link, int kind) {
  // Does not look at the read flags itself; the caller must have checked them.
  return CopyLocalOnlyToPhone(store, link, [kind](const ContactRecord& r) { return r.kind == kind; },
                              WalkProgress("同步" + std::string(KindName(kind))));
}

std::string MustReadFirstText(int kind) {
  const std::string name(KindName(kind));
  return "同步" + name + "前必须先读出手机中" + name + "。";
}

}  // namespace phonaria
