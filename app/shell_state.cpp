/*
 * Defines the shared flags and builds the settings and the override string on their first call.
 */
#include "app/shell_state.h"

namespace phonaria {

std::atomic<int> BusyFlag{0};
int SavedScrollTop = 0;
int FilePaneHidden = 0;

ConnectionSettings& ConnectionSettingsInUse() {
  static ConnectionSettings settings;
  return settings;
}

std::string& Com1Override() {
  static std::string path;
  return path;
}

}  // namespace phonaria
