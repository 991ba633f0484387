// The program's one phone link: connect on first use, identify, switch to BFB mode.
#include <string>

#include "phone/serial_port.h"

#include "formats/ascii_case.h"
#include "phone/at_channel.h"
#include "phone/link_host.h"
#include "phone/phone_link.h"

namespace phonaria {
namespace {

constexpr int kFirstPingMs = 1000;
constexpr std::string_view kConnecting = "连接手机中...";
constexpr std::string_view kOpenFailed = "打开设备失败";
constexpr std::string_view kConnectFailed = "连接手机失败";
constexpr std::string_view kUnknownPhone = "未知手机类型";
constexpr std::string_view kPortBusy =
    "设备被占用无法打开，请关闭其它正在使用串口的应用程序再试。";
constexpr std::string_view kNoPhone =
    "无法连接手机，请确认手机是否已连接。\r如果确认已连接，建议使用“自动检测手机连接”功能对手机连接进行测试。";

}  // namespace

std::string NoPermissionText(const std::string& path) {
  const std::string group = DeviceGroupName(path);
  return "没有权限打开设备 " + path + "。请把当前用户加入设备所属的 " + group + " 组（命令：sudo usermod -aG " +
         group + " $USER），然后注销并重新登录再试。";
}

// The link is built on the first call and the same object is returned from then on, so its open
// state and flags are shared by every caller.
PhoneLink& GlobalPhoneLink() {
  static PhoneLink link;
  return link;
}

// Opens the port, checks that something answers, reads the maker and only then hands out the link.
// With `silent`, message boxes and work-status texts are left out, but the phone pane is still
// updated.
PhoneLink* ConnectPhone(bool silent) {
  PhoneLink& link = GlobalPhoneLink();
  // An open link is returned as it is, without another ping or identification.
  if (link.IsOpen()) return &link;
  LinkHost& host = GetLinkHost();
  const ConnectionSettings settings = host.Settings();
  if (!silent) host.SetStatusText(kConnecting);

  if (!link.Open(settings.port, settings.baud_rate, settings.dtr)) {
    if (!silent && link.last_error() == LinkError::kNoPermission) {
      const std::string text = NoPermissionText(settings.DevicePath(settings.port));
      host.MessageBox(text, MessageIcon::kInformation, MessageButtons::kOk);
      host.SetStatusText(text);
    } else if (!silent) {
      host.MessageBox(link.last_error() == LinkError::kPortInUse ? kPortBusy : kNoPhone,
                      MessageIcon::kInformation, MessageButtons::kOk);
      host.SetStatusText(kOpenFailed);
    }
    return nullptr;
  }

  // A phone still in BFB mode from an earlier abrupt close ignores plain "AT". The first
  // answer is awaited long enough for a phone (or an infrared link) slow to answer.
  bool answered = link.Command("AT\r", kAtOk, true, kFirstPingMs).has_value();
  if (!answered) {
    link.RecoverAtMode();
    answered = link.Ping(14);
  }
  if (!answered) {
    host.SetPhoneStatusText(std::nullopt);
    if (!silent) host.SetStatusText(kConnectFailed);
  } else {
    std::string phone;
    bool accepted = false;
    // If the maker cannot be read, `phone` stays empty and `accepted` false, so the attempt ends
    // as an unknown phone.
    if (const std::optional<std::string> maker = link.ReadManufacturer()) {
      phone = *maker;
      if (EqualsNoCase(*maker, "SIEMENS")) {
        // The model only completes the pane text; a phone whose model cannot be read is still
        // accepted.
        if (const std::optional<std::string> model = link.ReadModel()) {
          phone += ' ';
          phone += *model;
        }
        accepted = true;
      }
    }
    host.SetPhoneStatusText(phone);
    if (accepted) {
      // The setting can only turn the flag on; a setting of 0 leaves the link's value alone.
      if (!link.ExtensionDisabled && settings.disable_extension) link.ExtensionDisabled = 1;
      link.EnterBfbMode();  // a failed switch leaves the phone usable in AT mode
      // Assigned after the mode switch, so identification and the switch run with whatever value
      // the link held before.
      link.DisconnectOnError = settings.disconnect_on_error;
      return &link;
    }
    if (!silent) host.SetStatusText(kUnknownPhone);
  }
  // Both failures, no answer and an unaccepted maker, arrive here with the port open. It must be
  // closed, or the next ConnectPhone would take its early return and hand out a link that was
  // never accepted.
  DisconnectPhone();
  if (!silent) host.MessageBox(kNoPhone, MessageIcon::kInformation, MessageButtons::kOk);
  return nullptr;
}

void DisconnectPhone() {
  PhoneLink& link = GlobalPhoneLink();
  if (link.IsOpen()) link.Close(false);
}

// Tells only that the port is open, which is already so while ConnectPhone is still identifying
// the phone.
bool IsPhoneConnected() { return GlobalPhoneLink().IsOpen(); }

bool IsBfbMode() { return GlobalPhoneLink().IsBfbMode(); }

}  // namespace phonaria
