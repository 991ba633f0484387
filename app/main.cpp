#include <string>
#include <vector>

#include "app/application.h"
#include "app/page_registry.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = phonaria::ParseOptions(args);
  if (!options) return 2;
  phonaria::RegisterPages();
  return phonaria::RunApplication(*options);
}
