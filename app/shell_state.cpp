#include "app/shell_state.h"

namespace phonaria {

std::atomic<int> BusyFlag{0};
int SavedScrollTop = 0;
int FilePaneHidden = 0;

ConnectionState& Connection() {
  static ConnectionState settings;
  return settings;
}

}  // namespace phonaria

namespace phonaria {
std::string& Com1Override() {
  static std::string path;
  return path;
}
}  // namespace phonaria
