/*
 * Keeps each modal dialog's controls in the program while a browser draws them. ShowModal enters
 * the dialog in a registry, runs OnShown, publishes the whole state as JSON and blocks until
 * EndDialog sets a flag and wakes it. In the other direction, DeliverEvent looks the dialog up by
 * id, copies the browser's change into the control and hands the event to OnEvent. Setters change
 * one field under the dialog's own lock and publish again after releasing it. The registry has a
 * separate lock, which guards the map of open dialogs and the count of running deliveries.
 */
#include "app/remote_dialog.h"

#include <algorithm>
#include <condition_variable>

#include <nlohmann/json.hpp>

#include "app/control_event.h"
#include "app/event_hub.h"
#include "app/modal.h"
#include "app/ui.h"
#include "app/ui_loop.h"

namespace phonaria {

// Open dialogs by id, so that browser events find their dialog.
struct DialogRegistry {
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::map<int, RemoteDialog*>& Open() {
    static std::map<int, RemoteDialog*> open;
    return open;
  }
  // Signalled when a delivery ends.
  static std::condition_variable& Delivered() {
    static std::condition_variable delivered;
    return delivered;
  }
  // The open dialog with this id, counted as receiving an event; null when none is open.
  static RemoteDialog* Hold(int dialog_id) {
    // Lookup and count happen under one lock. The destructor needs the same lock to remove its
    // entry, so a dialog found here cannot be destroyed before it has been counted.
    std::lock_guard lock(Mutex());
    auto it = Open().find(dialog_id);
    if (it == Open().end()) return nullptr;
    ++it->second->deliveries_;
    return it->second;
  }
  static void Release(RemoteDialog* dialog) {
    {
      std::lock_guard lock(Mutex());
      --dialog->deliveries_;
    }
    // Once the count is down and the lock is free, the destructor may finish, so `dialog` must not
    // be touched from here on. The condition variable is static and outlives it; since all dialogs
    // share it, every waiting destructor has to be woken to check its own count.
    Delivered().notify_all();
  }
};

namespace {
// Keeps a dialog alive (its destructor waits) while one event is delivered to it.
class DeliveryHold {
 public:
  explicit DeliveryHold(int dialog_id) : dialog_(DialogRegistry::Hold(dialog_id)) {}
  ~DeliveryHold() {
    if (dialog_) DialogRegistry::Release(dialog_);
  }
  // A copy would release the same delivery twice and drive the count below zero.
  DeliveryHold(const DeliveryHold&) = delete;
  DeliveryHold& operator=(const DeliveryHold&) = delete;
  RemoteDialog* dialog() const { return dialog_; }

 private:
  RemoteDialog* dialog_ = nullptr;
};
}  // namespace

namespace {
// These names are the "kind" values in the JSON. The switch has no default branch, so a compiler
// can warn about a new kind without a name; the last return only covers values outside the enum.
const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static: return "static";
    case ControlKind::Edit: return "edit";
    case ControlKind::MultiEdit: return "multiedit";
    case ControlKind::Check: return "check";
    case ControlKind::Radio: return "radio";
    case ControlKind::Combo: return "combo";
    case ControlKind::ListBox: return "listbox";
    case ControlKind::Report: return "report";
    case ControlKind::DateTime: return "datetime";
    case ControlKind::Progress: return "progress";
    case ControlKind::Button: return "button";
    case ControlKind::Line: return "line";
    case ControlKind::Tree: return "tree";
    case ControlKind::Group: return "group";
  }
  return "static";
}

}  // namespace

RemoteDialog::RemoteDialog(std::string caption, int width_du, int height_du)
    : id_(NextModalId()), caption_(std::move(caption)), width_(width_du), height_(height_du) {}

// Removes the id first, so that no new delivery can start, then waits for the running ones; the
// wait gives up the registry lock so that Release can count down. A dialog must not be destroyed
// from inside its own event handler: that delivery would still be counted and the wait would never
// end.
RemoteDialog::~RemoteDialog() {
  std::unique_lock lock(DialogRegistry::Mutex());
  DialogRegistry::Open().erase(id_);
  DialogRegistry::Delivered().wait(lock, [this] { return deliveries_ == 0; });
}

void RemoteDialog::AddControl(DialogControl control) {
  std::lock_guard lock(mutex_);
  controls_.push_back(std::move(control));
}

