// The base of every page: its command table, the page task on the worker thread, and the
// publishing of the page's document.
//
// Command protocol. A page lists its commands in a table (exact text, or a "key=" prefix
// whose rest is the handler's argument). The view runs a command only when it is exactly one
// of the table's (the empty command, which shows the page, always is); anything else does
// nothing. A command a form posts to receives the posted body beside its argument. A handler
// answers with a Reply: finished at once (keep or redraw the page), or work
// for the worker thread (plain, with the phone link, or inside the progress dialog) whose body
// returns how it ended. Completion is the framework's: whatever the body does (returns early,
// throws), the busy state ends and the module that started the work is told.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace phonaria {

class View;
class PhoneLink;
class ProgressDialog;

// How a command or a task ends: kRedraw renders the page again, kKeep leaves it as shown.
enum class Outcome { kKeep, kRedraw };

// Which sort setting a sort command changed.
enum class SortChange { kColumn, kOrder };

// What a command handler hands back: the outcome at once, or work off the UI thread. Work
// hands its result back by value: `body` runs on the worker thread and returns what it read
// or made, and `then` receives it on the UI thread, where the page may keep it, and says how
// the command ended. A body never writes the page's members or the document.
class Reply {
 public:
  // Finished at once.
  Reply(Outcome outcome) : step_(outcome) {}  // NOLINT(google-explicit-constructor): a handler may return an Outcome

  // A body for the worker thread.
  template <typename Body, typename Then>
    requires std::invocable<Then, std::invoke_result_t<Body&>>
  static Reply Work(Body body, Then then);
  static Reply Work(std::function<Outcome()> body);

  // Connects the phone first (silently when `silent`); when that fails the command ends with
  // `unreachable` and neither the body nor `then` runs.
  template <typename Body, typename Then>
    requires std::invocable<Then, std::invoke_result_t<Body&, PhoneLink&>>
  static Reply PhoneWork(Body body, Then then, Outcome unreachable = Outcome::kKeep, bool silent = false);
  static Reply PhoneWork(std::function<Outcome(PhoneLink&)> body, Outcome unreachable = Outcome::kKeep,
                         bool silent = false);

  // A body for the worker thread inside the modal progress dialog, which closes when it returns.
  template <typename Body, typename Then>
    requires std::invocable<Then, std::invoke_result_t<Body&, ProgressDialog&>>
  static Reply Job(Body body, Then then);
  static Reply Job(std::function<Outcome(ProgressDialog&)> body);

 private:
  friend class PageModule;
  // Work off the UI thread: `run` on the worker, then `land` on the UI thread with what `run`
  // left behind. A `run` that throws leaves nothing, and `land` answers kKeep (or the phone's
  // `unreachable`).
  struct Task {
    std::function<void()> run;
    std::function<Outcome()> land;
  };
  struct DialogTask {
    std::function<void(ProgressDialog&)> run;
    std::function<Outcome()> land;
  };
  explicit Reply(Task task) : step_(std::move(task)) {}
  explicit Reply(DialogTask task) : step_(std::move(task)) {}
  static Reply ConnectedTask(std::function<void(PhoneLink&)> run, std::function<Outcome(bool reached)> land,
                             bool silent);

  std::variant<Outcome, Task, DialogTask> step_;
};

template <typename Body, typename Then>
  requires std::invocable<Then, std::invoke_result_t<Body&>>
Reply Reply::Work(Body body, Then then) {
  using Result = std::invoke_result_t<Body&>;
  auto result = std::make_shared<std::optional<Result>>();
  return Reply(Task{[body = std::move(body), result]() mutable { result->emplace(body()); },
                    [then = std::move(then), result]() mutable {
                      return result->has_value() ? then(std::move(**result)) : Outcome::kKeep;
                    }});
}

template <typename Body, typename Then>
  requires std::invocable<Then, std::invoke_result_t<Body&, PhoneLink&>>
Reply Reply::PhoneWork(Body body, Then then, Outcome unreachable, bool silent) {
  using Result = std::invoke_result_t<Body&, PhoneLink&>;
  auto result = std::make_shared<std::optional<Result>>();
  return ConnectedTask([body = std::move(body), result](PhoneLink& link) mutable { result->emplace(body(link)); },
                       [then = std::move(then), result, unreachable](bool reached) mutable {
                         if (!reached) return unreachable;
                         return result->has_value() ? then(std::move(**result)) : Outcome::kKeep;
                       },
                       silent);
}

template <typename Body, typename Then>
  requires std::invocable<Then, std::invoke_result_t<Body&, ProgressDialog&>>
Reply Reply::Job(Body body, Then then) {
  using Result = std::invoke_result_t<Body&, ProgressDialog&>;
  auto result = std::make_shared<std::optional<Result>>();
  return Reply(DialogTask{[body = std::move(body), result](ProgressDialog& dialog) mutable {
                            result->emplace(body(dialog));
                          },
                          [then = std::move(then), result]() mutable {
                            return result->has_value() ? then(std::move(**result)) : Outcome::kKeep;
                          }});
}

