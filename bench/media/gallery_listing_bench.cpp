// Gallery listing pages at the largest size a read accepts (2 MB): GBK decoding with the
// lines joined, then the maker's bracketed entries, another site's image tags, a ringtone
// table, and pages made to be slow (markers without their ends).
#include <benchmark/benchmark.h>

#include <string>

#include "formats/text_encoding.h"
#include "pages/media/gallery_listing.h"

namespace {

// The limit of 2,097,152 bytes applies to the UTF-8 text that Repeat builds, before its conversion
// to GBK.
constexpr std::size_t kPageBytes = std::size_t{2} << 20;

// Appends whole pieces while the total stays below the limit, so the last entry is not cut. The
// maker's 54-byte piece after "Logo" fits 38,836 times, giving 2,097,148 bytes. The piece must not
// be empty, or the loop would not end.
std::string Repeat(std::string head, const std::string& piece) {
  while (head.size() + piece.size() < kPageBytes) head += piece;
  // The result is shorter than the limit when the text has Chinese characters: each takes three
  // bytes in UTF-8 and two in GBK.
  return phonaria::Utf8ToGbk(head);
}

void Decode(benchmark::State& state) {
  const std::string bytes = Repeat("Logo", "[星空,星空.gif,小明,ming@mail.example,第一张]\r\n");
  for (auto _ : state) benchmark::DoNotOptimize(phonaria::ListingText(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);

// Text is built and decoded before the timed loop, so only parsing is measured. The head has to
// hold the same marker that the rule for this site names.
void Pictures(benchmark::State& state, int site, std::string head, std::string piece) {
  const std::string text = phonaria::ListingText(Repeat(head, piece));
  const phonaria::PictureRule rule{site, site == 1 ? "Logo" : "最后一页", "http://i.example/sms/siemenslogo/"};
  std::size_t items = 0;
  for (auto _ : state) items = phonaria::ParsePictureListing(rule, text, true).items.size();
  // Shows how many entries the last pass found, so a fast run that matched nothing can be told
  // apart.
  state.counters["items"] = static_cast<double>(items);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(Pictures, maker, 1, "Logo", "[星空,星空.gif,小明,ming@mail.example,第一张]")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pictures, site2, 2, "最后一页", "<td><img src=\"http://i.example/sms/siemenslogo/a.gif\"></td>")
    ->Unit(benchmark::kMillisecond);
// Over 500,000 opening brackets and no closing one: a search for the end that ran on from each
// bracket would make the time grow with the square of the length.
BENCHMARK_CAPTURE(Pictures, maker_unclosed, 1, "Logo", "[,,,")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pictures, site2_no_base, 2, "最后一页", "img src=")->Unit(benchmark::kMillisecond);

void Ringtones(benchmark::State& state) {
  const std::string text = phonaria::ListingText(
      Repeat("<h3>歌曲名称</h3>", "<tr><td>1</td><td>Song</td><td><a href=\"javascript:perlisten(2001)\">试听</a></td></tr>"));
  std::size_t items = 0;
  for (auto _ : state) items = phonaria::ParseRingtoneListing(2, text, true).items.size();
  state.counters["items"] = static_cast<double>(items);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Ringtones)->Unit(benchmark::kMillisecond);

}  // namespace
