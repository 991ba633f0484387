/*
 * Puts questions to the browser and blocks the calling thread until one is answered or the program
 * quits. Each Ui function builds a JSON request and passes it to RunModal, which files it in
 * `pending` under a new number, publishes it through EventHub and waits. DeliverModalAnswer fills
 * in the entry and wakes the waiter. The Ui function then checks the reply against what it
 * offered, so callers receive only a possible choice or the cancel value.
 */
#include "app/ui.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "app/event_hub.h"
#include "app/main_frame.h"
#include "app/modal.h"
#include "app/ui_loop.h"

namespace phonaria {

namespace {
// Guards `pending` and `next_id`. It must not be held while a WaitModal predicate runs, because
// RunModal's predicate locks it.
std::mutex modal_mutex;
std::condition_variable modal_changed;
std::map<int, std::optional<nlohmann::json>> pending;  // id -> answer once given
int next_id = 1;
}  // namespace

std::string JsonText(const nlohmann::json& value) {
  // Compact output with non-ASCII text left as it is. Invalid UTF-8, as a file name may contain,
  // is replaced; the default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int NextModalId() {
  std::lock_guard lock(modal_mutex);
  return next_id++;
}

void WakeModalWaiters() {
  // Worker threads wait on the condition variable, but the UI thread waits inside its loop, so an
  // empty task is posted to make that loop turn.
  modal_changed.notify_all();
  UiLoop::Get().Post([] {});
}

bool WaitModal(const std::function<bool()>& done) {
  UiLoop& loop = UiLoop::Get();
  // The UI thread keeps running its loop while it waits, so other tasks may run before this
  // returns.
  if (loop.IsUiThread()) return loop.RunUntil(done);
  std::unique_lock lock(modal_mutex);
  while (true) {
    lock.unlock();
    bool finished = done();
    lock.lock();
    // Tested before quitting, so an answer that has already arrived is still used during exit.
    if (finished) return true;
    if (loop.quitting()) return false;
    // A notification sent between the predicate and this wait would be missed; the 200 ms limit
    // makes the loop look again, and also notice quitting.
    modal_changed.wait_for(lock, std::chrono::milliseconds(200));
  }
}

std::optional<nlohmann::json> RunModal(nlohmann::json request) {
  int id = NextModalId();
  request["id"] = id;
  {
    std::lock_guard lock(modal_mutex);
    // The entry must exist before the request is published, or a quick answer would find no entry
    // and be dropped.
    pending[id] = std::nullopt;
  }
  // The key contains the number, so a box opened while another is waiting does not replace its
  // request.
  std::string key = "modal:" + std::to_string(id);
  EventHub::Get().SetSticky(key, "modal", JsonText(request));
  WaitModal([id] {
    std::lock_guard lock(modal_mutex);
    return pending[id].has_value();
  });
  std::optional<nlohmann::json> answer;
  {
    std::lock_guard lock(modal_mutex);
    // Still empty if the wait ended because the program is quitting. Erasing the entry makes any
    // later answer to this number count for nothing.
    answer = pending[id];
    pending.erase(id);
  }
  EventHub::Get().ClearSticky(key);
  EventHub::Get().Broadcast("modal-close", JsonText({{"id", id}}));
  return answer;
}

void DeliverModalAnswer(int id, const nlohmann::json& value) {
  {
    std::lock_guard lock(modal_mutex);
    auto it = pending.find(id);
    // The first answer wins. With the same box open in two browser windows, the second click finds
    // the slot filled, or the entry erased, and is ignored.
    if (it == pending.end() || it->second.has_value()) return;
    it->second = value;
  }
  WakeModalWaiters();
}

namespace Ui {

namespace {
const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return "information";
    case MessageIcon::kQuestion: return "question";
    case MessageIcon::kWarning: return "warning";
    default: return "none";
  }
}
const char* ButtonsName(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOkCancel: return "okcancel";
    case MessageButtons::kYesNo: return "yesno";
    case MessageButtons::kAbortRetryIgnore: return "abortretryignore";
    default: return "ok";
  }
}
// The answer used when there is no valid one: the choice that declines, or OK where that is the
// only button.
MessageAnswer CancelAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOkCancel: return MessageAnswer::kCancel;
    case MessageButtons::kYesNo: return MessageAnswer::kNo;
    case MessageButtons::kAbortRetryIgnore: return MessageAnswer::kAbort;
    default: return MessageAnswer::kOk;
  }
}
// The answers the shell page sends, by the name of the button pressed.
std::optional<MessageAnswer> AnswerNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, MessageAnswer> kNames[] = {
      {"ok", MessageAnswer::kOk},         {"cancel", MessageAnswer::kCancel}, {"abort", MessageAnswer::kAbort},
      {"retry", MessageAnswer::kRetry},   {"ignore", MessageAnswer::kIgnore}, {"yes", MessageAnswer::kYes},
      {"no", MessageAnswer::kNo},
  };
  // The match is exact, so "OK" in capitals is not recognised.
  for (const auto& [known, answer] : kNames)
    if (name == known) return answer;
  return std::nullopt;
}
// Keeps an answer within the buttons shown: "yes" is a known name, but an OK/Cancel box does not
// accept it.
bool Allowed(MessageButtons buttons, MessageAnswer answer) {
  switch (buttons) {
    case MessageButtons::kOkCancel: return answer == MessageAnswer::kOk || answer == MessageAnswer::kCancel;
    case MessageButtons::kYesNo: return answer == MessageAnswer::kYes || answer == MessageAnswer::kNo;
    case MessageButtons::kAbortRetryIgnore:
      return answer == MessageAnswer::kAbort || answer == MessageAnswer::kRetry || answer == MessageAnswer::kIgnore;
    default: return answer == MessageAnswer::kOk;
  }
}

