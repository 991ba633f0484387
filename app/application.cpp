#include "app/application.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/event_hub.h"
#include "app/http_server.h"
#include "app/main_frame.h"
#include "app/page_module.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/ui.h"
#include "app/ui_loop.h"
#include "app/util/data_dir.h"
#include "app/util/files.h"
#include "app/view.h"
#include "phone/phone_link.h"

#include "sim/embedded.h"

namespace phonaria {

namespace fs = std::filesystem;

std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args) {
  AppOptions options;
  if (const char* hooks = std::getenv("PHONARIA_TEST_HOOKS"); hooks && std::string(hooks) == "1")
    options.test_hooks = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--config" && i + 1 < args.size()) {
      options.config_file = args[++i];
    } else if (arg == "--listen" && i + 1 < args.size()) {
      options.listen = args[++i];
      options.listen_given = true;
    } else if (arg == "--no-browser") {
      options.open_browser = false;
    } else if (arg == "--simulate") {
      options.simulate = true;
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) options.simulate_image = args[++i];
    } else if (arg == "--test-hooks") {
      options.test_hooks = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << "usage: phonaria [--config FILE] [--listen ADDR:PORT] [--no-browser] [--simulate [IMAGE]]\n";
      std::exit(0);
    } else {
      std::cerr << "phonaria: unknown option " << arg << "\n"
                << "usage: phonaria [--config FILE] [--listen ADDR:PORT] [--no-browser] [--simulate [IMAGE]]\n";
      return std::nullopt;
    }
  }
  return options;
}

namespace {

bool SplitListen(const std::string& listen, std::string& host, int& port) {
  size_t colon = listen.rfind(':');
  if (colon == std::string::npos) return false;
  host = listen.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  char* end = nullptr;
  long value = std::strtol(listen.c_str() + colon + 1, &end, 10);
  if (!end || *end || value < 0 || value > 65535 || host.empty()) return false;
  port = static_cast<int>(value);
  return true;
}

std::string LockFilePath() {
  std::string dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    dir = runtime;
  } else {
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp && *tmp ? tmp : "/tmp";
    return dir + "/phonaria-" + std::to_string(::getuid()) + ".lock";
  }
  return dir + "/phonaria.lock";
}

void OpenInBrowser(const std::string& address) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execlp("xdg-open", "xdg-open", address.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The child is not waited for; SIGCHLD is ignored so it leaves no zombie.
}

// The single-instance lock: held for the whole run, holding the running copy's address.
class InstanceLock {
 public:
  bool Acquire() {
    path_ = LockFilePath();
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return true;  // no lock possible: run anyway
    return ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  void Publish(const std::string& address) {
    if (fd_ < 0) return;
    if (::ftruncate(fd_, 0) != 0) return;
    std::string line = address + "\n";
    if (::pwrite(fd_, line.data(), line.size(), 0) < 0) return;
  }
  // The running copy's address (it may still be starting: wait a little).
  std::string ReadAddress() const {
    for (int i = 0; i < 50; ++i) {
      std::ifstream in(path_);
      std::string address;
      std::getline(in, address);
      if (!address.empty()) return address;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }
  ~InstanceLock() {
    if (fd_ >= 0) {
      if (owner_) {
        if (::ftruncate(fd_, 0) != 0) {
        }
      }
      ::close(fd_);
    }
  }
  void set_owner() { owner_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool owner_ = false;
};

void DeleteTempFolder() {
  std::error_code ec;
  fs::remove_all(fs::path(SystemFolder()) / "temp~", ec);
}

}  // namespace

int RunApplication(const AppOptions& options, PageTable page_table) {
  std::string host;
  int port = 0;
  if (!SplitListen(options.listen, host, port)) {
    std::cerr << "phonaria: bad --listen address " << options.listen << "\n";
    return 2;
  }

  // Signals are taken by one thread of our own and turned into the exit sequence.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGCHLD, SIG_IGN);

  Settings& settings = Settings::Global();
  settings.Open(options.config_file.empty() ? Settings::DefaultFile() : options.config_file);

  InstanceLock lock;
  if (!lock.Acquire()) {
    std::string address = lock.ReadAddress();
    if (!address.empty()) {
      std::cout << address << std::endl;
      if (options.open_browser) OpenInBrowser(address);
    }
    return 0;
  }
  lock.set_owner();

  std::vector<PageEntry> pages(page_table.begin(), page_table.end());
  if (options.test_hooks) {
    pages.push_back(TestHooksPageEntry());
    if (const char* minute = std::getenv("PHONARIA_TEST_MINUTE_MS")) MainFrame::SetMinuteForTests(std::atoi(minute));
  }

  SetSystemFolder(ResolveSystemFolder(settings.GetString("Settings", "SystemFolder")));
  {
    std::error_code ec;
    fs::create_directories(SystemFolder(), ec);
  }
  // After the data folder is known: a page may load its local files here.
  for (const PageEntry& page : pages)
    if (page.at_start) page.at_start();

  std::unique_ptr<phonesim::Phone> simulated;
  if (options.simulate) {
    phonesim::Options sim;
    sim.image_dir = options.simulate_image.empty() ? DataDir() + "/sim/images/demo-s55" : options.simulate_image;
    std::string error;
    simulated = phonesim::Phone::Start(sim, &error);
    if (!simulated) {
      std::cerr << "phonaria: the simulated phone did not start: " << error << "\n";
    } else {
      Com1Override() = simulated->device_path();
      std::cerr << "phonaria: simulated phone on " << simulated->device_path() << " (COM1)\n";
    }
  }
  Connection() = LoadConnectionSettings(settings);
  if (!Com1Override().empty()) Connection().port = 1;  // this run only, not saved
  InstallPhoneLinkHost();
  // File helpers report unreadable files with the program's own message box.
  SetReadErrorNotice([](const std::string& text) { Ui::MessageBox(text, MessageIcon::kInformation, MessageButtons::kOk); });

  auto frame = std::make_unique<MainFrame>();
  auto view = std::make_unique<View>(pages);

  UiLoop& loop = UiLoop::Get();
  loop.SetIdleHandler([] {
    if (View* v = View::Instance()) v->PublishDocument();
    if (MainFrame* f = MainFrame::Instance()) f->PublishState();
  });

  HttpServer server(pages);
  std::string error;
  if (!server.Start(host, port, &error)) {
    std::cerr << "phonaria: " << error << "\n";
    return 1;
  }
  std::string address = server.StartAddress();
  lock.Publish(address);
  std::cout << address << std::endl;
  if (options.open_browser) OpenInBrowser(address);

  std::thread signal_thread([signals] {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) == 0) {
      UiLoop::Get().Post([] {
        if (MainFrame* f = MainFrame::Instance()) f->Close(false);
      });
    }
  });
  signal_thread.detach();

  loop.Post([] {
    if (View* v = View::Instance()) v->OnInitialUpdate();
  });
  loop.Run();

  // Exit sequence.
  EventHub::Get().Broadcast("exit", "{}");
  bool worker_left = IsTaskRunning();
  if (worker_left) {
    // The worker may still use its module: keep the modules, save the page index.
    settings.SetInt("Settings", "Page", view->current_page());
    (void)view.release();
  } else {
    view.reset();
    for (const PageEntry& page : pages)
      if (page.at_exit) page.at_exit();
  }
  DeleteTempFolder();
  DisconnectPhone();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the exit event go out
  server.Stop();
  if (worker_left) {
    std::cout.flush();
    std::_Exit(0);
  }
  frame.reset();
  return 0;
}

}  // namespace phonaria
