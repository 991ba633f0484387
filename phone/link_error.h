// Why a phone link could not be opened: the reason the connection messages and
// the port detection tell the user.
#pragma once

namespace phonaria {

enum class LinkError {
  kNone,
  kPortInUse,     // another program holds the device
  kNoPermission,  // the device exists but this user may not open it (not in its group)
  kNoDevice,      // no such device, or nothing answers on the infrared device
  kDeviceFailed,  // any other failure of the device
};

}  // namespace phonaria
