/*
 * Runs the program's view against a simulated phone inside the test process and feeds it one
 * command at a time. The rig's constructor fills a scratch folder, starts the phone on the copied
 * image, points COM1 at it and then creates the view; the destructor takes the view down before
 * the phone. Go hands the answers to a process-wide user thread, navigates, and runs the UI loop
 * on the calling thread until BusyFlag is 0. Meanwhile the user thread picks modal requests out of
 * the event stream and answers them, sharing answers and recorded boxes with the test under one
 * mutex.
 */
#include "tests/robustness/program_rig.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <nlohmann/json.hpp>

#include "app/application.h"
#include "app/main_frame.h"
#include "app/modal.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/ui.h"
#include "app/ui_loop.h"
#include "app/util/files.h"
#include "pages/page_table.h"
#include "phone/phone_link.h"
#include "tests/support/sim_image.h"

namespace phonaria::test {

namespace fs = std::filesystem;

namespace {

// Wakes the nested loop now and then, so that a wait notices its deadline.
constexpr int kWakeTimer = 9901;

// The name of the button the stand-in user presses in a message box.
std::string AffirmativeAnswer(const std::string& buttons) {
  if (buttons == "yesno") return "yes";
  if (buttons == "abortretryignore") return "abort";
  return "ok";
}

// The shell's parts that live once per process: the main frame (status panes) and the
// phone link's host.
void StartShellOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  UiLoop::Get().RunUntil([] { return true; });  // this thread is the UI thread
  static MainFrame frame;
  InstallPhoneLinkHost();
  SetReadErrorNotice([](const std::string& text) { Ui::MessageBox(text, MessageIcon::kInformation, MessageButtons::kOk); });
  UiLoop::Get().SetTimer(kWakeTimer, std::chrono::milliseconds(100), [] {});
}

// One user serves every rig in the process. The first call subscribes it and starts its thread, so
// the rig's constructor calls this before any command can open a modal.
StandInUser& User() {
  static StandInUser user;
  return user;
}

}  // namespace

// The members are initialized in the order they are declared: thread_ comes last, so the
// subscription, the mutex and stop_ exist before Serve first touches them.
StandInUser::StandInUser() : client_(EventHub::Get().Subscribe()), thread_([this] { Serve(); }) {}

StandInUser::~StandInUser() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // The lock has to be released by now, because Serve takes it to read stop_. Unsubscribing waits
  // for the join, as Serve uses client_ until it returns.
  thread_.join();
  EventHub::Get().Unsubscribe(client_);
}

void StandInUser::Expect(Answers answers) {
  std::lock_guard lock(mutex_);
  answers_ = std::move(answers);
}

std::vector<std::string> StandInUser::TakeBoxes() {
  std::lock_guard lock(mutex_);
  return std::exchange(boxes_, {});
}

void StandInUser::Serve() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    // The short wait brings the loop back to the stop_ check even when no event arrives.
    std::optional<std::string> chunk = EventHub::Get().Next(client_, std::chrono::milliseconds(100));
    if (!chunk || chunk->empty()) continue;
    // "event: NAME\ndata: JSON\n\n"
    if (!chunk->starts_with("event: modal\n")) continue;
    const std::size_t data = chunk->find("data: ");
    if (data == std::string::npos) continue;
    // 6 is the length of "data: ". The line ends left after the JSON are whitespace to the parser.
    Answer(chunk->substr(data + 6));
  }
}

void StandInUser::Answer(const std::string& data) {
  // With false as the third argument malformed text gives a discarded value instead of an
  // exception, which would end the process from this thread.
  const nlohmann::json request = nlohmann::json::parse(data, nullptr, false);
  if (request.is_discarded() || !request.contains("id") || !request.contains("kind")) return;
  const int id = request["id"].get<int>();
  const std::string kind = request["kind"].get<std::string>();
  nlohmann::json answer;
  {
    std::lock_guard lock(mutex_);
    if (kind == "msgbox") {
      // A question is the user's to answer; what the user is told comes in the others.
      if (request.value("icon", "") != "question") boxes_.push_back(request.value("text", ""));
      answer = AffirmativeAnswer(request.value("buttons", "ok"));
    } else if (kind == "menu") {
      answer = answers_.menu;
    } else if (kind == "folder") {
      answer = answers_.folder;
    } else if (kind == "filedialog") {
      answer = answers_.files;
    } else {
      return;  // a dialog of the program's own (the progress dialog) ends itself
    }
  }
  // Sent with the mutex released and after the text went into boxes_, so a box whose answer has
  // arrived can already be found by TakeBoxes.
  DeliverModalAnswer(id, answer);
}

