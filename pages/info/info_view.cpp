/*
 * Turns the information page's data into HTML and the phone's raw battery and signal figures into
 * display values. BatteryReading and SignalReading run while the phone is being read and fill the
 * texts and levels kept in PhoneReadings; InfoPageHtml later draws the whole document from those
 * readings, the detection table, the clock or the connection settings, as the mode selects. The
 * row functions append to one shared string inside a table that InfoPageHtml opens and closes. The
 * links and form fields written here must match the commands and field names that InfoPage
 * handles.
 */
#include "pages/info/info_view.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/kit/page_html.h"
#include "app/kit/pictures.h"
#include "phone/serial_port.h"

namespace phonaria {

namespace {

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
  char buffer[256];
  // Output beyond 255 bytes is cut off, so callers pass numbers and short literals here and join
  // text of unknown length with + instead. The arguments must fit the pattern, as with printf.
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

// The clock script of the clock view: the PC's local time in the element "t", every second.
// The full year and a lookup by id, so that it runs in every current browser; the timers are
// given the function and the numbers are compared as they are, since the view's policy runs
// no script made from a string.
constexpr std::string_view kClockScriptBody =
    "\nfunction ontime()\n{\ntry\n{\ntm = new Date()\nvar year = "
    "tm.getFullYear()\nvar month = tm.getMonth()+1\nvar day = tm.getDate()\nvar hours = tm.getHours()\nvar "
    "minutes = tm.getMinutes()\nvar seconds = tm.getSeconds()\nif (month <10) {month=\"0\"+month}\nif "
    "(day <10) {day=\"0\"+day}\nif (hours <10) {hours=\"0\"+hours}\nif (minutes < 10) "
    "{minutes=\"0\"+minutes}\nif (seconds < 10) {seconds=\"0\"+seconds}\ntm = year + \"-\" + month + \"-\" + "
    "day + \" \" + hours + \":\" + minutes + \":\" + seconds\nvar t = document.getElementById(\"t\")\nif(t){t.innerHTML = tm}\nvar "
    "timer=setTimeout(ontime,1000)\n}\ncatch (exception)\n{\n}\n}\nvar timer=setTimeout(ontime,200)\n"
    "</script>\n";

constexpr std::string_view kTableOpen =
    "<table border=\"0\" width=\"100%\" cellspacing=\"1\" cellpadding=\"0\" CLASS=\"BodyText\">\n";

std::string UsedOfTotal(std::string_view address, int used, int total) {
  // Zero of zero means that no status was read, and the cell stays empty. An empty storage still
  // shows its size, such as "0/50".
  if (used == 0 && total == 0) return {};
  return "<a href=\"" + std::string(address) + "\">" + Format("%i/%i", used, total) + "</a>";
}

void ReadingsRows(std::string& html, const PhoneReadings& r) {
  auto row = [&](std::string_view label, const std::string& value) { html += InfoRowHtml(label, value); };
  // Everything the phone answered is outside text.
  row("生产厂商", HtmlEscape(r.manufacturer));
  row("手机型号", HtmlEscape(r.model));
  row("手机版本", HtmlEscape(r.revision));
  row("序列号(IMEI)", HtmlEscape(r.imei));
  row("IMSI", HtmlEscape(r.imsi));

  html += "<tr><td width=\"100\">电池</td><td>" + HtmlEscape(r.batteryText) + "&nbsp;&nbsp;";
  // BatteryReading gives -1 for a missing battery or an unknown status; then the text stands
  // without a gauge.
  if (r.batteryLevel != -1) html += BatteryGaugeHtml(r.batteryLevel);
  html += "</td></tr>\n";

  html += "<tr><td width=\"100\">信号</td><td>" + HtmlEscape(r.signalText);
  // The text is empty when no signal was read, and the picture is left out. A phone that reports
  // no signal has a text, so it does get the picture with zero bars.
  if (!r.signalText.empty()) html += "&nbsp;&nbsp;" + SignalImageHtml(r.signalBars);
  html += "</td></tr>\n";

  row("信息中心号码", HtmlEscape(r.serviceCenter));
  row("短消息(SIM卡)", UsedOfTotal("/sms/read=sim", r.smsSimUsed, r.smsSimTotal));
  row("短消息(手机)", UsedOfTotal("/sms/read=mobile", r.smsPhoneUsed, r.smsPhoneTotal));
  std::string contacts;
  // A count of 0 may also mean that the count could not be read, so the capacity is then shown
  // alone: 120 and 500 give "120/500", 0 and 500 give "500". With both 0 the cell is empty.
  if (r.contactCount != 0)
    contacts = "<a href=\"/vcard/read=vcard\">" + Format("%i/%i", r.contactCount, r.contactCapacity) + "</a>";
  else if (r.contactCapacity != 0)
    contacts = "<a href=\"/vcard/read=vcard\">" + Format("%i", r.contactCapacity) + "</a>";
  row("通讯录", contacts);
  row("电话簿(SIM卡)", UsedOfTotal("/vcard/read=phonebook", r.phonebookSimUsed, r.phonebookSimTotal));
  row("电话簿(手机)", UsedOfTotal("/vcard/read=phonebook", r.phonebookPhoneUsed, r.phonebookPhoneTotal));
  // ReadPhoneReadings stores 0 for a failed query too, so 0 leaves the cell empty rather than
  // claiming an empty calendar.
  row("日程容量",
      r.calendarCount != 0 ? "<a href=\"/vcalendar/read=mobile\">" + Format("%i", r.calendarCount) + "</a>"
                           : std::string());
}

// The name a port is posted and saved as: "红外线" or "COM1".."COM8".
std::string PortName(int port) { return port == 0 ? std::string("红外线") : Format("COM%i", port); }

// The name with the device behind it, escaped, as the user picks it: "COM5 (/dev/ttyUSB0)".
std::string PortLabelHtml(int port, const ConnectionSettings& c) {
  // The device path is escaped here, so callers insert the label as finished HTML. A port without
  // a path shows its name alone.
  const std::string device = c.DevicePath(port);
  return device.empty() ? PortName(port) : PortName(port) + " (" + HtmlEscape(device) + ")";
}

// Draws one row for each port the detection covers. The port in use is bold and a missing one
// grey, and a port can be both, because the tags are wrapped one after the other.
void DetectionRows(std::string& html, const DetectionTable& d, const ConnectionSettings& c) {
  const int current_port = c.port;
  for (int i = 0; i < kDetectPorts; ++i) {
    std::string label = PortLabelHtml(i, c);
    if (i == current_port) label = "<b>" + label + "</b>";
    const int status = d.PortStatus[i];
    if (status == kPortMissing) label = "<font color=\"#808080\">" + label + "</font>";
    std::string value;
    switch (status) {
      case kPortPhone:
        value = i == 0 ? std::string("连接到手机") : Format("连接到手机(波特率%i)", d.DetectedBaudRate[i]);
        // The link carries only the port number. InfoPage::SelectPort takes the speed from the
        // same detection table, so the port is stored together with the speed it answered at.
        if (i != current_port) value += Format("&nbsp;<a href=\"/info/port=%i\">设置为当前使用设备</a>", i);
        break;
      case kPortInUse:
        value = i == 0 ? "没有红外线设备" : "端口被占用";
        break;
      case kPortMissing:
        value = "<font color=\"#808080\">不可用</font>";
        break;
      case kPortNoPermission:
        // The group is looked up from the port's own device, so the advice names the group that
        // applies to it.
        value = "没有权限&nbsp;<font color=\"#808080\">（请把用户加入 " + HtmlEscape(DeviceGroupName(c.DevicePath(i))) +
                " 组）</font>";
        break;
      case kPortSilent:
        value = "没有回应";
        break;
      case kPortUnknownDevice:
        value = "未知设备";
        break;
      // Takes any status without a case above, so a new status needs its own case or it reads as
      // not tested.
      default:
        value = "未检测";
        break;
    }
    html += InfoRowHtml(label, value);
  }
}

void HelpTexts(std::string& html) {
  const std::string b = PictureTag(Picture::Bullet);
  html += "<b>功能：</b><br><br>";
  html += b + "读取手机基本信息。<br>";
  html += b + "自动检测和设置手机的连接设备(红外线/数据线)。<br><br>";
  html += "<b>手机无法连接的原因及排除方法：</b><br><br>";
  html += b + "端口号或者数据速率设置不正确<br>&nbsp;&nbsp;<font color=\"#808080\">使用自动检测进行尝试。</font><br>";
  // Advice for this system: a port is busy with another program, or the user may not open it
  // until they belong to the group that owns serial devices.
  html += b +
          "端口号被占用<br>&nbsp;&nbsp;<font "
          "color=\"#808080\">关闭可能正在使用串口的应用程序；若无权打开串口，将用户加入dialout组后重新登录再试。</font><br>";
  html += b + "手机没有回应并显示搜索网络<br>&nbsp;&nbsp;<font color=\"#808080\">关闭手机电源，再开机。</font><br><br>";
  html += "<b>红外线连接：</b><br><br>";
  html += b + "红外线适配器经IrCOMM虚拟串口(/dev/ircomm0)连接，在设置中选择“红外线”<br>";
}

void ClockRows(std::string& html, const SystemTime& clock) {
  std::string value;
  // No real date has month 0, so it marks a clock not read yet; InfoPage::ReadClock stores a
  // default value when the phone gives none.
  if (clock.month != 0) {
    // The width of two is only a minimum: a year held as 9 prints as "09", while the full year
    // stored after an Internet synchronisation prints as "2009".
    value = Format("%02i-%02i-%02i %02i:%02i:%02i", int{clock.year}, int{clock.month}, int{clock.day},
                   int{clock.hour}, int{clock.minute}, int{clock.second}) +
            "&nbsp";
  }
  // The refresh link is always offered: it is the only way to read the clock the first time.
  value += "<a href=\"/info/refresh=time\">刷新</a>";
  html += InfoRowHtml("手机时间", value);
  // Left empty for the script in kClockScriptBody, which finds the cell by the id "t" and fills it
  // every second.
  html += "<tr><td width=\"100\">系统时间</td><td id=\"t\"></td></tr>\n";
}

// Writes the fields of the form that InfoPage::ApplySettingsForm reads back, so the names portnum,
// baudrate, DTR, EXT and DOE have to agree in both places.
void SettingsRows(std::string& html, const ConnectionSettings& c) {
  auto selected = [](bool yes) { return yes ? " selected" : ""; };
  std::string ports = "<select size='1' name='portnum' class='bodytext'>";
  // The posted value is the plain port name, not the label with the device path: ApplySettingsForm
  // reads the number after "COM" and takes anything else as port 0.
  for (int i = 0; i <= 8; ++i)
    ports += "<option value='" + PortName(i) + "'" + selected(c.port == i) + ">" + PortLabelHtml(i, c) + "</option>";
  ports += "</select>";
  html += InfoRowHtml("连接设备", ports);

  std::string rates = "<select size='1' name='baudrate' class='bodytext'>";
  // The options have no value attribute, so the browser posts the visible number. A speed appears
  // selected only if it is in kBaudRates.
  for (int rate : kBaudRates) rates += Format("<option%s>%i</option>", selected(c.baud_rate == rate), rate);
  rates += "</select>";
  html += InfoRowHtml("连接速率", rates);

  auto checked = [](int yes) { return yes ? "checked" : ""; };
  // A browser posts nothing for an unticked box, so ApplySettingsForm takes a missing name as off
  // and a present one as on, whatever its value.
  html += InfoRowHtml("高级选项", Format("<input type='checkbox' name='DTR' value='ON' %s>&nbsp;DTR", checked(c.dtr)) +
                                      "&nbsp;<font color='#808080'>（数据线工作不稳定时可以尝试打开该选项）</font>");
  html += InfoRowHtml("", Format("<input type='checkbox' name='EXT' value='ON' %s>&nbsp;"
                                 "禁止使用45系列(6618/3618/6688等)扩展指令",
                                 checked(c.disable_extension)));
  html += InfoRowHtml("", Format("<input type='checkbox' name='DOE' value='ON' %s>&nbsp;传输异常时自动断开连接",
                                 checked(c.disconnect_on_error)));
  html += InfoRowHtml("<br>", std::nullopt);
  html += InfoRowHtml("<input type='submit' value='确认' name='portsetting' class='bodytext'>", std::nullopt);
}

}  // namespace

// Only status 0 and 1 come with a usable charge, which is capped at 100; other statuses set the
// level to -1, meaning no gauge. Status 1 with charge 120 gives "100% (未使用)" and level 100.
void BatteryReading(int status, int charge, std::string* text, int* level) {
  if (status == 0 || status == 1) {
    if (charge >= 100) charge = 100;
    *text = Format("%i%%", charge);
    if (status == 1) *text += " (未使用)";
    *level = charge;
  } else if (status == 2) {
    *text = "没有电池";
    *level = -1;
  } else {
    *text = "错误";
    *level = -1;
  }
}

// Turns the phone's signal figure into a dBm text and a number of bars. Each step is worth 2 dBm:
// 17 gives 113 - 34, so "-79 dBm", and 17 / 8 + 1 = 3 bars. The range 0 to 31 yields 1 to 4 bars;
// a figure outside it, such as 99 for no signal, yields 0.
void SignalReading(int rssi, std::string* text, int* bars) {
  if (rssi == 0) *text = "小于 -113 dBm";
  else if (rssi == 1) *text = "-111 dBm";
  else if (rssi == 31) *text = "大于 -51 dBm";
  else if (rssi >= 99) *text = "无";
  else *text = Format("-%i dBm", 113 - 2 * rssi);
  *bars = rssi >= 0 && rssi <= 31 ? rssi / 8 + 1 : 0;
}

std::string BatteryGaugeHtml(int level) {
  // Scales the level to 0 to 6 by integer division: 100 gives 679 / 100 = 6, 50 gives 329 / 100 =
  // 3 and 10 gives 49 / 100 = 0. Levels below 3 would come out at or under zero, hence the floor.
  int l = (level - 3) * 7 / 100;
  if (l < 0) l = 0;
  std::string html = PictureTag(l == 6 ? Picture::BatteryLeftFull : Picture::BatteryLeftEmpty);
  // Drawn from left to right, with the charge filling from the right. For l = 3, segments 5 and 4
  // are empty, 3 is the edge, and 2 and 1 are full.
  for (int i = 5; i >= 1; --i)
    html += PictureTag(l == i  ? Picture::BatterySegmentEdge
                       : l > i ? Picture::BatterySegmentFull
                               : Picture::BatterySegmentEmpty);
  html += PictureTag(l == 0 ? Picture::BatteryRightEmpty : Picture::BatteryRightFull);
  return html;
}

std::string SignalImageHtml(int bars) {
  constexpr Picture kBars[] = {Picture::Signal0, Picture::Signal1, Picture::Signal2, Picture::Signal3, Picture::Signal4};
  // The clamp keeps the index inside the five pictures whatever count is passed.
  return PictureTag(kBars[std::clamp(bars, 0, 4)]);
}

std::string InfoPageHtml(int mode, const PhoneReadings& readings, const DetectionTable& detection,
                         const SystemTime& phone_clock, const ConnectionSettings& connection) {
  std::string html = PagePieceHtml(PageBegin);
  // The script goes in ahead of the column and only in the clock view, the one view with a cell
  // for it to fill. ScriptTag opens the element and kClockScriptBody brings the closing tag.
  if (mode == kInfoClock) {
    html += ScriptTag("language=javaScript");
    html += kClockScriptBody;
  }
  html += PagePieceHtml(PageColumn);
  html += TitleBarHtml("手机信息");
  html += LinkItemHtml("手机信息", "/info/read", false);
  html += LinkItemHtml("时间同步", "/info/time", false);
  html += LinkItemHtml(std::nullopt, std::nullopt, false);
  html += LinkItemHtml("自动检测", "/info/detect", false);
  html += LinkItemHtml("手动设置", "/info/settings", false);
  html += LinkItemHtml(std::nullopt, std::nullopt, false);
  html += LinkItemHtml("操作说明", "/info/help", false);
  html += EndLinkBarHtml();

  html += kTableOpen;
  // Each view adds only its own content, as the table is opened before and closed after the
  // switch. A mode without a case shows the readings.
  switch (mode) {
    case kInfoDetection: DetectionRows(html, detection, connection); break;
    case kInfoHelp: HelpTexts(html); break;
    case kInfoClock: ClockRows(html, phone_clock); break;
    case kInfoSettings:
      html += "<form method='post' action='/info/setport'>";
      SettingsRows(html, connection);
      html += "</form>";
      break;
    default: ReadingsRows(html, readings); break;
  }
  html += "</table>\n";
  if (mode == kInfoDetection)
    html += "<br><font color=\"#808080\">注：自动检测功能只需要使用一次，检测成功后会自动记下检测结果。</font>";
  // These two links sit below the table and run the page's sync commands; the redraw that follows
  // a synchronisation comes back to this view, since the mode is left as it was.
  if (mode == kInfoClock) {
    html += "<br><a href=\"/info/sync=local\">与系统时间同步</a><br>";
    html += "<a href=\"/info/sync=internet\">与Internet时间服务器同步</a>";
  }
  html += PagePieceHtml(PageEnd);
  return html;
}

}  // namespace phonaria
