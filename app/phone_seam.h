// Where the shell meets the phone link: closing the link (settings form, disconnect button,
// exit) and asking whether it is open. The phone link installs these at start-up; until
// then the link counts as closed.
#pragma once

#include <functional>

namespace phonaria {

struct PhoneSeam {
  std::function<void()> disconnect;     // DisconnectPhone
  std::function<bool()> is_connected;   // IsPhoneConnected
};
PhoneSeam& PhoneLinkSeam();

inline void DisconnectPhoneIfOpen() {
  if (PhoneLinkSeam().disconnect) PhoneLinkSeam().disconnect();
}
inline bool IsPhoneLinkOpen() { return PhoneLinkSeam().is_connected ? PhoneLinkSeam().is_connected() : false; }

}  // namespace phonaria
