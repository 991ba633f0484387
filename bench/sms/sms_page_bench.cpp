// The message page with a long list: writing the document of 5,000 messages, sorting them by
// each column both ways, and reading 100 messages from a simulated phone over the serial path
// at 115200 baud, set against the time the line itself needs for the bytes exchanged.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pages/sms/sms_tasks.h"
#include "pages/sms/sms_view.h"
#include "phone/phone_link.h"
#include "bench/support/bench_phone.h"
#include "bench/support/bench_timing.h"
#include "sim/embedded.h"
#include "tests/sms/sms_message_builder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 5000;
constexpr int kPhoneMessages = 100;

using phonaria::bench::MedianMs;

std::uint8_t Bcd(int value) { return static_cast<std::uint8_t>((value % 10) << 4 | (value / 10 % 10)); }

// An SMS-DELIVER in UCS-2 from one of 200 numbers, with a linked-part header on every fifth
// and a sound on every seventh message.
std::string DeliverHex(int i) {
  std::vector<std::uint8_t> pdu = {0x00, 0x04, 0x0B, 0x91, 0x68, 0x31, 0x19, Bcd(i % 100), Bcd(i / 100 % 100), Bcd(i % 7),
                                   0x00, 0x08, Bcd(9), Bcd(1 + i % 12), Bcd(1 + i % 28), Bcd(i % 24), Bcd(i % 60),
                                   Bcd(i * 7 % 60), 0x23};
  pdu[9] = static_cast<std::uint8_t>(pdu[9] | 0xF0);  // odd digit count: the last nibble is F
  std::vector<std::uint8_t> header;
  if (i % 5 == 0) header = {0x00, 0x03, static_cast<std::uint8_t>(i), 0x02, 0x01};
  if (i % 7 == 0) header.insert(header.end(), {0x0B, 0x02, 0x03, 0x01});
  if (!header.empty()) pdu[1] |= 0x40;
  const std::u16string text = u"第" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                              u"条短消息 <b>&amp; some text to fill a line of the table";
  const std::vector<std::uint8_t> data = phonaria::testing::Ucs2UserData(header, text);
  pdu.insert(pdu.end(), data.begin(), data.end());
  return phonaria::testing::Hex(pdu);
}

// Reads the phone's storage through the program's link; the time and the bytes both ways.
double ReadFromPhone(const fs::path& image, bool throttle, std::size_t* count, std::size_t* bytes) {
  phonaria::PhoneLink link;
  const auto phone = phonaria::bench::StartPhoneOn(link, image, throttle);
  if (!phone) return -1;
  std::atomic<std::size_t> exchanged{0};
  link.SetTranscript([&](char what, std::span<const std::uint8_t> data) {
    if (what == 'w' || what == 'r') exchanged += data.size();
  });
  auto t0 = Clock::now();
  const phonaria::SmsList list = phonaria::ReadStorage(link, true);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  link.SetTranscript(nullptr);
  link.Close(true);
  *count = list.size();
  *bytes = exchanged;
  return ms;
}

}  // namespace

int main() {
  phonaria::SmsList list;
  list.source = phonaria::SmsSource::kPhoneStorage;
  for (int i = 0; i < kMessages; ++i) {
    phonaria::SmsMessage message;
    message.FromHex(DeliverHex(i), i % 3 == 0 ? phonaria::SmsStatus::Unread : phonaria::SmsStatus::Read, i + 1);
    list.Add(std::move(message));
  }
  list.caption = "短消息: 手机";
  // Contacts for half of the numbers, looked up by the number's last eight characters.
  auto tail = [](std::string_view number) { return number.substr(number.size() > 8 ? number.size() - 8 : 0); };
  std::map<std::string, std::string, std::less<>> names;
  for (const phonaria::SmsMessage& m : list.messages())
    if (m.index % 2 == 0) names[std::string(tail(m.number))] = "联系人" + std::to_string(names.size());
  const phonaria::SmsNameLookup lookup = [&names, tail](std::string_view number) -> std::optional<std::string> {
    auto it = names.find(tail(number));
    if (it == names.end()) return std::nullopt;
    return it->second;
  };
  const phonaria::SmsViewOptions options;
  list.Sort(phonaria::kColumnTime, true);
  std::size_t html_bytes = 0;
  const double html = MedianMs(15, [&] { html_bytes = phonaria::SmsPageHtml(list, options, 2, true, lookup).size(); });
  std::printf("document of %d messages (%zu bytes): median %.2f ms\n", kMessages, html_bytes, html);
  const std::pair<int, const char*> columns[] = {{0, "状态"}, {1, "号码"}, {2, "时间"}, {4, "标识"}, {5, "文件名"}, {6, "文件时间"}};
  for (const auto& [column, caption] : columns) {
    const double up = MedianMs(15, [&] { list.Sort(column, true); });
    const double down = MedianMs(15, [&] { list.Sort(column, false); });
    std::printf("sort %d messages by column %d (%s): ascending %.2f ms, descending %.2f ms\n", kMessages, column, caption,
                up, down);
  }

  // 100 messages in the phone's memory of a simulated phone.
  char pattern[] = "/tmp/sms-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  fs::create_directories(work / "image" / "sms");
  const char* source = std::getenv("PHONARIA_SOURCE_DIR");
  fs::copy_file(fs::path(source ? source : PHONARIA_SOURCE_DIR) / "sim/images/test-sms/phone.ini", work / "image" / "phone.ini");
  {
    std::ofstream me(work / "image" / "sms" / "ME.txt");
    for (int i = 1; i <= kPhoneMessages; ++i) me << i << '\t' << (i % 4 == 0 ? 0 : 1) << "\t0891683108100005F0" << DeliverHex(i).substr(2) << '\n';
  }
  std::size_t count = 0, bytes = 0;
  const double unpaced = ReadFromPhone(work / "image", false, &count, &bytes);
  std::printf("read %zu messages from the phone, unpaced: %.0f ms (%zu bytes exchanged)\n", count, unpaced, bytes);
  const double paced = ReadFromPhone(work / "image", true, &count, &bytes);
  // The line's own time for those bytes at 115200 baud, 10 bits a byte.
  const double wire_ms = static_cast<double>(bytes) * 10.0 / 115200 * 1000;
  std::printf("read %zu messages from the phone at 115200 baud: %.0f ms; the line needs %.0f ms for its %zu bytes, ratio %.2f\n",
              count, paced, wire_ms, bytes, paced > 0 ? wire_ms / paced : 0.0);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return unpaced > 0 && paced > 0 && count == kPhoneMessages ? 0 : 1;
}