nlohmann::json FiltersJson(const std::vector<FileFilter>& filters) {
  // Starting from an array makes an empty filter list [] and not null.
  nlohmann::json list = nlohmann::json::array();
  for (const FileFilter& filter : filters)
    list.push_back({{"description", filter.description}, {"patterns", filter.patterns}});
  return list;
}

nlohmann::json MenuJson(const std::vector<MenuItem>& items) {
  nlohmann::json list = nlohmann::json::array();
  for (const MenuItem& item : items) {
    nlohmann::json entry;
    // The order of the tests sets an item's kind: one with a submenu is a parent even without
    // text, and only a childless item without text is a separator.
    if (!item.submenu.empty()) {
      entry = {{"text", item.text}, {"submenu", MenuJson(item.submenu)}};
    } else if (item.text.empty()) {
      entry = {{"separator", true}};
    } else {
      entry = {{"id", item.id}, {"text", item.text}, {"grayed", item.grayed}, {"checked", item.checked}};
    }
    list.push_back(entry);
  }
  return list;
}

// Accepts just what MenuJson presents as selectable, so the two must change together. A parent's
// own number is not accepted, nor that of a separator or grayed item.
bool MenuHas(const std::vector<MenuItem>& items, int id) {
  for (const MenuItem& item : items) {
    if (!item.submenu.empty() ? MenuHas(item.submenu, id)
                              : (!item.text.empty() && !item.grayed && item.id == id))
      return true;
  }
  return false;
}

}  // namespace

MessageAnswer MessageBox(std::string_view text, MessageIcon icon, MessageButtons buttons) {
  nlohmann::json request = {{"kind", "msgbox"},
                            {"caption", "Phonaria"},
                            {"text", std::string(text)},
                            {"icon", IconName(icon)},
                            {"buttons", ButtonsName(buttons)}};
  auto answer = RunModal(std::move(request));
  if (!answer || !answer->is_string()) return CancelAnswer(buttons);
  const std::optional<MessageAnswer> named = AnswerNamed(answer->get<std::string>());
  // A Yes/No box answered with "cancel" returns kNo, since that name is known but not allowed
  // there.
  return named && Allowed(buttons, *named) ? *named : CancelAnswer(buttons);
}

// 0 means nothing was chosen, so an item numbered 0 could not be told from a dismissed menu.
int PopupMenu(const std::vector<MenuItem>& items) {
  auto answer = RunModal({{"kind", "menu"}, {"items", MenuJson(items)}});
  if (!answer || !answer->is_number_integer()) return 0;
  int id = answer->get<int>();
  return MenuHas(items, id) ? id : 0;
}

std::optional<std::string> PickFolder(std::string_view title, std::string_view start_folder) {
  auto answer = RunModal({{"kind", "folder"}, {"title", std::string(title)}, {"start", std::string(start_folder)}});
  if (!answer || !answer->is_string()) return std::nullopt;
  std::string path = answer->get<std::string>();
  // Only absolute paths are accepted; a relative one would depend on the program's working folder.
  if (path.empty() || path[0] != '/') return std::nullopt;
  return path;
}

std::optional<std::vector<std::string>> FileDialog(const FileDialogRequest& r) {
  auto answer = RunModal({{"kind", "filedialog"},
                          {"open", r.open},
                          {"multi", r.multi_select},
                          {"mustExist", r.must_exist},
                          {"confirmOverwrite", r.confirm_overwrite},
                          {"title", r.title},
                          {"filter", FiltersJson(r.filters)},
                          {"defext", r.default_extension},
                          {"name", r.file_name},
                          {"folder", r.initial_folder}});
  if (!answer || !answer->is_array() || answer->empty()) return std::nullopt;
  std::vector<std::string> paths;
  for (const auto& item : *answer) {
    // One unusable entry rejects the whole answer, so a caller does not work on part of a
    // selection.
    if (!item.is_string()) return std::nullopt;
    std::string path = item.get<std::string>();
    if (path.empty() || path[0] != '/') return std::nullopt;
    paths.push_back(path);
  }
  // If several paths come back for a single-file request, the first is kept.
  if (!r.multi_select && paths.size() > 1) paths.resize(1);
  return paths;
}

bool HasClient() { return EventHub::Get().ClientCount() > 0; }

}  // namespace Ui

void SetStatusText(std::string_view text) {
  // Without a main frame the text is dropped, so callers need not check for one.
  if (MainFrame* frame = MainFrame::Instance()) frame->SetStatusText(text);
}

void SetPhoneStatusText(std::string_view text) {
  if (MainFrame* frame = MainFrame::Instance()) frame->SetPhoneStatusText(text);
}

}  // namespace phonaria