ProgramRig::ProgramRig(const std::string& image, const Preparation& prepare) {
  StartShellOnce();
  User();
  dir_ = FolderWithImageCopy("fault-matrix", image);
  // Returning early, here or when the phone fails to start, leaves view_ null, which is what ok()
  // reports.
  if (dir_.empty()) return;
  fs::create_directories(data());
  fs::create_directories(local());
  prepare(this->image(), data(), local());

  Settings::Global().Open((dir_ / "settings.ini").string());
  SetSystemFolder(data().string() + "/");
  phonesim::Options options;
  options.image_dir = this->image().string();
  options.persist = true;
  std::string error;
  phone_ = phonesim::Phone::Start(options, &error);
  if (!phone_) {
    ADD_FAILURE() << error;
    return;
  }
  DisconnectPhone();
  Com1Override() = phone_->device_path();
  ConnectionSettingsInUse() = LoadConnectionSettings(Settings::Global());
  // Must follow the load, whose assignment replaces the whole settings object. Port 1 is the COM1
  // redirected to the pty above.
  ConnectionSettingsInUse().port = 1;
  const PageTable pages = ProgramPages();
  for (const PageEntry& page : pages)
    if (page.at_start) page.at_start();
  // Go takes 0 as the end of a command, so a value left by an earlier rig whose command timed out
  // must not carry over.
  BusyFlag = 0;
  view_ = std::make_unique<View>(pages);
}

ProgramRig::~ProgramRig() {
  // A view exists only if the at_start hooks ran, so at_exit is called just for pages that were
  // started.
  if (view_) {
    view_.reset();
    for (const PageEntry& page : ProgramPages())
      if (page.at_exit) page.at_exit();
  }
  DisconnectPhone();
  phone_.reset();
  Com1Override().clear();
  SetStatusText("");
  std::error_code error;
  // The error_code overload reports a failed removal in `error` rather than throwing out of the
  // destructor.
  if (!dir_.empty()) fs::remove_all(dir_, error);
}

void ProgramRig::WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<std::string> ProgramRig::Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ProgramRig::Go(const std::string& address, Answers answers, std::chrono::seconds limit) {
  User().Expect(std::move(answers));
  // Drops boxes left from before this command, so that boxes() holds only its own.
  User().TakeBoxes();
  view_->Navigate("about:blank/" + address);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The wait also ends at the deadline, so BusyFlag is tested once more to tell a finished command
  // from a timeout.
  const bool ended = UiLoop::Get().RunUntil(
      [deadline] { return BusyFlag == 0 || std::chrono::steady_clock::now() > deadline; }) &&
                     BusyFlag == 0;
  // Boxes still on their way through the event stream.
  UiLoop::Get().RunUntil([] { return true; });
  boxes_ = User().TakeBoxes();
  // What the phone was last asked is answered and written back to its image.
  phone_->Settle();
  return ended;
}

std::string ProgramRig::status() const { return MainFrame::Instance()->StatusText(); }

std::string ProgramRig::document() {
  view_->PublishDocument();
  return view_->PublishedDocument().first;
}

std::map<fs::path, std::string> ProgramRig::UserFiles() const {
  std::map<fs::path, std::string> files;
  for (const fs::path& folder : {local(), data() / "Card", data() / "Calendar"}) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    // A file that cannot be opened is still listed, with empty contents.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error))
      if (entry.is_regular_file()) files[entry.path()] = Read(entry.path()).value_or("");
  }
  return files;
}

}  // namespace phonaria::test
