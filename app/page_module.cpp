#include "app/page_module.h"

#include <atomic>
#include <charconv>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "app/progress_dialog.h"
#include "app/shell_state.h"
#include "app/ui.h"
#include "app/ui_loop.h"
#include "app/view.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {
// The worker thread of the running task (the program's "taskThread").
std::mutex worker_mutex;
std::thread worker;
std::thread::id worker_id;
std::atomic<bool> worker_running{false};

int NumberOrZero(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A handler or body that throws ends like one that failed quietly: the page stays as it is
// (the error's text, if any, in the status bar).
template <typename Result, typename Body, typename... Args>
Result Guarded(Result fallback, const Body& body, Args&... args) {
  try {
    return body(args...);
  } catch (const std::exception& error) {
    SetStatusText(error.what());
  } catch (...) {
  }
  return fallback;
}
}  // namespace

bool IsTaskRunning() { return worker_running.load(); }

bool IsTaskThread() {
  std::lock_guard lock(worker_mutex);
  return worker_running.load() && std::this_thread::get_id() == worker_id;
}

bool StartWorkerThread(std::function<void()> body) {
  std::lock_guard lock(worker_mutex);
  if (worker_running.load()) return false;
  if (worker.joinable()) worker.join();
  worker_running = true;
  try {
    worker = std::thread([body = std::move(body)] {
      {
        // Wait until the starter has stored our id (the "suspended, then resumed" start).
        std::lock_guard started(worker_mutex);
      }
      body();
      std::lock_guard finished(worker_mutex);
      if (worker_running.load() && worker_id == std::this_thread::get_id()) {
        worker_running = false;
        worker_id = {};
      }
    });
  } catch (const std::system_error&) {
    worker_running = false;
    return false;
  }
  worker_id = worker.get_id();
  return true;
}

void ReapWorkerThread() {
  std::thread finished;
  {
    std::lock_guard lock(worker_mutex);
    if (worker_running.load() || !worker.joinable()) return;
    finished = std::move(worker);
  }
  finished.join();
}

namespace {
// Marks the worker finished; called on the worker itself as its last step.
void WorkerFinished() {
  std::lock_guard lock(worker_mutex);
  worker_running = false;
  worker_id = {};
}
}  // namespace

// ---- Reply ----

Reply Reply::Work(std::function<Outcome()> body) {
  return Work(std::move(body), [](Outcome outcome) { return outcome; });
}

Reply Reply::ConnectedTask(std::function<void(PhoneLink&)> run, std::function<Outcome(bool reached)> land,
                           bool silent) {
  // Written by the worker, read by `land` after the worker has ended.
  auto reached = std::make_shared<bool>(false);
  return Reply(Task{[run = std::move(run), reached, silent] {
                      PhoneLink* link = ConnectPhone(silent);
                      if (!link) return;
                      *reached = true;
                      run(*link);
                    },
                    [land = std::move(land), reached] { return land(*reached); }});
}

Reply Reply::PhoneWork(std::function<Outcome(PhoneLink&)> body, Outcome unreachable, bool silent) {
  return PhoneWork(std::move(body), [](Outcome outcome) { return outcome; }, unreachable, silent);
}

Reply Reply::Job(std::function<Outcome(ProgressDialog&)> body) {
  return Job(std::move(body), [](Outcome outcome) { return outcome; });
}

// ---- CommandTable ----

std::optional<CommandTable::Match> CommandTable::Find(std::string_view command) const {
  for (const PageCommand& c : commands_) {
    if (!c.key.empty() && c.key.back() == '=') {
      if (command.starts_with(c.key)) return Match{&c, command.substr(c.key.size())};
    } else if (command == c.key) {
      return Match{&c, {}};
    }
  }
  return std::nullopt;
}

// ---- PageModule ----

PageModule::PageModule() { SetCommands({}); }

PageModule::~PageModule() = default;

void PageModule::SetCommands(std::vector<PageCommand> commands) {
  commands.push_back({"sortorder=", "按升降序排序", [this](std::string_view number) -> Reply {
                        sort_ascending_ = NumberOrZero(number) != 0;
                        OnSortChanged(SortChange::kOrder);
                        return Outcome::kRedraw;
                      }});
  commands.push_back({"sort=", "按该列排序", [this](std::string_view number) -> Reply {
                        sort_column_ = NumberOrZero(number);
                        OnSortChanged(SortChange::kColumn);
                        return Outcome::kRedraw;
                      }});
  commands_ = CommandTable(std::move(commands));
}

