// The phone link's host: status texts, message boxes and connection settings come from
// the shell.

#include "phone/link_host.h"

#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/ui.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// Passes the phone link's calls on to the shell and keeps no state of its own.
class ShellLinkHost : public LinkHost {
 public:
  // Qualified because the bare name would find this member and call itself.
  void SetStatusText(std::string_view text) override { phonaria::SetStatusText(text); }
  void SetPhoneStatusText(std::optional<std::string_view> text) override {
    phonaria::SetPhoneStatusText(text.value_or(std::string_view()));
  }
  MessageAnswer MessageBox(std::string_view text, MessageIcon icon, MessageButtons buttons) override {
    return Ui::MessageBox(text, icon, buttons);
  }
  ConnectionSettings Settings() override {
    ConnectionSettings s = ConnectionSettingsInUse();
    // Changes only the copy: an override replaces the first device, and the settings in use stay
    // as they are.
    if (!Com1Override().empty()) s.com_devices[0] = Com1Override();
    return s;
  }
};

}  // namespace

void InstallPhoneLinkHost() {
  // Static because the link receives a bare pointer, which must outlive this call.
  static ShellLinkHost host;
  SetLinkHost(&host);
}

}  // namespace phonaria