// A command's handler, given the command's argument.
using CommandHandler = std::function<Reply(std::string_view argument)>;
// The handler of a command a form posts to, given the posted body too (urlencoded; empty when
// the command's address was opened without a form).
using FormHandler = std::function<Reply(std::string_view argument, std::string_view posted)>;

// One command of a page's table.
struct PageCommand {
  // The exact command text, or a prefix when it ends with "=" (the rest is the argument).
  std::string_view key;
  // The status-bar label while the pointer is over a link to it; empty shows none.
  std::string_view label;
  std::variant<CommandHandler, FormHandler> run;
};

// A page's commands, looked up exactly (or by "key=" prefix).
class CommandTable {
 public:
  CommandTable() = default;
  explicit CommandTable(std::vector<PageCommand> commands) : commands_(std::move(commands)) {}
  // The entry that `command` names, with its argument; nullopt when none does.
  struct Match {
    const PageCommand* command;
    std::string_view argument;
  };
  std::optional<Match> Find(std::string_view command) const;

 private:
  std::vector<PageCommand> commands_;
};

class PageModule {
 public:
  PageModule();
  PageModule(const PageModule&) = delete;
  PageModule& operator=(const PageModule&) = delete;
  virtual ~PageModule();

  void AttachView(View* view) { view_ = view; }
  View* view() const { return view_; }

  // True when `command` is one of this page's commands (the empty command always is).
  bool Knows(std::string_view command) const;
  // The status-bar label of a command; nullopt when it has none or is not a command here. A
  // page whose labels follow its state overrides it.
  virtual std::optional<std::string> Label(std::string_view command) const;
  // Runs a command of this page, busy until the command, its task and the redraw have ended
  // (by a return or a throw). A text that is not a command here completes at once, leaving
  // the page as it is. `posted` is the urlencoded body of a form post to the command (empty
  // for a plain visit); only a form handler receives it.
  void Run(std::string_view command, std::string_view posted = {});
  // A popup-menu command (4000..4999) chosen while this page is shown, busy as Run is.
  void RunMenuCommand(int id);
  // Runs what `make` answers as if a command had answered it, busy as Run is: the
  // background check starts its work this way.
  void Start(const std::function<Reply()>& make);

  // The page's whole document (UTF-8 HTML), written by its view function from the page's
  // state. It changes nothing: what a page does when its document is shown belongs in
  // OnPublished, what a change of state brings along in the handler that made it.
  virtual std::string Document() const = 0;
  // Makes Document() the view's document (UI thread), keeping the scroll position when the
  // page asked for that, then runs OnPublished. The framework publishes a shown page after a
  // command or task that asks for a redraw; a page that is never shown (the test hooks)
  // publishes itself.
  void Publish();

  int sort_column() const { return sort_column_; }
  bool sort_ascending() const { return sort_ascending_; }
  // Calls a function of the current document's script with zero, one or two string
  // arguments; a function that does not exist is skipped silently.
  void CallPageScript(std::string_view name, std::optional<std::string_view> first = std::nullopt,
                      std::optional<std::string_view> second = std::nullopt);

 protected:
  // The page's commands; "sort=" and "sortorder=" (the sortable tables' headers) are added
  // by the base.
  void SetCommands(std::vector<PageCommand> commands);
  // The sort setting a page starts with (read from its settings); changes nothing else.
  void SetSort(int column, bool ascending) {
    sort_column_ = column;
    sort_ascending_ = ascending;
  }
  // The next publishing keeps the view where it was scrolled (a change to one row).
  void KeepScrollPosition() { keep_scroll_ = true; }
  // True while this module's page is the one the view shows.
  bool IsShown() const;

  // On the UI thread each time the page's document has been published: what the shown
  // document needs besides its HTML (the file pane beside it, the folders its pictures come
  // from, the positions its links point at).
  virtual void OnPublished() {}
  virtual void OnSortChanged(SortChange /*change*/) {}
  virtual Reply OnMenuCommand(int /*id*/) { return Outcome::kKeep; }
  // On the UI thread when this module's task has ended, before the page is redrawn (if the
  // outcome asks for it and the page is shown) and the busy state ends.
  virtual void OnTaskDone(Outcome /*outcome*/) {}

 private:
  class BusyGuard;
  void Finish(Reply reply, BusyGuard& busy);
  bool StartWork(Reply::Task task);
  void RunJob(Reply::DialogTask task);
  // The single end of every command and task, on the UI thread, inside its busy guard; what
  // the page's hooks throw ends there too.
  void Complete(Outcome outcome, bool from_task);

  View* view_ = nullptr;
  CommandTable commands_;
  bool keep_scroll_ = false;
  int sort_column_ = 0;
  bool sort_ascending_ = false;
};

// True while a page task's worker thread runs.
bool IsTaskRunning();
// True on the thread of the running page task.
bool IsTaskThread();
// Starts `body` as the worker thread. Returns false when a worker is already running or the
// thread cannot be created.
bool StartWorkerThread(std::function<void()> body);
// Joins a finished worker; called on the UI thread once its completion has arrived.
void ReapWorkerThread();

}  // namespace phonaria