// One control may have several handlers, even for the same type; the multimap keeps them in the
// order of registration, which is the order OnEvent runs them in.
void RemoteDialog::On(int control, std::string type, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_.emplace(control, std::make_pair(std::move(type), std::move(handler)));
}

// Reads the fields without locking, because Publish already holds mutex_, which is not recursive.
// Fields that only matter to one kind of control are added for that kind alone, which keeps the
// other entries short.
std::string RemoteDialog::ToJson() const {
  nlohmann::json controls = nlohmann::json::array();
  for (const DialogControl& c : controls_) {
    nlohmann::json j = {{"id", c.id}, {"kind", KindName(c.kind)}, {"x", c.x}, {"y", c.y}, {"w", c.w},
                        {"h", c.h}, {"text", c.text}, {"checked", c.checked}, {"enabled", c.enabled},
                        {"visible", c.visible}, {"default", c.default_button}, {"password", c.password}};
    if (!c.items.empty()) j["items"] = c.items;
    if (c.kind == ControlKind::Combo || c.kind == ControlKind::ListBox || c.kind == ControlKind::Report)
      j["selected"] = c.selected;
    if (c.kind == ControlKind::Report) {
      j["columns"] = c.columns;
      j["rows"] = c.rows;
      if (!c.row_images.empty()) j["images"] = c.row_images;
      if (!c.header_rows.empty()) j["headers"] = c.header_rows;
      if (c.multi_select) {
        j["multi"] = true;
        j["selection"] = c.selection;
      }
    }
    // For a tree, "items" holds objects instead of strings and "selected" is an item id, not an
    // index.
    if (c.kind == ControlKind::Tree) {
      nlohmann::json items = nlohmann::json::array();
      for (const TreeItem& item : c.tree)
        items.push_back({{"id", item.id}, {"parent", item.parent}, {"text", item.text}, {"image", item.image},
                         {"expanded", item.expanded}});
      j["items"] = std::move(items);
      j["selected"] = c.selected;
    }
    if (c.kind == ControlKind::DateTime && c.date_mode != DateTimeMode::kText)
      j["mode"] = c.date_mode == DateTimeMode::kDate ? "date" : "time";
    if (c.kind == ControlKind::Progress) {
      j["min"] = c.range_min;
      j["max"] = c.range_max;
      j["pos"] = c.pos;
    }
    controls.push_back(std::move(j));
  }
  nlohmann::json dialog = {{"kind", "dialog"}, {"id", id_}, {"caption", caption_},
                           {"w", width_}, {"h", height_}, {"controls", controls}};
  // A serial of 0 means that nothing was ever requested. After the first request it goes out with
  // each later publish under an unchanged serial, so only a higher serial marks a new request.
  if (focus_serial_) dialog["focus"] = {{"serial", focus_serial_}, {"control", focus_}};
  if (replace_serial_)
    dialog["replace"] = {{"serial", replace_serial_}, {"control", replace_control_}, {"text", replace_text_}};
  return JsonText(dialog);
}

// Does nothing while the dialog is not open, so setters called before ShowModal just store their
// values for the first drawing. The JSON is built under the lock but sent after it, so the event
// hub is never entered with mutex_ held.
void RemoteDialog::Publish() {
  std::string json;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    json = ToJson();
  }
  EventHub::Get().SetSticky("modal:" + std::to_string(id_), "modal", json);
}

int RemoteDialog::ShowModal() {
  {
    std::lock_guard lock(DialogRegistry::Mutex());
    DialogRegistry::Open()[id_] = this;
  }
  {
    // Both flags are set before OnShown, so that setters called there already publish and an
    // EndDialog called there is not lost. ProgressDialog relies on this when its thread cannot
    // start: its Close sets ended_, and the wait below finds the condition already true. Resetting
    // ended_ also lets the same object be shown again.
    std::lock_guard lock(mutex_);
    open_ = true;
    ended_ = false;
  }
  // Initialisation runs on the UI thread, as the dialog's own messages do.
  if (UiLoop::Get().IsUiThread()) {
    OnShown();
  } else {
    RunOnUi([this] { OnShown(); });
  }
  Publish();
  bool ended = WaitModal([this] {
    std::lock_guard lock(mutex_);
    return ended_;
  });
  int code;
  {
    // From here on IsOpen is false, so an event that still finds the dialog in the registry is
    // dropped by DeliverEvent.
    std::lock_guard lock(mutex_);
    open_ = false;
    code = ended ? end_code_ : kIdCancel;
  }
  {
    std::lock_guard lock(DialogRegistry::Mutex());
    DialogRegistry::Open().erase(id_);
  }
  std::string key = "modal:" + std::to_string(id_);
  EventHub::Get().ClearSticky(key);
  EventHub::Get().Broadcast("modal-close", JsonText({{"id", id_}}));
  return code;
}

