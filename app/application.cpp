#include "app/application.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/browser_launch.h"
#include "app/event_hub.h"
#include "app/http_server.h"
#include "app/main_frame.h"
#include "app/page_module.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/single_instance.h"
#include "app/ui.h"
#include "app/ui_loop.h"
#include "app/util/installed_files.h"
#include "app/util/files.h"
#include "app/view.h"
#include "phone/phone_link.h"

#include "sim/embedded.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {
constexpr const char* kUsage =
    "usage: phonaria [--config FILE] [--listen ADDR:PORT] [--no-browser] [--simulate [IMAGE]]\n"
    "       phonaria --print-url   (a new start address of the running copy)\n";
}  // namespace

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
    } else if (arg == "--print-url") {
      options.print_url = true;
    } else if (arg == "--simulate") {
      options.simulate = true;
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) options.simulate_image = args[++i];
    } else if (arg == "--test-hooks") {
      options.test_hooks = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else {
      std::cerr << "phonaria: unknown option " << arg << "\n"
                << kUsage;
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

// The pages that lead the browser to start addresses (browser_launch.h): each is removed
// once its address has been used, and whatever is left when the program ends.
class Launchers {
 public:
  explicit Launchers(std::optional<std::string> folder) : folder_(std::move(folder)) {}
  ~Launchers() {
    std::lock_guard lock(mutex_);
    for (const auto& [token, path] : pages_) ::unlink(path.c_str());
  }
  void Open(const std::string& start_address) {
    if (!folder_) return;
    std::optional<std::string> page = OpenInBrowser(*folder_, start_address);
    const std::size_t token = start_address.rfind("token=");
    if (!page || token == std::string::npos) return;
    std::lock_guard lock(mutex_);
    pages_[start_address.substr(token + 6)] = *page;
  }
  void Used(const std::string& token) {
    std::lock_guard lock(mutex_);
    if (auto found = pages_.find(token); found != pages_.end()) {
      ::unlink(found->second.c_str());
      pages_.erase(found);
    }
  }

 private:
  const std::optional<std::string> folder_;
  std::mutex mutex_;
  std::map<std::string, std::string> pages_;  // start token -> leading page
};

void DeleteTempFolder() {
  std::error_code ec;
  fs::remove_all(fs::path(SystemFolder()) / "temp~", ec);
}

}  // namespace

namespace {

// Signals are taken by one thread of our own (WaitForSignals) and turned into the exit
// sequence; the process may hold as many connections as the system allows this user.
sigset_t PrepareProcess() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGCHLD, SIG_IGN);
  // Every open connection is a descriptor: take all the system allows this user.
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  return signals;
}

void WaitForSignals(sigset_t signals) {
  std::thread([signals] {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) == 0) {
      UiLoop::Get().Post([] {
        if (MainFrame* f = MainFrame::Instance()) f->Close(false);
      });
    }
  }).detach();
}

// When another copy runs, this one only passes on its start address (or says why not): the
// exit code, else nullopt for a copy that goes on.
std::optional<int> LeaveToRunningCopy(const AppOptions& options, SingleInstance& instance,
                                      SingleInstance::Claim claim, const std::string& why) {
  if (claim == SingleInstance::Claim::kRunning) {
    const std::optional<std::string> address = instance.AskStartAddress(options.open_browser && !options.print_url);
    if (!address) {
      std::cerr << "phonaria: another copy runs but gives no address\n";
      return 1;
    }
    std::cout << *address << std::endl;
    return 0;
  }
  if (options.print_url) {
    std::cerr << "phonaria: no copy of the program is running\n";
    return 1;
  }
  if (claim == SingleInstance::Claim::kUnavailable)
    std::cerr << "phonaria: running without the single-copy rule (" << why << ")\n";
  return std::nullopt;
}

// The data folder, made when missing, and the pages' own start (which may load their local
// files from it).
void PrepareDataFolder(Settings& settings, const std::vector<PageEntry>& pages) {
  SetSystemFolder(ResolveSystemFolder(settings.GetString("Settings", "SystemFolder")));
  std::error_code ec;
  fs::create_directories(SystemFolder(), ec);
  for (const PageEntry& page : pages)
    if (page.at_start) page.at_start();
}

