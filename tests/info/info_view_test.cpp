// The information page's document: readings turned into texts and pictures, and the
// five views as the browser receives them.
#include "pages/info/info_view.h"

#include "app/kit/page_script.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace phonaria {
namespace {

// The tests compare markup character for character, so the quotes, the folder and the border
// attribute here are part of what they hold the page to.
std::string Image(std::string_view name) { return "<img src='/res/info/" + std::string(name) + ".png' border=0>"; }

// The battery gauge's pieces left to right, one letter each: the left end full or empty
// (L, l), a segment full, empty or where the charge ends (F, e, E), the right end (R, r).
std::string Gauge(std::string_view pieces) {
  std::string html;
  for (char piece : pieces) {
    switch (piece) {
      case 'L': html += Image("battery-left-full"); break;
      case 'l': html += Image("battery-left-empty"); break;
      case 'F': html += Image("battery-segment-full"); break;
      case 'e': html += Image("battery-segment-empty"); break;
      case 'E': html += Image("battery-segment-edge"); break;
      case 'R': html += Image("battery-right-full"); break;
      case 'r': html += Image("battery-right-empty"); break;
      // A letter outside the seven fails the running test by name and the loop goes on, so a slip
      // in an expected string is reported beside the mismatch it causes.
      default: ADD_FAILURE() << piece;
    }
  }
  return html;
}

// Status 0 gives the plain percentage and 1 adds the remark; in both the charge is capped, so 120
// reads as 100% with level 100. With 2, 3 or -1 the charge is ignored: 50 goes in and the level
// comes out as -1.
TEST(InfoReadings, Battery) {
  struct Case {
    int status, charge;
    const char* text;
    int level;
  } cases[] = {
      {0, 85, "85%", 85},
      {1, 120, "100% (未使用)", 100},
      {0, 100, "100%", 100},
      {0, 17, "17%", 17},
      {1, 0, "0% (未使用)", 0},
      {2, 50, "没有电池", -1},
      {3, 50, "错误", -1},
      {-1, 50, "错误", -1},
  };
  for (const Case& c : cases) {
    // Neither start value is expected by a case, so a reading that left one of its outputs
    // unwritten would fail here.
    std::string text = "stale";
    int level = 42;
    BatteryReading(c.status, c.charge, &text, &level);
    EXPECT_EQ(text, c.text) << c.status << "," << c.charge;
    EXPECT_EQ(level, c.level) << c.status << "," << c.charge;
  }
}

// Between the ends the text follows -113 + 2 * rssi, so 7 gives -99 dBm and 24 gives -65 dBm. The
// ends 0 and 31 read as "less than" and "more than", and 99 and 150 as no signal with 0 bars. The
// neighbours 7 and 8 hold the step from one bar to two.
TEST(InfoReadings, Signal) {
  struct Case {
    int rssi;
    const char* text;
    int bars;
  } cases[] = {
      {0, "小于 -113 dBm", 1}, {1, "-111 dBm", 1},      {2, "-109 dBm", 1},   {7, "-99 dBm", 1},
      {8, "-97 dBm", 2},      {24, "-65 dBm", 4},       {30, "-53 dBm", 4},   {31, "大于 -51 dBm", 4},
      {99, "无", 0},          {150, "无", 0},
  };
  for (const Case& c : cases) {
    std::string text;
    int bars = -7;
    SignalReading(c.rssi, &text, &bars);
    EXPECT_EQ(text, c.text) << c.rssi;
    EXPECT_EQ(bars, c.bars) << c.rssi;
  }
}

// The charge fills the gauge from the right: at 50 two segments are empty, the third is the edge
// and the last two are full. The pairs 89/88 and 18/17 sit on either side of a change: at 88 the
// left end empties and the edge enters the first segment, and at 17 the last edge and the right
// end go empty.
TEST(InfoReadings, BatteryGauge) {
  struct Case {
    int level;
    const char* pieces;
  } cases[] = {
      {100, "LFFFFFR"}, {97, "LFFFFFR"}, {89, "LFFFFFR"}, {88, "lEFFFFR"}, {80, "lEFFFFR"},
      {18, "leeeeER"},  {17, "leeeeer"}, {50, "leeEFFR"}, {0, "leeeeer"},
  };
  for (const Case& c : cases) EXPECT_EQ(BatteryGaugeHtml(c.level), Gauge(c.pieces)) << c.level;
  // Bars out of 0..4 show the nearest end.
  for (const auto& [bars, name] : {std::pair{-1, "signal-0"}, {0, "signal-0"}, {3, "signal-3"}, {4, "signal-4"}, {9, "signal-4"}})
    EXPECT_EQ(SignalImageHtml(bars), Image(name)) << bars;
}

// The rows of the information view, each as the browser receives it.
std::string Row(const std::string& label, const std::string& value) {
  // A match covers label and value together, so a check with an empty value proves that the row is
  // there and that its cell holds nothing.
  return "<tr><td width=\"100\">" + label + "</td><td>" + value + "</td></tr>\n";
}

// The defaults let a test pass only what its view shows. A default ConnectionSettings is also a
// real choice: SettingsForm expects it to select COM1 at 115200.
std::string Render(int mode, const PhoneReadings& r, const DetectionTable& d = {}, const SystemTime& clock = {},
                   const ConnectionSettings& c = {}) {
  return InfoPageHtml(mode, r, d, clock, c);
}

bool Has(const std::string& html, const std::string& piece) { return html.find(piece) != std::string::npos; }

// Model, revision, IMSI and service centre carry markup or quotes, so each of them is checked to
// arrive escaped. The row for messages in the phone is left unset on purpose and must stay empty
// beside the filled one for the SIM card.
TEST(InfoPageDocument, ReadingsView) {
  PhoneReadings r;
  r.manufacturer = "SIEMENS";
  r.model = "S55<script>alert(1)</script>";
  r.revision = "21 & \"x\"";
  r.imei = "350123456789012";
  r.imsi = "<b>460</b>";
  BatteryReading(1, 120, &r.batteryText, &r.batteryLevel);
  SignalReading(7, &r.signalText, &r.signalBars);
  r.serviceCenter = "+86<i>138</i>";
  r.smsSimUsed = 3;
  r.smsSimTotal = 30;
  // A contact count of 0 with a known capacity shows the capacity alone, 250, whereas the
  // phonebook's 0 below is shown as 0/500.
  r.contactCount = 0;
  r.contactCapacity = 250;
  r.phonebookPhoneUsed = 0;
  r.phonebookPhoneTotal = 500;
  r.calendarCount = 12;
  const std::string html = Render(kInfoReadings, r);

  EXPECT_TRUE(Has(html, Row("生产厂商", "SIEMENS")));
  EXPECT_TRUE(Has(html, Row("手机型号", "S55&lt;script&gt;alert(1)&lt;/script&gt;")));
  // The row above proves that an escaped copy is there; this proves that no raw copy stands
  // anywhere else in the page.
  EXPECT_FALSE(Has(html, "<script>alert"));
  EXPECT_TRUE(Has(html, Row("手机版本", "21 &amp; &quot;x&quot;")));
  EXPECT_TRUE(Has(html, Row("IMSI", "&lt;b&gt;460&lt;/b&gt;")));
  EXPECT_TRUE(Has(html, Row("电池", "100% (未使用)&nbsp;&nbsp;" + Gauge("LFFFFFR"))));
  EXPECT_TRUE(Has(html, Row("信号", "-99 dBm&nbsp;&nbsp;" + Image("signal-1"))));
  EXPECT_TRUE(Has(html, Row("信息中心号码", "+86&lt;i&gt;138&lt;/i&gt;")));
  EXPECT_TRUE(Has(html, Row("短消息(SIM卡)", "<a href=\"/sms/read=sim\">3/30</a>")));
  EXPECT_TRUE(Has(html, Row("短消息(手机)", "")));
  EXPECT_TRUE(Has(html, Row("通讯录", "<a href=\"/vcard/read=vcard\">250</a>")));
  EXPECT_TRUE(Has(html, Row("电话簿(SIM卡)", "")));
  EXPECT_TRUE(Has(html, Row("电话簿(手机)", "<a href=\"/vcard/read=phonebook\">0/500</a>")));
  EXPECT_TRUE(Has(html, Row("日程容量", "<a href=\"/vcalendar/read=mobile\">12</a>")));
  // Rows in their order.
  EXPECT_LT(html.find("生产厂商"), html.find("手机型号"));
  // The angle brackets tie the search to a complete label cell, so the same characters inside a
  // longer text cannot satisfy it.
  EXPECT_LT(html.find(">电池<"), html.find(">信号<"));
  EXPECT_LT(html.find("信息中心号码"), html.find("短消息(SIM卡)"));
  EXPECT_LT(html.find("电话簿(手机)"), html.find("日程容量"));
  EXPECT_FALSE(Has(html, "function ontime()"));
}

// A value that was not read leaves its cell empty, without a zero or a link. The battery row still
// keeps its two blanks, while the signal row has none.
TEST(InfoPageDocument, ReadingsWithoutValues) {
  PhoneReadings r;  // nothing read yet
  const std::string html = Render(kInfoReadings, r);
  EXPECT_TRUE(Has(html, Row("电池", "&nbsp;&nbsp;")));
  EXPECT_TRUE(Has(html, Row("信号", "")));
  EXPECT_TRUE(Has(html, Row("通讯录", "")));
  EXPECT_TRUE(Has(html, Row("日程容量", "")));
  // Neither the gauge nor a signal picture may be drawn for values that were not read.
  EXPECT_FALSE(Has(html, "/res/info/"));

  // With a count above 0 the cell shows both numbers, 4/250, unlike the count of 0 in
  // ReadingsView.
  r.contactCount = 4;
  r.contactCapacity = 250;
  // An rssi of 99 is a reading with 0 bars, so the picture for no bars appears; before any reading
  // there is no picture at all.
  SignalReading(99, &r.signalText, &r.signalBars);
  // Status 2 sets the level to -1, which leaves the text without a gauge.
  BatteryReading(2, 0, &r.batteryText, &r.batteryLevel);
  const std::string read = Render(kInfoReadings, r);
  EXPECT_TRUE(Has(read, Row("通讯录", "<a href=\"/vcard/read=vcard\">4/250</a>")));
  EXPECT_TRUE(Has(read, Row("信号", "无&nbsp;&nbsp;" + Image("signal-0"))));
  EXPECT_TRUE(Has(read, Row("电池", "没有电池&nbsp;&nbsp;")));
}

// The mode numbers do not follow the order of the links: mode 1 must end with the note on
// detection and mode 3 with the two links that synchronise the time. The other three modes add
// nothing after the table, and ends_with makes sure that nothing follows the closing tags.
TEST(InfoPageDocument, LinkBarInEveryView) {
  for (int mode : {0, 1, 2, 3, 4}) {
    const std::string html = Render(mode, {});
    EXPECT_TRUE(Has(html,
                    "<a href=\"/info/read\">手机信息</a>\n<a href=\"/info/time\">时间同步</a>\n|&nbsp;"
                    "<a href=\"/info/detect\">自动检测</a>\n<a href=\"/info/settings\">手动设置</a>\n|&nbsp;"
                    "<a href=\"/info/help\">操作说明</a>\n</td></tr></table><hr>\n"))
        << mode;
    EXPECT_TRUE(html.ends_with("</table>\n" + std::string(mode == 1   ? "<br><font color=\"#808080\">注：自动检测功能只需要使用一次，检测成功后会自动记下检测结果。</font>"
                                                          : mode == 3 ? "<br><a href=\"/info/sync=local\">与系统时间同步</a><br><a href=\"/info/sync=internet\">与Internet时间服务器同步</a>"
                                                                      : "") +
                               "</td></tr></table></body></html>"))
        << mode;
  }
}

// One table walks through the states a port can show, and the same page is then rendered twice
// more with only the infrared port changed.
TEST(InfoPageDocument, DetectionView) {
  DetectionTable d;
  // Index 0 is the infrared port and 1 to 8 are COM1 to COM8. The 7 for COM7 is a state without a
  // text of its own and reads as not detected, as the 0 for COM6 does.
  d.PortStatus = {-2, 1, -1, 1, -3, -4, 0, 7, -5};
  d.DetectedBaudRate = {0, 115200, 0, 57600, 0, 0, 0, 0, 0};
  ConnectionSettings c;
  // The port in use is shown in bold and without the link to choose it: COM1 and COM3 are both
  // connected, but only COM1 offers the link.
  c.port = 3;
  // The device list starts with COM1 at index 0, so index 5 is COM6. Its path holds markup to
  // check the escaping; the other ports show their default devices.
  c.com_devices[5] = "/dev/serial/by-id/usb-<b>&x";
  const std::string html = Render(kInfoDetection, {}, d, {}, c);
  const std::string grey = "<font color=\"#808080\">不可用</font>";
  // Each name shows the device behind it (escaped), so a user with a USB cable knows which to pick.
  EXPECT_TRUE(Has(html, Row("<font color=\"#808080\">红外线 (/dev/ircomm0)</font>", grey)));
  EXPECT_TRUE(Has(html, Row("COM1 (/dev/ttyS0)",
                            "连接到手机(波特率115200)&nbsp;<a href=\"/info/port=1\">设置为当前使用设备</a>")));
  EXPECT_TRUE(Has(html, Row("COM2 (/dev/ttyS1)", "端口被占用")));
  EXPECT_TRUE(Has(html, Row("<b>COM3 (/dev/ttyS2)</b>", "连接到手机(波特率57600)")));
  EXPECT_TRUE(Has(html, Row("COM4 (/dev/ttyS3)", "没有回应")));
  EXPECT_TRUE(Has(html, Row("COM5 (/dev/ttyUSB0)", "未知设备")));
  EXPECT_TRUE(Has(html, Row("COM6 (/dev/serial/by-id/usb-&lt;b&gt;&amp;x)", "未检测")));
  EXPECT_TRUE(Has(html, Row("COM7 (/dev/ttyACM0)", "未检测")));
  // A device that exists but may not be opened: the group to join (a missing device: the usual one).
  EXPECT_TRUE(Has(html, Row("COM8 (/dev/ttyACM1)",
                            "没有权限&nbsp;<font color=\"#808080\">（请把用户加入 dialout 组）</font>")));

  d.PortStatus[0] = 1;
  EXPECT_TRUE(Has(Render(kInfoDetection, {}, d, {}, c),
                  Row("红外线 (/dev/ircomm0)", "连接到手机&nbsp;<a href=\"/info/port=0\">设置为当前使用设备</a>")));
  // The same -1 reads differently by port: on COM2 it means that the port is occupied, on the
  // infrared port that there is no such device.
  d.PortStatus[0] = -1;
  // Port 0 is a valid choice, so the infrared row turns bold like any other port in use.
  c.port = 0;
  EXPECT_TRUE(Has(Render(kInfoDetection, {}, d, {}, c), Row("<b>红外线 (/dev/ircomm0)</b>", "没有红外线设备")));
}

// A clock with nothing in it shows the refresh link alone; a filled one puts date and time before
// the link.
TEST(InfoPageDocument, ClockView) {
  const std::string empty = Render(kInfoClock, {});
  // The clock's script carries this run's nonce and runs nothing made from text.
  EXPECT_TRUE(Has(empty, ScriptTag("language=javaScript") + "\nfunction ontime()\n{\ntry\n{\ntm = new Date()\n"));
  EXPECT_TRUE(Has(empty, "var timer=setTimeout(ontime,200)\n</script>\n"));
  EXPECT_FALSE(Has(empty, "eval("));
  EXPECT_TRUE(Has(empty, Row("手机时间", "<a href=\"/info/refresh=time\">刷新</a>")));
  // This row is spelled out instead of using Row() because its value cell has an id; the server
  // sends the cell empty.
  EXPECT_TRUE(Has(empty, "<tr><td width=\"100\">系统时间</td><td id=\"t\"></td></tr>\n"));

  SystemTime clock;
  // Month, minute and second have one digit so that the padding to two shows: 9, 5 and 4 become
  // 09, 05 and 04.
  clock.year = 2009;
  clock.month = 9;
  clock.day = 28;
  clock.hour = 18;
  clock.minute = 5;
  clock.second = 4;
  EXPECT_TRUE(Has(Render(kInfoClock, {}, {}, clock),
                  Row("手机时间", "2009-09-28 18:05:04&nbsp<a href=\"/info/refresh=time\">刷新</a>")));
}

// Each case sets a port, a speed and three flags, and names the one option of each list that must
// be selected. The last case sets only the middle flag, which must tick EXT and leave DTR and DOE
// alone.
TEST(InfoPageDocument, SettingsForm) {
  struct Case {
    ConnectionSettings choice;
    const char* port_option;
    const char* rate_option;
    const char* checks[3];
  } cases[] = {
      {{0, 19200, 0, 0, 0}, "<option value='红外线' selected>红外线 (/dev/ircomm0)</option>",
       "<option selected>19200</option>", {"", "", ""}},
      {{3, 57600, 1, 1, 1}, "<option value='COM3' selected>COM3 (/dev/ttyS2)</option>", "<option selected>57600</option>",
       {"checked", "checked", "checked"}},
      {{8, 115200, 0, 1, 0}, "<option value='COM8' selected>COM8 (/dev/ttyACM1)</option>", "<option selected>115200</option>",
       {"", "checked", ""}},
  };
  for (const Case& c : cases) {
    const std::string html = Render(kInfoSettings, {}, {}, {}, c.choice);
    EXPECT_TRUE(Has(html, "<form method='post' action='/info/setport'><tr><td width=\"100\">连接设备</td>"));
    EXPECT_TRUE(Has(html, c.port_option)) << c.port_option;
    EXPECT_TRUE(Has(html, c.rate_option)) << c.rate_option;
    // The first "selected" in the whole page must be the one found from the port option onwards,
    // so no earlier option is selected too.
    EXPECT_EQ(html.find(" selected>"), html.find(" selected>", html.find(c.port_option)));
    // The next "selected" after the port option must lie in the expected speed option. The 7 is
    // the length of "<option", the distance from the start of that option to its " selected>".
    EXPECT_EQ(html.find(" selected>", html.find(c.port_option) + std::string_view(c.port_option).size()),
              html.find(c.rate_option) + 7);
    EXPECT_TRUE(Has(html, "<select size='1' name='baudrate' class='bodytext'><option"));
    EXPECT_TRUE(Has(html, "<option selected>19200</option>") || Has(html, "<option>19200</option><option"));
    // The check word is placed before the closing bracket, so an unticked box still has the blank
    // there.
    EXPECT_TRUE(Has(html, std::string("<input type='checkbox' name='DTR' value='ON' ") + c.checks[0] +
                              ">&nbsp;DTR&nbsp;<font color='#808080'>（数据线工作不稳定时可以尝试打开该选项）</font>"));
    EXPECT_TRUE(Has(html, Row("", std::string("<input type='checkbox' name='EXT' value='ON' ") + c.checks[1] +
                                      ">&nbsp;禁止使用45系列(6618/3618/6688等)扩展指令")));
    EXPECT_TRUE(Has(html, Row("", std::string("<input type='checkbox' name='DOE' value='ON' ") + c.checks[2] +
                                      ">&nbsp;传输异常时自动断开连接")));
    EXPECT_TRUE(Has(html, Row("<input type='submit' value='确认' name='portsetting' class='bodytext'>", "") +
                              "</form></table>\n"));
  }
  // The speed list in its order.
  const std::string html = Render(kInfoSettings, {});
  // Default settings mark 115200 here and COM1 in the port list below.
  EXPECT_TRUE(Has(html, "<option>19200</option><option>38400</option><option>57600</option>"
                        "<option selected>115200</option></select>"));
  // The values posted stay the names; the labels show the devices behind them.
  EXPECT_TRUE(Has(html, "<option value='红外线'>红外线 (/dev/ircomm0)</option><option value='COM1' selected>COM1 "
                        "(/dev/ttyS0)</option><option value='COM2'>COM2 (/dev/ttyS1)</option>"));
}

TEST(InfoPageDocument, HelpView) {
  const std::string html = Render(kInfoHelp, {});
  // The bullet comes from another folder than the gauge and signal pictures, so Image() cannot
  // build it.
  const std::string b = "<img src='/res/bitmap/bullet.png' border=0>";
  EXPECT_TRUE(Has(html, "<b>功能：</b><br><br>" + b + "读取手机基本信息。<br>" + b +
                            "自动检测和设置手机的连接设备(红外线/数据线)。<br><br>"));
  // The advice is this system's: no Windows to log in to again.
  EXPECT_TRUE(Has(html, b + "红外线适配器经IrCOMM虚拟串口(/dev/ircomm0)连接，在设置中选择“红外线”<br></table>\n"));
  EXPECT_TRUE(Has(html, "将用户加入dialout组后重新登录再试。"));
  EXPECT_FALSE(Has(html, "Windows"));
}

}  // namespace
}  // namespace phonaria