// Only records the result; ShowModal does the closing on its own thread. When called twice before
// ShowModal reads the code, the later code wins. The lock is released before the wake-up because
// the waiting condition takes it too.
void RemoteDialog::EndDialog(int code) {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    end_code_ = code;
  }
  WakeModalWaiters();
}

// Turns false as soon as EndDialog has run, even though ShowModal may not have returned yet.
bool RemoteDialog::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_ && !ended_;
}

// Copies the matching handlers and runs them without the lock, so a handler may call setters, On
// or EndDialog, all of which take mutex_. A handler that matches a click on OK or Cancel replaces
// the default closing and must call EndDialog itself; one registered for another type, such as
// "focus", leaves the default in place.
void RemoteDialog::OnEvent(const DialogEvent& event) {
  std::vector<Handler> matching;
  {
    std::lock_guard lock(mutex_);
    auto [begin, end] = handlers_.equal_range(event.control);
    for (auto it = begin; it != end; ++it)
      if (it->second.first.empty() || it->second.first == event.type) matching.push_back(it->second.second);
  }
  for (const Handler& handler : matching) handler(event);
  if (matching.empty() && event.type == "click" && (event.control == kIdOk || event.control == kIdCancel))
    EndDialog(event.control);
}

void RemoteDialog::DeliverEvent(int dialog_id, int control, const std::string& type, const std::string& value) {
  DeliveryHold hold(dialog_id);
  RemoteDialog* dialog = hold.dialog();
  if (!dialog || !dialog->IsOpen()) return;
  bool redraw = false;  // a list's selection is drawn by the program, so it is sent back
  {
    // The browser's view of the control comes first: typed text, ticks, selections.
    std::lock_guard lock(dialog->mutex_);
    // The loop does not stop at the first match, so controls that share an id are all updated. An
    // id that matches no control changes nothing here, but its event still reaches OnEvent.
    for (DialogControl& c : dialog->controls_) {
      if (c.id != control) continue;
      if (!c.enabled || !c.visible) return;  // disabled controls send nothing
      redraw = ApplyControlEvent(c, type, value) || redraw;
    }
  }
  if (redraw) dialog->Publish();
  // Runs after the lock is released, since OnEvent takes it again, and after the update above, so
  // a handler that calls GetText or IsChecked sees what the browser just sent.
  dialog->OnEvent({control, type});
}

