// The base of every page: command protocol, page task on the worker thread, and the
// document-writing calls the page kit builds on.
//
// Command protocol: Command(text, false) only returns a label for the status bar;
// Command(text, true) runs the command (BusyFlag already set) and must end in exactly one
// CompleteTask — at once, or at the end of the task it starts with StartTask.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

class View;

class PageModule {
 public:
  // The body of a page task; runs on the worker thread with the task argument.
  using TaskCallback = std::function<void(void* argument)>;

  PageModule() = default;
  PageModule(const PageModule&) = delete;
  PageModule& operator=(const PageModule&) = delete;

  // Virtual operations, in slot order.
  virtual ~PageModule();
  virtual int AttachView(View* view);
  // Label (execute false) or execution (execute true, returns nullopt).
  virtual std::optional<std::string> Command(std::string_view command, bool execute);
  // On the UI thread when a task has completed; `module` is the module that ran it.
  virtual void OnTaskDone(int result, PageModule* module);
  virtual void Render();
  // which: 1 = column changed, 2 = order changed.
  virtual void OnSortChanged(int which);
  virtual void OnMenuCommand(int id);

  // Starts the page task on a new worker thread. When the thread cannot be created the
  // command completes with 0 at once. Returns whether the thread was started.
  bool StartTask(TaskCallback callback, void* argument = nullptr);
  // The single exit of every command and task: 1 redraws the page, 0 leaves it.
  // On the worker thread it hands completion to the UI thread (OnTaskDone on the module
  // of the page current at that moment); on the UI thread it renders (result != 0) and
  // clears BusyFlag.
  void CompleteTask(int result);

  View* view() const { return view_; }

  // Document writing (UI thread only). BeginDocument() is the reset write that starts a
  // new document (keeping the scroll position when SavedScrollTop is -1); Write() appends
  // UTF-8 HTML; EndDocument() marks the document finished (it is then published).
  void BeginDocument();
  void Write(std::string_view html);
  void EndDocument();

  // Calls a function of the current document's script with zero, one or two string
  // arguments; a function that does not exist is skipped silently.
  void CallPageScript(std::string_view name,
                      std::optional<std::string_view> first = std::nullopt,
                      std::optional<std::string_view> second = std::nullopt);

  int sortColumn = 0;
  int sortAscending = 0;
  TaskCallback taskCallback;
  void* taskArgument = nullptr;

 private:
  View* view_ = nullptr;
};

// True while a page task's worker thread runs (the program's "taskThread" handle is set).
bool IsTaskRunning();
// True on the thread of the running page task.
bool IsTaskThread();
// Starts `body` as the worker thread (used by StartTask and the progress dialog).
// Returns false when a worker is already running or the thread cannot be created.
bool StartWorkerThread(std::function<void()> body);
// Joins a finished worker; called on the UI thread once its completion has arrived.
void ReapWorkerThread();

}  // namespace phonaria
