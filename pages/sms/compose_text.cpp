/*
 * Works out message counts, line breaks, the settings form of a text and the insert-object rows
 * from plain values, with no dialog or phone involved. The compose dialog first brings its text to
 * CR LF and then counts it, so a line break has one length wherever the count is taken. The escape
 * pair carries the remembered text to and from the settings, and the row builder turns fixed
 * tables into insertable codes.
 */
#include "pages/sms/compose_text.h"

#include <algorithm>
#include <array>

#include "formats/sms_pdu.h"
#include "formats/text_encoding.h"

namespace phonaria {

// One character outside the seven-bit set moves the whole text to UTF-16 counting and the limit of
// 70. Parts are rounded up: 71 units give (71 + 69) / 70 = 2, and an empty text gives 0, raised to
// 1.
MessageCount CountMessage(std::string_view text) {
  MessageCount count;
  count.seven_bit = IsSevenBitText(text);
  if (count.seven_bit) {
    count.length = static_cast<int>(TextToGsm(text).size());
    count.limit = 160;
  } else {
    count.length = static_cast<int>(Utf8ToUtf16(text).size());
    count.limit = 70;
  }
  count.parts = std::max(1, (count.length + count.limit - 1) / count.limit);
  return count;
}

std::string CounterText(const MessageCount& count) {
  return std::to_string(count.length) + "/" + std::to_string(count.limit) + " (" +
         (count.seven_bit ? "英文" : "中文") + ") " + std::to_string(count.parts) + " 条";
}

// A CR swallows the LF after it, so text that already has CR LF comes out unchanged and may be
// passed through again without growing.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The backslash itself is doubled; otherwise a typed backslash followed by "n" would come back as
// a line break.
std::string EscapeSettingText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string UnescapeSettingText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has no partner to read, so it is kept as an ordinary character.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'r') out += '\r';
    else if (next == 'n') out += '\n';
    else if (next == '\\') out += '\\';
    else (out += '\\') += next;  // not one of ours: kept as written
  }
  return out;
}

namespace {

// The part before "(" goes into the inserted code, so its spelling is data and not just a label.
constexpr std::array<std::string_view, 25> kSeries35 = {
    "Biker(自行车手)", "Break(小憩)", "Cake(蛋糕)", "Dinner(晚餐)", "Flowers(花)", "Gift(礼物)",
    "Halloween(万圣节)", "Headache(头痛)", "Heart(心)", "Heartache(心痛)", "Holiday(假日)", "Idea(主意)",
    "Kiss(吻)", "Love(爱)", "Music(音乐)", "No(不)", "Running(快跑)", "Shark(鲨鱼)", "Shopping(购物)",
    "Skyline(夜色)", "Sorry(对不起)", "Theatre(剧院)", "Trip(旅行)", "Turtle(海龟)", "Yes(是)"};
constexpr std::array<std::string_view, 15> kSeries45Pictures = {
    "I am ironic, flirty", "I am glad", "I am sceptic", "I am sad", "WOW!", "I am crying", "I am winking",
    "I am laughing", "I am Indifferent", "In love / Kissing", "I am confused", "Tongue hanging", "I am angry",
    "Wearing glasses", "Devil"};
constexpr std::array<std::string_view, 10> kSeries45Sounds = {
    "chimes high", "chimes low", "ding", "tada", "notify", "drum", "claps", "fanfar", "chord high", "chord low"};

std::string TwoDigits(std::size_t i) { return (i < 10 ? "0" : "") + std::to_string(i); }

}  // namespace

std::vector<InsertObjectRow> InsertObjectRows(bool nokia) {
  if (nokia) return {{"闪烁短信符号", std::string(1, '\x01'), "/res/icons/ems-nokia.svg", false}};
  std::vector<InsertObjectRow> rows;
  rows.push_back({"=== 西门子35系列内置图片 ===", {}, {}, true});
  for (std::string_view shown : kSeries35) {
    // "Cake(蛋糕)" is shown in full but inserts "%Cake", with the quotes included.
    const std::string_view name = shown.substr(0, shown.find('('));
    rows.push_back({std::string(shown), "\"%" + std::string(name) + "\"", "/res/icons/ems-35.svg", false});
  }
  rows.push_back({"=== 西门子45系列内置图片 ===", {}, {}, true});
  // The position in the table is the code number: "WOW!" stands at 4 and inserts "%A04".
  // Reordering the table would change the codes; the sounds below work the same way.
  for (std::size_t i = 0; i < kSeries45Pictures.size(); ++i)
    rows.push_back({std::string(kSeries45Pictures[i]), "\"%A" + TwoDigits(i) + "\"", "/res/icons/ems-45.svg", false});
  rows.push_back({"=== 西门子45系列内置铃声 ===", {}, {}, true});
  for (std::size_t i = 0; i < kSeries45Sounds.size(); ++i)
    rows.push_back({std::string(kSeries45Sounds[i]), "\"%S" + TwoDigits(i) + "\"", "/res/icons/ems-sound.svg", false});
  return rows;
}

}  // namespace phonaria
