#include "app/page_module.h"

#include <charconv>
#include <mutex>
#include <thread>

#include "app/shell_state.h"
#include "app/ui_loop.h"
#include "app/view.h"

namespace phonaria {

namespace {
// The worker thread of the running task (the program's "taskThread").
std::mutex worker_mutex;
std::thread worker;
std::thread::id worker_id;
std::atomic<bool> worker_running{false};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

int LeadingNumber(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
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
      // A body that ends without CompleteTask (the progress dialog's) still frees the slot.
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
// Marks the worker finished; called on the worker itself.
void WorkerFinished() {
  std::lock_guard lock(worker_mutex);
  worker_running = false;
  worker_id = {};
}
}  // namespace

PageModule::~PageModule() = default;

int PageModule::AttachView(View* view) {
  view_ = view;
  return 1;
}

std::optional<std::string> PageModule::Command(std::string_view command, bool execute) {
  if (StartsWith(command, "sortorder=")) {
    if (!execute) return std::string("按升降序排序");
    sortAscending = LeadingNumber(command.substr(10));
    OnSortChanged(2);
    CompleteTask(1);
    return std::nullopt;
  }
  if (StartsWith(command, "sort=")) {
    if (!execute) return std::string("按该列排序");
    sortColumn = LeadingNumber(command.substr(5));
    OnSortChanged(1);
    CompleteTask(1);
    return std::nullopt;
  }
  if (!execute) return std::nullopt;
  CompleteTask(1);
  return std::nullopt;
}

void PageModule::OnTaskDone(int result, PageModule* /*module*/) {
  if (result != 0) Render();
  BusyFlag = 0;
}

void PageModule::Render() {}
void PageModule::OnSortChanged(int /*which*/) {}
void PageModule::OnMenuCommand(int /*id*/) { CompleteTask(0); }

bool PageModule::StartTask(TaskCallback callback, void* argument) {
  taskCallback = std::move(callback);
  taskArgument = argument;
  bool started = StartWorkerThread([this] {
    if (taskCallback) taskCallback(taskArgument);
  });
  if (!started) CompleteTask(0);
  return started;
}

void PageModule::CompleteTask(int result) {
  if (IsTaskThread()) {
    WorkerFinished();
    UiLoop::Get().Post([result, module = this] {
      ReapWorkerThread();
      if (View* view = View::Instance()) {
        view->OnPageTaskDone(result, module);
      } else {
        BusyFlag = 0;
      }
    });
    return;
  }
  if (result != 0) Render();
  BusyFlag = 0;
}

void PageModule::BeginDocument() {
  if (view_) view_->WriteDocument({}, true);
}

void PageModule::Write(std::string_view html) {
  if (view_) view_->WriteDocument(html, false);
}

void PageModule::EndDocument() {
  if (view_) view_->EndDocument();
}

void PageModule::CallPageScript(std::string_view name, std::optional<std::string_view> first,
                                std::optional<std::string_view> second) {
  if (view_) view_->CallPageScript(name, first, second);
}

}  // namespace phonaria
