// The whole program in the test's own process, driven as the browser drives it: the shell's
// view with the program's page table, the shell's phone-link host, and a stand-in user who
// answers every message box, menu, folder picker and file dialog. Each rig has a phone of
// its own (phonesim on a pty, changes persisted into a copy of an image) as COM1, a data
// folder and a local folder under a fresh folder in /tmp.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/event_hub.h"
#include "app/view.h"
#include "sim/embedded.h"

namespace phonaria::test {

// What the user answers to the modal requests of one command; every message box is
// answered with its affirmative button (Abort for abort/retry/ignore), and every one but a
// question is recorded as what the user was told.
struct Answers {
  int menu = 0;                       // the menu item chosen (0: the menu is dismissed)
  std::string folder;                 // the folder picked (empty: the picker is cancelled)
  std::vector<std::string> files;     // the file dialog's choice (empty: cancelled)
};

// The user at the other end of the event stream, on a thread of its own.
class StandInUser {
 public:
  StandInUser();
  ~StandInUser();
  StandInUser(const StandInUser&) = delete;
  StandInUser& operator=(const StandInUser&) = delete;

  void Expect(Answers answers);
  // The texts of the message boxes shown since the last call.
  std::vector<std::string> TakeBoxes();

 private:
  void Serve();
  void Answer(const std::string& data);

  std::shared_ptr<EventHub::Client> client_;
  std::mutex mutex_;
  Answers answers_;
  std::vector<std::string> boxes_;
  bool stop_ = false;
  std::thread thread_;
};

class ProgramRig {
 public:
  // What a row lays out before the phone and the program start: files in the image, the
  // data folder and the local folder.
  using Preparation = std::function<void(const std::filesystem::path& image, const std::filesystem::path& data,
                                         const std::filesystem::path& local)>;

  // A folder with a copy of image `image` (sim/images/<image>) changed by `prepare`, the
  // phone started on it, the data folder, the settings file and the view. Check ok().
  ProgramRig(const std::string& image, const Preparation& prepare);
  ~ProgramRig();
  ProgramRig(const ProgramRig&) = delete;
  ProgramRig& operator=(const ProgramRig&) = delete;

  bool ok() const { return view_ != nullptr; }

  // Writes `bytes` as the whole file `path`, making its folders.
  static void WriteFile(const std::filesystem::path& path, const std::string& bytes);

  // Navigates to "about:blank/" + `address` and waits for the command to end (busy off)
  // and for the phone to have written back what it was asked. False when the command did
  // not end within `limit`.
  bool Go(const std::string& address, Answers answers = {},
          std::chrono::seconds limit = std::chrono::seconds(90));

  // After Go: the message boxes shown (questions left out) and the work-status text.
  const std::vector<std::string>& boxes() const { return boxes_; }
  std::string status() const;
  std::string document();

  View& view() { return *view_; }
  phonesim::Phone& phone() { return *phone_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path image() const { return dir_ / "image"; }
  std::filesystem::path data() const { return dir_ / "data"; }
  std::filesystem::path local() const { return dir_ / "local"; }
  // The bytes of a file; nullopt when it does not exist.
  static std::optional<std::string> Read(const std::filesystem::path& path);

  // Bytes of every file under the local folder and the data folder's Card/ and Calendar/.
  std::map<std::filesystem::path, std::string> UserFiles() const;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<phonesim::Phone> phone_;
  std::unique_ptr<View> view_;
  std::vector<std::string> boxes_;
};

}  // namespace phonaria::test
