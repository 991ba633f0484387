/*
 * Starts a Server and wraps it in a Phone, whose calls then go straight to that server. A Phone is
 * handed out only once the server has started, so those calls need no null check.
 */
#include "sim/embedded.h"

#include "sim/server.h"

namespace phonesim {

Phone::Phone() = default;
// Defined here, where Server is complete, because unique_ptr must be able to delete it.
Phone::~Phone() = default;

std::unique_ptr<Phone> Phone::Start(const Options& options, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  auto server = std::make_unique<Server>(options);
  if (!server->Start(error)) return nullptr;
  // make_unique cannot reach the private constructor.
  std::unique_ptr<Phone> phone(new Phone());
  phone->device_path_ = server->device_path();
  phone->server_ = std::move(server);
  return phone;
}

const std::string& Phone::device_path() const { return device_path_; }
bool Phone::AddFault(const std::string& fault_text) { return server_->faults().Add(fault_text); }
void Phone::ClearFaults() { server_->faults().Clear(); }
void Phone::Break() { server_->Break(); }
bool Phone::Settle() { return server_->Settle(); }

}  // namespace phonesim
