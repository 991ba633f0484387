/*
 * Turns the command line into options and runs the application with them; without usable options
 * it exits with 2.
 */
#include <string>
#include <vector>

#include "app/application.h"
#include "pages/page_table.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = phonaria::ParseOptions(args);
  if (!options) return 2;
  return phonaria::RunApplication(*options, phonaria::ProgramPages());
}
