// The phone link's own thread-local "last error", standing in for the system
// error codes the callers test (port in use, empty phonebook slot, ...).
#pragma once

namespace phonaria {

enum class LinkError : int {
  kNone = 0,
  kAccessDenied = 5,     // the port is held by another program
  kDevNotExist = 55,     // no such device / nothing answers on the infrared device
  kGeneral = 31,         // any other failure of the device
  kEmpty = 4306,         // phonebook slot without an entry
};

LinkError GetLastLinkError();
void SetLastLinkError(LinkError error);

}  // namespace phonaria