bool PageModule::Knows(std::string_view command) const {
  return command.empty() || commands_.Find(command).has_value();
}

std::optional<std::string> PageModule::Label(std::string_view command) const {
  auto match = commands_.Find(command);
  if (!match || match->command->label.empty()) return std::nullopt;
  return std::string(match->command->label);
}

// The busy state of one command: set while its handler, its task and the page's redraw run,
// and cleared when they end, by a return or by a throw. A task that goes on in the worker
// takes the state with it; its completion on the UI thread ends it under a guard of its own.
class PageModule::BusyGuard {
 public:
  BusyGuard() { BusyFlag = 1; }
  ~BusyGuard() {
    if (held_) BusyFlag = 0;
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  void PassToTask() { held_ = false; }

 private:
  bool held_ = true;
};

void PageModule::Run(std::string_view command, std::string_view posted) {
  BusyGuard busy;
  auto match = commands_.Find(command);
  if (!match) {
    // The empty command shows the page as it is; anything unknown changes nothing.
    Complete(command.empty() ? Outcome::kRedraw : Outcome::kKeep, false);
    return;
  }
  const std::string_view argument = match->argument;
  Reply reply = Guarded(Reply(Outcome::kKeep), [&run = match->command->run, argument, posted] {
    if (const auto* form = std::get_if<FormHandler>(&run)) return (*form)(argument, posted);
    return std::get<CommandHandler>(run)(argument);
  });
  Finish(std::move(reply), busy);
}

void PageModule::RunMenuCommand(int id) {
  BusyGuard busy;
  Finish(Guarded(Reply(Outcome::kKeep), [this, id] { return OnMenuCommand(id); }), busy);
}

void PageModule::Start(const std::function<Reply()>& make) {
  BusyGuard busy;
  Finish(Guarded(Reply(Outcome::kKeep), make), busy);
}

void PageModule::Finish(Reply reply, BusyGuard& busy) {
  if (auto* task = std::get_if<Reply::Task>(&reply.step_)) {
    if (StartWork(std::move(*task))) {
      busy.PassToTask();
    } else {
      Complete(Outcome::kKeep, false);
    }
  } else if (auto* job = std::get_if<Reply::DialogTask>(&reply.step_)) {
    RunJob(std::move(*job));
  } else {
    Complete(std::get<Outcome>(reply.step_), false);
  }
}

bool PageModule::StartWork(Reply::Task task) {
  return StartWorkerThread([this, task = std::move(task)] {
    Guarded(false, [&task] {
      task.run();
      return true;
    });
    WorkerFinished();
    UiLoop::Get().Post([this, land = task.land] {
      BusyGuard busy;
      ReapWorkerThread();
      Complete(Guarded(Outcome::kKeep, land), true);
    });
  });
}

void PageModule::RunJob(Reply::DialogTask task) {
  ProgressDialog::Run([&run = task.run](ProgressDialog& dialog) {
    Guarded(false, [&run, &dialog] {
      run(dialog);
      return true;
    });
  });
  // The dialog has joined the worker: what it left is ours to read.
  Complete(Guarded(Outcome::kKeep, task.land), true);
}

void PageModule::Complete(Outcome outcome, bool from_task) {
  if (from_task) {
    Guarded(false, [this, outcome] {
      OnTaskDone(outcome);
      return true;
    });
  }
  // A module whose page is not shown (the background check) never writes the view.
  if (outcome == Outcome::kRedraw && IsShown()) {
    Guarded(false, [this] {
      Publish();
      return true;
    });
  }
}

bool PageModule::IsShown() const { return view_ && view_->IsShown(this); }

void PageModule::Publish() {
  if (!view_) return;
  // The reset write takes the scroll position the new document restores (SavedScrollTop),
  // which the page's view function reads.
  if (std::exchange(keep_scroll_, false)) SavedScrollTop = -1;
  view_->WriteDocument({}, true);
  view_->WriteDocument(Document(), false);
  view_->EndDocument();
  OnPublished();
}

void PageModule::CallPageScript(std::string_view name, std::optional<std::string_view> first,
                                std::optional<std::string_view> second) {
  if (view_) view_->CallPageScript(name, first, second);
}

}  // namespace phonaria
