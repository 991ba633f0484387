// The commands the list pages with records on both sides (contacts, calendar) have alike, as
// pieces over any PresenceStore-like store. `noun` is what the page calls its records in its
// messages ("通讯录", "电话簿", "日程"); `title` is the line a question shows for one record.
// The pieces marked "worker" run inside page work on a copy of the store; the others on the
// user-interface thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/page_module.h"
#include "app/ui.h"
#include "app/util/text.h"
#include "pages/list_sync/list_sync.h"
#include "phone/phone_link.h"

namespace phonaria {

// The store index of the valid record at view position `argument` (a plain decimal) of the
// table drawn in `order`, when `shows(record)`.
template <typename Store, typename Shows>
std::optional<std::size_t> SelectShown(std::string_view argument, const std::vector<std::size_t>& order,
                                       const Store& store, Shows shows) {
  const std::optional<std::size_t> position = WholeNumber<std::size_t>(argument);
  if (!position || *position >= order.size()) return std::nullopt;
  const std::size_t index = order[*position];
  if (index >= store.size() || !store[index].valid || !shows(store[index])) return std::nullopt;
  return index;
}

// Shows the must-read-first message unless the phone side was read; true when the command
// may go on.
inline bool CheckReadFirst(bool read, std::string_view must_read_text) {
  if (read) return true;
  Ui::MessageBox(must_read_text, MessageIcon::kInformation, MessageButtons::kOk);
  return false;
}

// The link for work on the worker with the page's phone side made ready by `open`; nullptr
// when the phone side cannot be reached.
template <typename Open>
PhoneLink* SideLink(Open open) {
  PhoneLink* link = ConnectPhone(false);
  return link && open(*link) ? link : nullptr;
}

inline bool AskDelete(std::string_view noun, std::string_view title) {
  return Ui::MessageBox("是否删除" + std::string(noun) + ":\r\n" + std::string(title), MessageIcon::kQuestion,
                        MessageButtons::kYesNo) == MessageAnswer::kYes;
}

inline bool AskDeleteAll(std::string_view noun) {
  const std::string name(noun);
  return Ui::MessageBox("是否删除全部" + name + "?\r\n（手机" + name + "被读出时，会同时删除手机中的全部" + name + "）",
                        MessageIcon::kQuestion, MessageButtons::kYesNo) == MessageAnswer::kYes;
}

// "<prefix><noun>: k/total..." while a walk goes over the store.
inline auto WalkProgress(std::string prefix) {
  return [prefix = std::move(prefix)](int k, int total) {
    SetStatusText(prefix + ": " + std::to_string(k) + "/" + std::to_string(total) + "...");
  };
}

// The local side of record `index` switched: a local file is deleted (asking first when the
// record is held nowhere else) or written. kRedraw when it changed.
template <typename Store>
Outcome ToggleLocalSide(Store& store, std::size_t index, std::string_view noun, std::string_view title) {
  const std::string name(noun);
  if (store[index].presence & InLocal) {
    if (!(store[index].presence & OnPhone) && !AskDelete(noun, title)) return Outcome::kKeep;
    if (!store.Remove(index, InLocal, nullptr)) {
      SetStatusText("无法删除" + name);
      return Outcome::kKeep;
    }
  } else if (!store.Save(store.Edit(index), InLocal, nullptr)) {
    SetStatusText("同步" + name + "到本地失败");
    return Outcome::kKeep;
  }
  SetStatusText("操作成功");
  return Outcome::kRedraw;
}

// Worker: the phone side of record `index` deleted (`remove`) or written, through `link`
// (nullptr when the phone side could not be reached). kRedraw when it changed.
template <typename Store>
Outcome TogglePhoneSide(Store& store, std::size_t index, bool remove, PhoneLink* link, std::string_view noun) {
  if (!link) return Outcome::kKeep;
  const std::string name(noun);
  bool done;
  if (remove) {
    SetStatusText("删除" + name + "...");
    done = store.Remove(index, OnPhone, link);
    if (!done) SetStatusText("删除" + name + "失败");
  } else {
    SetStatusText("同步" + name + "中...");
    done = store.Save(store.Edit(index), OnPhone, link);
    if (!done) SetStatusText("同步" + name + "到手机失败");
  }
  if (!done) return Outcome::kKeep;
  SetStatusText("操作成功");
  return Outcome::kRedraw;
}

// Worker: an edited record saved on the sides it is held, the local file first, then the
// phone (`link_for(record)` gives the link, or nullptr). Each failure is told apart; true when
// both went well.
template <typename Store, typename LinkFor>
bool SaveOnItsSides(Store& store, std::size_t index, LinkFor link_for, std::string_view noun) {
  auto& record = store.Edit(index);
  const int sides = record.presence;
  PhoneLink* link = (sides & OnPhone) ? link_for(record) : nullptr;
  if (!store.Save(record, sides & InLocal, nullptr)) {
    SetStatusText("保存" + std::string(noun) + "失败");
    return false;
  }
  if ((sides & OnPhone) && (!link || !store.Save(record, OnPhone, link))) {
    SetStatusText("同步" + std::string(noun) + "到手机失败");
    return false;
  }
  return true;
}

// Every valid record `take` covers that only the phone holds, saved locally too.
template <typename Store, typename Take>
void CopyPhoneOnlyToLocal(Store& store, Take take) {
  for (std::size_t i = 0; i < store.size(); ++i)
    if (take(store[i]) && store[i].valid && store[i].presence == OnPhone) store.Save(store.Edit(i), InLocal, nullptr);
}

// Work on the worker that changes a copy of the page's records: `make()` builds the store from
// the copy there, `change` works on it, and `land(records, outcome)` gets the records back on
// the user-interface thread, however the work ended, and says how the command ended.
template <typename Make, typename Store = std::invoke_result_t<Make&>>
Reply WorkOnRecords(Make make, std::type_identity_t<std::function<Outcome(Store&)>> change,
                std::type_identity_t<std::function<Outcome(std::vector<typename Store::Record>, Outcome)>> land) {
  struct Changed {
    std::vector<typename Store::Record> records;
    Outcome outcome = Outcome::kRedraw;
  };
  return Reply::Work(
      [make = std::move(make), change = std::move(change)]() mutable {
        Store store = make();
        const Outcome outcome = change(store);
        return Changed{.records = store.TakeRecords(), .outcome = outcome};
      },
      [land = std::move(land)](Changed changed) { return land(std::move(changed.records), changed.outcome); });
}

}  // namespace phonaria
