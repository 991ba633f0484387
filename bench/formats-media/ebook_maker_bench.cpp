// E-book maker throughput on a generated 10 MB Chinese text: building the decks in
// memory, and the whole make (read, decode, page, write every deck file).
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "formats/ebook_maker.h"
#include "formats/text_encoding.h"

namespace {

// Paragraphs of random common Chinese characters with some ASCII and punctuation.
std::string ChineseText(std::size_t bytes) {
  std::mt19937 random(42);
  std::string text;
  text.reserve(bytes + 64);
  while (text.size() < bytes) {
    const int length = 20 + static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) {
      const unsigned r = random() % 100;
      if (r < 3) {
        text += "，";
      } else if (r < 6) {
        text += static_cast<char>('a' + random() % 26);
      } else {
        phonaria::AppendUtf8(text, 0x4E00 + random() % 0x5000);
      }
    }
    text += "。\r\n\r\n";
  }
  return text;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of this process, steadier than wall time on a shared machine.
double CpuSeconds(std::clock_t start) { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

}  // namespace

int main() {
  using Clock = std::chrono::steady_clock;
  const std::string source = ChineseText(10u << 20);
  const double megabytes = static_cast<double>(source.size()) / (1 << 20);
  std::printf("source: %.2f MB of UTF-8 Chinese text\n", megabytes);

  for (int limit : {0, 8}) {
    auto start = Clock::now();
    std::clock_t cpu = std::clock();
    std::string text = phonaria::ApplyEbookLineLimit(phonaria::JoinEbookLines(source), limit);
    auto decks = phonaria::BuildEbookDecks(text, "benchbook");
    double seconds = Seconds(Clock::now() - start);
    double cpu_seconds = CpuSeconds(cpu);
    std::printf("in memory, line limit %d: %zu decks in %.3f s = %.1f MB/s (processor time %.3f s = %.1f MB/s)\n",
                limit, decks.size(), seconds, megabytes / seconds, cpu_seconds, megabytes / cpu_seconds);
  }

  const auto folder = std::filesystem::temp_directory_path() / ("phonaria-ebook-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder / "benchbook.txt", std::ios::binary);
    out << source;
  }
  // GBK source, the form older texts come in.
  {
    std::ofstream out(folder / "gbkbook.txt", std::ios::binary);
    out << phonaria::Utf8ToGbk(source);
  }
  for (const char* name : {"benchbook.txt", "gbkbook.txt"}) {
    auto start = Clock::now();
    std::clock_t cpu = std::clock();
    auto result = phonaria::MakeEbookFromFile(folder / name, 0);
    double seconds = Seconds(Clock::now() - start);
    double cpu_seconds = CpuSeconds(cpu);
    std::printf("make from file %s: %d deck files in %.3f s = %.1f MB/s (processor time %.3f s = %.1f MB/s)\n", name,
                result.pages, seconds, megabytes / seconds, cpu_seconds, megabytes / cpu_seconds);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
