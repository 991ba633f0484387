// PDU decodes and encodes per second, and the text forms of contacts and
// calendar entries, for the SMS list and the stores that parse many at once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formats/calendar_entry.h"
#include "formats/contact_record.h"
#include "formats/sms_list_file.h"
#include "formats/sms_pdu.h"

namespace {

const char* kSevenBit =
    "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37";
const char* kConcat =
    "0181510005812143F50000FF36050003CF0202C865F3199D5687C56372D97C46A7D561F1985C369FD16975583C"
    "2697CD67745A1D168FC965F3199D5603";
const char* kUcs2 = "018131000D91683119325476F80018AD044F60597D";

// Each pass decodes into a fresh message, so nothing carries over from the one before. Both the
// return value and the decoded parts are marked as used, or the compiler could drop work whose
// result nobody reads.
void DecodeHex(benchmark::State& state, const char* hex) {
  for (auto _ : state) {
    phonaria::SmsMessage msg;
    benchmark::DoNotOptimize(msg.FromHex(hex, phonaria::SmsStatus::Read, 1));
    benchmark::DoNotOptimize(msg.parts.data());
  }
  state.SetItemsProcessed(state.iterations());
}
// The second argument becomes part of the benchmark's reported name, the third is passed as hex.
BENCHMARK_CAPTURE(DecodeHex, seven_bit, kSevenBit);
BENCHMARK_CAPTURE(DecodeHex, seven_bit_with_header, kConcat);
BENCHMARK_CAPTURE(DecodeHex, ucs2, kUcs2);

// One item is the whole 1000-character text, so the rate counts texts, not messages. Splitting is
// timed along with encoding.
void EncodeLongText(benchmark::State& state) {
  std::string text(1000, 'a');
  for (auto _ : state) {
    for (const auto& piece : phonaria::SplitForSending(text)) {
      benchmark::DoNotOptimize(phonaria::EncodeSmsSubmit("+8613912345678", piece, false, 2, true, false));
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EncodeLongText);

// The list is filled and written to bytes once, before the loop, so only reading is timed.
void ReadListFile(benchmark::State& state) {
  std::vector<phonaria::SmsMessage> list(200);
  for (auto& m : list) m.FromHex(kConcat, phonaria::SmsStatus::Read, 1);
  auto bytes = phonaria::WriteSmsListFile(list, 1);
  for (auto _ : state) {
    phonaria::SmsListFile file;
    benchmark::DoNotOptimize(phonaria::ReadSmsListFile(bytes, file));
  }
  // Scaled by the 200 messages in the list, so the rate is messages per second: 50 passes count as
  // 10000 items.
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(ReadListFile);

void ParseContact(benchmark::State& state) {
  phonaria::ContactRecord r;
  r.name = "张三";
  r.organisation = "公司";
  r.city = "北京";
  r.mobilePhone = "13912345678";
  // The text comes from the record's own ToText, so Parse is timed on the form the program itself
  // writes.
  std::string text = r.ToText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(phonaria::ContactRecord::Parse(text, phonaria::kContactAddressBook));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseContact);

void ParseCalendar(benchmark::State& state) {
  phonaria::CalendarEntry e;
  e.description = "会议 meeting";
  e.start.year = 2009;
  e.start.month = 9;
  e.start.day = 28;
  e.repeat = 2;
  e.weekdays[1] = 1;
  // Made once outside the loop, so the cost of writing the entry stays out of the parse time.
  std::string text = e.ToText();
  for (auto _ : state) benchmark::DoNotOptimize(phonaria::CalendarEntry::Parse(text));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseCalendar);

}  // namespace