namespace {
// The pointer goes into the vector, so it is valid only while the caller holds mutex_; AddControl
// may move the elements.
DialogControl* Find(std::vector<DialogControl>& controls, int id) {
  for (DialogControl& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}
const DialogControl* Find(const std::vector<DialogControl>& controls, int id) {
  for (const DialogControl& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}
}  // namespace

// Common form of the setters for one control: find it by the parameter `id`, change it through `c`
// under the lock, then publish. An unknown id returns from the setter itself, without publishing.
// The body may hold several statements, but a comma outside parentheses would split it into two
// macro arguments.
#define PHONARIA_DIALOG_SET(body)                       \
  {                                                     \
    std::lock_guard lock(mutex_);                       \
    DialogControl* c = Find(controls_, id);             \
    if (!c) return;                                     \
    body;                                               \
  }                                                     \
  Publish();

void RemoteDialog::SetCaption(std::string caption) {
  {
    std::lock_guard lock(mutex_);
    caption_ = std::move(caption);
  }
  Publish();
}
std::string RemoteDialog::Caption() const {
  std::lock_guard lock(mutex_);
  return caption_;
}
void RemoteDialog::SetText(int id, std::string text) { PHONARIA_DIALOG_SET(c->text = std::move(text)) }
std::string RemoteDialog::GetText(int id) const {
  std::lock_guard lock(mutex_);
  const DialogControl* c = Find(controls_, id);
  return c ? c->text : std::string();
}
void RemoteDialog::SetChecked(int id, bool checked) { PHONARIA_DIALOG_SET(c->checked = checked) }
bool RemoteDialog::IsChecked(int id) const {
  std::lock_guard lock(mutex_);
  const DialogControl* c = Find(controls_, id);
  return c && c->checked;
}
void RemoteDialog::Enable(int id, bool enabled) { PHONARIA_DIALOG_SET(c->enabled = enabled) }
bool RemoteDialog::IsEnabled(int id) const {
  std::lock_guard lock(mutex_);
  const DialogControl* c = Find(controls_, id);
  return c && c->enabled;
}
void RemoteDialog::Show(int id, bool visible) { PHONARIA_DIALOG_SET(c->visible = visible) }
void RemoteDialog::SetItems(int id, std::vector<std::string> items) {
  PHONARIA_DIALOG_SET(c->items = std::move(items); c->selected = -1)
}
void RemoteDialog::SetSelection(int id, int index) { PHONARIA_DIALOG_SET(c->selected = index) }
int RemoteDialog::GetSelection(int id) const {
  std::lock_guard lock(mutex_);
  const DialogControl* c = Find(controls_, id);
  return c ? c->selected : -1;
}
// The old indices would point at different rows, so both kinds of selection are cleared. Pictures
// and heading rows stay as they were; a caller whose new rows differ in layout has to set those
// again.
void RemoteDialog::SetRows(int id, std::vector<std::vector<std::string>> rows) {
  PHONARIA_DIALOG_SET(c->rows = std::move(rows); c->selected = -1; c->selection.clear())
}
void RemoteDialog::SetRowImages(int id, std::vector<std::string> images) {
  PHONARIA_DIALOG_SET(c->row_images = std::move(images))
}
void RemoteDialog::SetHeaderRows(int id, std::vector<int> rows) { PHONARIA_DIALOG_SET(c->header_rows = std::move(rows)) }
// Gives one form for both list styles: a single-selection list with row 3 selected returns {3},
// and one with selected = -1 returns an empty list.
std::vector<int> RemoteDialog::GetMultiSelection(int id) const {
  std::lock_guard lock(mutex_);
  const DialogControl* c = Find(controls_, id);
  if (!c) return {};
  if (c->multi_select) return c->selection;
  return c->selected >= 0 ? std::vector<int>{c->selected} : std::vector<int>{};
}
std::vector<std::vector<std::string>> RemoteDialog::GetRows(int id) const {
  std::lock_guard lock(mutex_);
  const DialogControl* c = Find(controls_, id);
  return c ? c->rows : std::vector<std::vector<std::string>>{};
}
// Tree selections are item ids, so "none" is 0 here, not the -1 used for lists.
void RemoteDialog::SetTree(int id, std::vector<TreeItem> items) {
  PHONARIA_DIALOG_SET(c->tree = std::move(items); c->selected = 0)
}
std::vector<TreeItem> RemoteDialog::GetTree(int id) const {
  std::lock_guard lock(mutex_);
  const DialogControl* c = Find(controls_, id);
  return c ? c->tree : std::vector<TreeItem>{};
}
void RemoteDialog::SetFocus(int id) {
  {
    std::lock_guard lock(mutex_);
    focus_ = id;
    // Focus and replace requests draw from one growing sequence, so their serials also tell which
    // came later. With focus at 3 and replace at 5, the next focus request gets 6.
    focus_serial_ = std::max(focus_serial_, replace_serial_) + 1;
  }
  Publish();
}
void RemoteDialog::ReplaceSelection(int id, std::string text) {
  {
    std::lock_guard lock(mutex_);
    replace_control_ = id;
    replace_text_ = std::move(text);
    replace_serial_ = std::max(focus_serial_, replace_serial_) + 1;
  }
  Publish();
}
void RemoteDialog::SetRange(int id, int min, int max) { PHONARIA_DIALOG_SET(c->range_min = min; c->range_max = max) }
void RemoteDialog::SetPos(int id, int pos) { PHONARIA_DIALOG_SET(c->pos = pos) }
int RemoteDialog::GetPos(int id) const {
  std::lock_guard lock(mutex_);
  const DialogControl* c = Find(controls_, id);
  return c ? c->pos : 0;
}

#undef PHONARIA_DIALOG_SET

}  // namespace phonaria
