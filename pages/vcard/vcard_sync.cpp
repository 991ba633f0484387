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
  std::optional<FolderEntryList> entries = link.ListFolder(".vcf", false);
  if (!entries) {
    SetStatusText("读取通讯录信息失败");
    return;
  }
  const int count = static_cast<int>(entries->size());
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& name = (*entries)[static_cast<std::size_t>(i)].name;
    SetStatusText("读取通讯录(第" + std::to_string(i + 1) + "/" + std::to_string(count) + "条)...");
    std::optional<std::string> text = link.ReadContactFile(name);
    // A file that cannot be read or parsed still holds its name on the phone: it enters as
    // an invalid record, so that no new contact is written over it.
    ContactRecord record = text ? ContactRecord::Parse(*text, kContactAddressBook) : ContactRecord{};
    if (!text) record.valid = false;
    if (record.valid) ++taken;
    record.kind = kContactAddressBook;
    record.presence = OnPhone;
    record.phoneId = name;
    store.MergeFromPhone(std::move(record));
  }
  SetStatusText("从手机读出共" + std::to_string(taken) + "/" + std::to_string(count) + "个通讯录");
  read.address_book = true;
}

// One phonebook storage; true when every position was read.
bool ReadStorage(ContactStore& store, PhoneLink& link, std::string_view storage, std::string_view location) {
  if (!link.SelectPhonebook(storage)) return false;
  std::optional<StorageStatus> status = link.ReadPhonebookStatus();
  if (!status) return false;
  if (status->used <= 0 || status->total <= 0) return true;
  int taken = 0;
  for (int position = 1; position <= status->total; ++position) {
    SetStatusText("读取" + std::string(location) + "电话簿(第" + std::to_string(position) + "/" +
                  std::to_string(status->total) + "条)...");
    PhonebookSlot slot = link.ReadPhonebookEntry(position);
    if (slot.state == PhonebookSlot::State::kFailed) return false;
    if (slot.state == PhonebookSlot::State::kEmpty) continue;
    ContactRecord record;
    record.kind = kContactPhonebook;
    record.name = std::move(slot.name);
    if (record.name.ends_with('!')) {
      record.name.pop_back();
      record.vip = 1;
    }
    record.homePhone = std::move(slot.number);
    record.location = std::string(location);
    record.presence = OnPhone;
    record.phoneId = std::to_string(position) + ".pb";
    store.MergeFromPhone(std::move(record));
    if (++taken == status->used) break;
  }
  return true;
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
  read.phone_memory = ReadStorage(store, link, "ME", "手机");
  read.sim_card = ReadStorage(store, link, "SM", "SIM卡");
  // A storage the phone refused or stopped answering for is no complete reading.
  SetStatusText(read.phone_memory && read.sim_card ? "读出电话簿完成" : "读出电话簿失败");
}

bool MayCopyAllToPhone(const ContactStore& store, int kind, const PhoneReadState& read) {
  if (!read.WasRead(kind)) return false;
  for (const ContactRecord& r : store.records())
    if (r.kind == kind && r.valid && r.presence == InLocal && !read.MayWrite(r)) return false;
  return true;
}

bool CopyAllToPhone(ContactStore& store, PhoneLink& link, int kind) {
  return CopyLocalOnlyToPhone(store, link, [kind](const ContactRecord& r) { return r.kind == kind; },
                              WalkProgress("同步" + std::string(KindName(kind))));
}

std::string MustReadFirstText(int kind) {
  const std::string name(KindName(kind));
  return "同步" + name + "前必须先读出手机中" + name + "。";
}

}  // namespace phonaria
