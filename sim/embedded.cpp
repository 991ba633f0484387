#include "sim/embedded.h"

namespace phonesim {

class Server {};

Phone::Phone() = default;
Phone::~Phone() = default;

std::unique_ptr<Phone> Phone::Start(const Options&, std::string* error) {
  if (error) *error = "the simulator is not built yet";
  return nullptr;
}

const std::string& Phone::device_path() const { return device_path_; }
bool Phone::AddFault(const std::string&) { return false; }
void Phone::ClearFaults() {}

}  // namespace phonesim
