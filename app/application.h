// The program: options, start-up and exit sequences, single instance.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/page_table.h"

namespace phonaria {

struct AppOptions {
  std::string config_file;          // --config FILE
  std::string listen = "127.0.0.1:0";  // --listen ADDR:PORT (0 = any free port... see main)
  bool listen_given = false;
  bool open_browser = true;         // --no-browser
  bool print_url = false;           // --print-url: a start address of the running copy
  bool simulate = false;            // --simulate [IMAGE]
  std::string simulate_image;
  bool test_hooks = false;          // --test-hooks (also PHONARIA_TEST_HOOKS=1)
};

// Parses the command line; nullopt (with a message on stderr) for bad options.
std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args);

// Runs the whole program on the pages of `pages`; returns the exit status.
int RunApplication(const AppOptions& options, PageTable pages);

// Makes the shell the phone link's host: its status panes, message boxes and connection
// settings (link_host_impl.cpp).
void InstallPhoneLinkHost();

// The test-only page (key "test"), added to the table with --test-hooks.
PageEntry TestHooksPageEntry();

}  // namespace phonaria