// The simulated phone of --simulate, standing in for COM1 this run; null when not asked or
// when it did not start (said on stderr).
std::unique_ptr<phonesim::Phone> StartSimulatedPhone(const AppOptions& options) {
  if (!options.simulate) return nullptr;
  phonesim::Options sim;
  sim.image_dir = options.simulate_image.empty() ? InstalledFilesDir() + "/sim/images/demo-s55" : options.simulate_image;
  std::string error;
  std::unique_ptr<phonesim::Phone> simulated = phonesim::Phone::Start(sim, &error);
  if (!simulated) {
    std::cerr << "phonaria: the simulated phone did not start: " << error << "\n";
    return nullptr;
  }
  Com1Override() = simulated->device_path();
  std::cerr << "phonaria: simulated phone on " << simulated->device_path() << " (COM1)\n";
  return simulated;
}

void ConnectShellToPhone(Settings& settings) {
  ConnectionSettingsInUse() = LoadConnectionSettings(settings);
  if (!Com1Override().empty()) ConnectionSettingsInUse().port = 1;  // this run only, not saved
  InstallPhoneLinkHost();
  // File helpers report unreadable files with the program's own message box.
  SetReadErrorNotice([](const std::string& text) { Ui::MessageBox(text, MessageIcon::kInformation, MessageButtons::kOk); });
}

// After the loop: the pages end, the phone is let go, the server stops. A worker that is still
// running keeps its module alive, so the process then ends without destroying them.
int ExitSequence(SingleInstance& instance, HttpServer& server, std::unique_ptr<View> view,
                 const std::vector<PageEntry>& pages) {
  instance.StopServing();
  EventHub::Get().Broadcast("exit", "{}");
  const bool worker_left = IsTaskRunning();
  if (worker_left) {
    // The worker may still use its module: keep the modules, save the page index.
    view->SaveCurrentPage();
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
  return 0;
}

}  // namespace

int RunApplication(const AppOptions& options, PageTable page_table) {
  std::string host;
  int port = 0;
  if (!SplitListen(options.listen, host, port)) {
    std::cerr << "phonaria: bad --listen address " << options.listen << "\n";
    return 2;
  }
  const sigset_t signals = PrepareProcess();
  Settings& settings = Settings::Global();
  settings.Open(options.config_file.empty() ? Settings::DefaultFile() : options.config_file);

  // One copy per user: a later start gets a fresh start address from the running one.
  std::string why;
  const std::optional<std::string> private_folder = PrivateRuntimeFolder(&why);
  SingleInstance instance;
  SingleInstance::Claim claim = SingleInstance::Claim::kUnavailable;
  if (private_folder) claim = instance.Acquire(*private_folder, &why);
  if (std::optional<int> left = LeaveToRunningCopy(options, instance, claim, why)) return *left;

  std::vector<PageEntry> pages(page_table.begin(), page_table.end());
  if (options.test_hooks) {
    pages.push_back(TestHooksPageEntry());
    if (const char* minute = std::getenv("PHONARIA_TEST_MINUTE_MS")) MainFrame::SetMinuteForTests(std::atoi(minute));
  }
  PrepareDataFolder(settings, pages);
  const std::unique_ptr<phonesim::Phone> simulated = StartSimulatedPhone(options);
  ConnectShellToPhone(settings);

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
  Launchers launchers(private_folder);
  server.OnStartAddressUsed([&launchers](const std::string& token) { launchers.Used(token); });
  const std::string address = server.IssueStartAddress();
  if (claim == SingleInstance::Claim::kFirst) {
    instance.ServeStartAddresses([&server, &launchers](bool open) {
      std::string fresh = server.IssueStartAddress();
      if (open) launchers.Open(fresh);
      return fresh;
    });
  }
  std::cout << address << std::endl;
  if (options.open_browser) launchers.Open(address);

  WaitForSignals(signals);
  loop.Post([] {
    if (View* v = View::Instance()) v->OnInitialUpdate();
  });
  loop.Run();

  const int code = ExitSequence(instance, server, std::move(view), pages);
  frame.reset();
  return code;
}

}  // namespace phonaria
