// Remote dialogs: a dialog object owns its controls by id; the shell page draws them at
// their dialog-unit rectangles and sends control events back, which run the dialog's
// handlers on the UI thread. Control setters may be called from any thread (the progress
// dialog's task updates its controls from the worker).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace phonaria {

enum class ControlKind { Static, Edit, MultiEdit, Check, Radio, Combo, ListBox, Report, DateTime, Progress, Button, Line, Group };

// How a DateTime control is edited. Its text on the wire is one fixed form per mode, whatever
// the browser shows: kDate "yyyy-mm-dd", kTime "H:mm" (hour without a leading zero).
enum class DateTimeMode { kText, kDate, kTime };

struct DialogControl {
  int id = 0;
  ControlKind kind = ControlKind::Static;
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
  std::string text;                // caption, static text or edit contents
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  bool default_button = false;
  bool password = false;           // edit shows bullets
  std::vector<std::string> items;  // combo, list box
  int selected = -1;               // combo, list box, report: selected index
  std::vector<std::string> columns;              // report list
  std::vector<std::vector<std::string>> rows;    // report list
  int range_min = 0, range_max = 100, pos = 0;   // progress bar
  DateTimeMode date_mode = DateTimeMode::kText;  // DateTime controls
};

// A control at a dialog-unit rectangle; set the other fields afterwards as needed.
inline DialogControl MakeControl(int id, ControlKind kind, int x, int y, int w, int h, std::string text = {}) {
  DialogControl c;
  c.id = id;
  c.kind = kind;
  c.x = x;
  c.y = y;
  c.w = w;
  c.h = h;
  c.text = std::move(text);
  return c;
}

struct DialogEvent {
  int control = 0;
  std::string type;   // "click", "change", "select", "dblclick", "focus"
};

// The ids of a dialog's OK and Cancel buttons, which are also the codes DoModal returns for
// them (a click on either ends a dialog that has no handler of its own for it).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

class RemoteDialog {
 public:
  using Handler = std::function<void(const DialogEvent&)>;

  RemoteDialog(std::string caption, int width_du, int height_du);
  virtual ~RemoteDialog();
  RemoteDialog(const RemoteDialog&) = delete;
  RemoteDialog& operator=(const RemoteDialog&) = delete;

  void AddControl(DialogControl control);
  // Handler for one control and event type ("" = every type).
  void On(int control, std::string type, Handler handler);

  // Shows the dialog modally and returns the code given to EndDialog (kIdCancel when the
  // program exits meanwhile). UI thread or worker thread.
  int DoModal();
  void EndDialog(int code);
  bool IsOpen() const;

  // Called on the UI thread once the dialog is shown.
  virtual void OnInitDialog() {}
  // Default: runs the registered handlers; buttons 1 (OK) and 2 (Cancel) without a
  // handler end the dialog with their id.
  virtual void OnEvent(const DialogEvent& event);

  // Control access (thread-safe).
  void SetCaption(std::string caption);
  std::string Caption() const;
  void SetText(int id, std::string text);
  std::string GetText(int id) const;
  void SetChecked(int id, bool checked);
  bool IsChecked(int id) const;
  void Enable(int id, bool enabled);
  bool IsEnabled(int id) const;
  void Show(int id, bool visible);
  void SetItems(int id, std::vector<std::string> items);
  void SetSelection(int id, int index);
  int GetSelection(int id) const;
  void SetRows(int id, std::vector<std::vector<std::string>> rows);
  void SetRange(int id, int min, int max);
  void SetPos(int id, int pos);
  int GetPos(int id) const;

  int dialog_id() const { return id_; }

  // Called by the server (on the UI thread) with an event from the browser; `value`
  // carries the control's new text / check state / selection.
  static void DeliverEvent(int dialog_id, int control, const std::string& type,
                           const std::string& value);

 private:
  void Publish();
  std::string ToJson() const;  // caller holds mutex_

  mutable std::mutex mutex_;
  int id_ = 0;
  std::string caption_;
  int width_ = 0, height_ = 0;
  std::vector<DialogControl> controls_;
  std::multimap<int, std::pair<std::string, Handler>> handlers_;
  bool open_ = false;
  bool ended_ = false;
  int end_code_ = 0;
  // Events being delivered to this dialog (guarded by the registry's lock); the destructor
  // waits for them, so a worker's dialog never goes away under its own event handler.
  int deliveries_ = 0;
  friend struct DialogRegistry;
};

}  // namespace phonaria
