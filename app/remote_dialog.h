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

enum class ControlKind { Static, Edit, MultiEdit, Check, Radio, Combo, ListBox, Report, DateTime, Progress, Button, Line, Tree, Group };

// One item of a tree control: `parent` is the id of the item above it (0 at the root); the
// picture is an address (empty: none).
struct TreeItem {
  int id = 0;
  int parent = 0;
  std::string text;
  std::string image;
  bool expanded = false;

  bool operator==(const TreeItem&) const = default;
};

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
  // Report list: a picture address per row drawn before its first cell (empty: none), the
  // rows that are headings (drawn apart, never selected), and several selected rows.
  std::vector<std::string> row_images;
  std::vector<int> header_rows;
  bool multi_select = false;
  std::vector<int> selection;  // report with multi_select: the selected rows, ascending
  std::vector<TreeItem> tree;  // tree: items in drawing order; `selected` is an item id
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
  std::string type;   // "click", "change", "select", "dblclick", "focus", "delete" (Delete key in a list)
};

// The ids of a dialog's OK and Cancel buttons, which are also the codes ShowModal returns for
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
  int ShowModal();
  void EndDialog(int code);
  bool IsOpen() const;

  // Called on the UI thread once the dialog is shown.
  virtual void OnShown() {}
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
  // Report list extras (see DialogControl); setting the rows again clears the selection.
  void SetRowImages(int id, std::vector<std::string> images);
  void SetHeaderRows(int id, std::vector<int> rows);
  std::vector<int> GetMultiSelection(int id) const;
  std::vector<std::vector<std::string>> GetRows(int id) const;
  // Tree: items (selection cleared), the selected item id (0: none).
  void SetTree(int id, std::vector<TreeItem> items);
  std::vector<TreeItem> GetTree(int id) const;
  // Moves the keyboard focus to a control when the browser draws the dialog next.
  void SetFocus(int id);
  // Replaces the selection of an edit in the browser by `text` (at the caret when nothing is
  // selected) as typing would, so the browser can undo it; the edit's new text comes back as
  // its "change" event.
  void ReplaceSelection(int id, std::string text);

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
  // One-shot requests to the browser, told apart by a serial number that grows.
  int focus_ = 0;
  int focus_serial_ = 0;
  int replace_control_ = 0;
  int replace_serial_ = 0;
  std::string replace_text_;
  // Events being delivered to this dialog (guarded by the registry's lock); the destructor
  // waits for them, so a worker's dialog never goes away under its own event handler.
  int deliveries_ = 0;
  friend struct DialogRegistry;
};

}  // namespace phonaria
