// The whole-phone backup over phonesim paced to the line: a copy of the demo phone with
// 512 KiB more in its folders (a book, pictures, a melody, a data file), backed up whole
// into a fresh archive, then again into the same archive with the phone unchanged.
// Prints the bytes the areas read, the time, the share of the line's rate (115200 baud,
// 10 bits a byte) the first run reached, the update's time against the first run's, each
// area's time and what the manifest holds of it, and the bytes that crossed the line
// (protocol included) by phonesim's transcript. Measures whatever areas RunBackup has.
//
// usage: backup_bench   (PHONARIA_SOURCE_DIR overrides the source tree the image comes from;
// PHONARIA_BENCH_KEEP=1 keeps the work folder with the archive and transcript)
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_phone.h"
#include "pages/backup/archive_manifest.h"
#include "pages/backup/phone_backup.h"
#include "phone/phone_link.h"
#include "sim/embedded.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long long kAddedBytes = 512 * 1024;
constexpr int kLineBaud = 115200;
constexpr double kLineBytesPerSecond = kLineBaud / 10.0;
constexpr double kFirstTarget = 0.8;
constexpr double kUpdateTarget = 0.1;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The same bytes on every run: a multiplicative hash of the position.
std::uint8_t Noise(std::size_t i, std::uint32_t seed) {
  return static_cast<std::uint8_t>(((i + seed) * 2654435761u) >> 13);
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 24-bit Windows bitmap of soft stripes.
std::vector<std::uint8_t> Bitmap(int width, int height, std::uint32_t seed) {
  const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  const std::uint32_t pixels = row * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> out = {'B', 'M'};
  PutLe(out, 54 + pixels, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width), 4);
  PutLe(out, static_cast<std::uint32_t>(height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, pixels, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int y = 0; y < height; ++y) {
    std::uint32_t written = 0;
    for (int x = 0; x < width; ++x, written += 3) {
      out.push_back(static_cast<std::uint8_t>(x * 2 + seed));
      out.push_back(static_cast<std::uint8_t>(y * 3));
      out.push_back(Noise(static_cast<std::size_t>(y * width + x), seed));
    }
    for (; written < row; ++written) out.push_back(0);
  }
  return out;
}

// A one-track MIDI file of `notes` short notes.
std::vector<std::uint8_t> Melody(int notes) {
  std::vector<std::uint8_t> track = {0x00, 0xC0, 0x00};  // piano
  for (int i = 0; i < notes; ++i) {
    const auto key = static_cast<std::uint8_t>(60 + (i * 7) % 24);
    for (std::uint8_t b : {std::uint8_t{0x00}, std::uint8_t{0x90}, key, std::uint8_t{0x60}, std::uint8_t{0x60},
                           std::uint8_t{0x80}, key, std::uint8_t{0x40}})
      track.push_back(b);
  }
  for (std::uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) track.push_back(b);
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(track.size() >> shift));
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

std::vector<std::uint8_t> Text(std::size_t bytes) {
  std::vector<std::uint8_t> out;
  for (int line = 1; out.size() < bytes; ++line) {
    const std::string text = "Line " + std::to_string(line) + " of the benchmark's book, the same on every run.\r\n";
    out.insert(out.end(), text.begin(), text.end());
  }
  out.resize(bytes);
  return out;
}

std::vector<std::uint8_t> Data(std::size_t bytes) {
  std::vector<std::uint8_t> out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) out[i] = Noise(i, 7);
  return out;
}

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Adds kAddedBytes in files of different sizes to the image's folders; the files added.
std::vector<std::pair<std::string, std::size_t>> AddFiles(const fs::path& files) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> added;
  added.emplace_back("eBook/bench-book.txt", Text(256 * 1024));
  added.emplace_back("Bitmap/bench-wide.bmp", Bitmap(128, 256, 1));
  added.emplace_back("Bitmap/bench-small.bmp", Bitmap(101, 80, 2));
  added.emplace_back("Ringing tone/bench-tune.mid", Melody(2000));
  long long so_far = 0;
  for (const auto& file : added) so_far += static_cast<long long>(file.second.size());
  added.emplace_back("Misc/bench-data.bin", Data(static_cast<std::size_t>(kAddedBytes - so_far)));
  std::vector<std::pair<std::string, std::size_t>> sizes;
  for (const auto& [path, bytes] : added) {
    if (!WriteFile(files / path, bytes)) return {};
    sizes.emplace_back(path, bytes.size());
  }
  return sizes;
}

// The image's file-system capacity, raised so that the added files fit.
void RaiseCapacity(const fs::path& ini) {
  std::ifstream in(ini);
  std::string text, line;
  while (std::getline(in, line))
    text += (line.rfind("memory_total", 0) == 0 ? std::string("memory_total = 4194304") : line) + "\n";
  in.close();
  std::ofstream(ini) << text;
}

// Times each area by the progress it reports: from the end of the area before it (or the
// run's start) to AreaStarted is its preparation (for "files" the walk of every folder; for
// the first area also the phone's identity and the archive's opening), from there to
// AreaFinished its reading.
struct AreaTimer : phonaria::BackupProgress {
  struct Area {
    std::string name;
    double prepare = 0;
    double read = 0;
    int files = 0;
    long long bytes = 0;
  };
  Clock::time_point mark = Clock::now();
  std::optional<Clock::time_point> started;
  std::vector<Area> areas;

  void AreaStarted(const phonaria::BackupStatus& status) override {
    const Clock::time_point now = Clock::now();
    areas.push_back({status.area, Seconds(now - mark), 0, 0, 0});
    started = now;
  }
  void Update(const phonaria::BackupStatus&) override {}
  void AreaFinished(const phonaria::BackupStatus& status) override {
    const Clock::time_point now = Clock::now();
    if (!started || areas.empty() || areas.back().name != status.area) {
      // An area that reported no start: all of its time counts as reading.
      areas.push_back({status.area, 0, 0, 0, 0});
      started = mark;
    }
    areas.back().read = Seconds(now - *started);
    areas.back().files = status.files_done;
    areas.back().bytes = status.bytes_done;
    mark = now;
    started.reset();
  }
  bool CancelRequested() override { return false; }
};

// Bytes each way in phonesim's transcript from byte `offset` of the file on.
struct LineBytes {
  long long to_phone = 0;
  long long from_phone = 0;
};

LineBytes CountLineBytes(const fs::path& transcript, std::uintmax_t offset) {
  LineBytes count;
  std::ifstream in(transcript, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string line;
  while (std::getline(in, line)) {
    // "   12.345678 < 41 54 0D                 |AT.|"
    const std::size_t dir = line.find_first_of("<>#");
    if (dir == std::string::npos || line[dir] == '#') continue;
    const std::size_t bar = line.find('|', dir);
    const std::string hex = line.substr(dir + 1, bar == std::string::npos ? std::string::npos : bar - dir - 1);
    long long n = 0;
    for (std::size_t i = 0; i + 1 < hex.size(); ++i)
      if (hex[i] == ' ' && std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) ++n;
    (line[dir] == '<' ? count.to_phone : count.from_phone) += n;
  }
  return count;
}

std::uintmax_t FileSize(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

const char* OutcomeName(phonaria::BackupOutcome outcome) {
  switch (outcome) {
    case phonaria::BackupOutcome::kComplete: return "complete";
    case phonaria::BackupOutcome::kIncomplete: return "incomplete";
    case phonaria::BackupOutcome::kCancelled: return "cancelled";
    case phonaria::BackupOutcome::kLinkLost: return "link lost";
    case phonaria::BackupOutcome::kWriteFailed: return "write failed";
    case phonaria::BackupOutcome::kOtherPhone: return "other phone";
    case phonaria::BackupOutcome::kNoIdentity: return "no identity";
  }
  return "?";
}

struct Run {
  phonaria::BackupResult result;
  double wall = 0;
  AreaTimer timer;
  LineBytes line;
};

// One backup on a freshly opened link (as each run of the tool opens its own), the phone
// already serving.
bool Backup(phonesim::Phone& phone, const fs::path& folder, const fs::path& transcript, Run* run) {
  phonaria::PhoneLink link;
  if (!link.OpenDevice(phone.device_path(), false, kLineBaud, 0)) return false;
  link.DisconnectOnError = 1;
  phonaria::DateTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 18;
  now.hour = 12;
  const std::uintmax_t offset = FileSize(transcript);
  const Clock::time_point start = Clock::now();
  run->timer.mark = start;
  run->result = phonaria::RunBackup(link, {folder.string(), now}, &run->timer);
  run->wall = Seconds(Clock::now() - start);
  link.Close(false);
  phone.Settle();
  run->line = CountLineBytes(transcript, offset);
  return true;
}

// The steps before the first area reads a file, timed alone on a fresh link: the identity
// queries RunBackup starts with, entering BFB mode with the OBEX connection, the root's listing.
bool ProbeSetup(phonesim::Phone& phone) {
  phonaria::PhoneLink link;
  if (!link.OpenDevice(phone.device_path(), false, kLineBaud, 0)) return false;
  const Clock::time_point t0 = Clock::now();
  const bool identity = link.ReadManufacturer() && link.ReadModel() && link.ReadRevision() &&
                        link.ReadSerialNumber() && link.ReadSubscriberId();
  const Clock::time_point t1 = Clock::now();
  const bool entered = link.ChangeFolder("\\", false);
  const Clock::time_point t2 = Clock::now();
  const bool listed = entered && link.ListFolder("", true).has_value();
  const Clock::time_point t3 = Clock::now();
  link.Close(false);
  phone.Settle();
  std::printf("setup alone: identity %.3f s, BFB mode and OBEX connection %.3f s, root listing %.3f s%s\n",
              Seconds(t1 - t0), Seconds(t2 - t1), Seconds(t3 - t2), identity && listed ? "" : "  (FAILED)");
  return identity && listed;
}

void PrintRun(const char* what, const Run& run) {
  const phonaria::BackupResult& r = run.result;
  std::printf("%s: %s, %d files read (%lld bytes), %d kept, %zu unreadable, %.2f s\n", what, OutcomeName(r.outcome),
              r.files_read, r.bytes_read, r.files_kept, r.unreadable.size(), run.wall);
  double in_areas = 0;
  for (const AreaTimer::Area& area : run.timer.areas) {
    std::printf("  area %-10s prepare %6.2f s  read %6.2f s  (%d files, %lld bytes listed)\n", area.name.c_str(),
                area.prepare, area.read, area.files, area.bytes);
    in_areas += area.prepare + area.read;
  }
  std::printf("  %-15s %6.2f s  (outside what the areas reported)\n", "rest", run.wall - in_areas);
  std::printf("  on the line: %lld bytes to the phone, %lld from it, %lld in all (%.3f of the line's rate)\n",
              run.line.to_phone, run.line.from_phone, run.line.to_phone + run.line.from_phone,
              static_cast<double>(run.line.to_phone + run.line.from_phone) / (run.wall * kLineBytesPerSecond));
}

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* source_env = std::getenv("PHONARIA_SOURCE_DIR");
  const fs::path source = source_env ? source_env : PHONARIA_SOURCE_DIR;
  char pattern[] = "/tmp/backup-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  const fs::path image = work / "image";
  const fs::path backups = work / "backups";
  const fs::path transcript = work / "phone.transcript";
  fs::copy(source / "sim/images/demo-s55", image, fs::copy_options::recursive);
  fs::create_directories(backups);
  RaiseCapacity(image / "phone.ini");
  const auto added = AddFiles(image / "files");
  if (added.empty()) {
    std::fprintf(stderr, "backup_bench: cannot write the image copy in %s\n", work.c_str());
    return 1;
  }
  std::printf("whole-phone backup of demo-s55 with %lld bytes added:", kAddedBytes);
  for (const auto& [path, size] : added) std::printf(" %s (%zu)", path.c_str(), size);
  std::printf("\nphonesim paced to %d baud: %.0f bytes per second\n", kLineBaud, kLineBytesPerSecond);

  phonaria::PhoneLink opener;  // phonesim is started by the shared helper, which opens a link
  auto phone = phonaria::bench::StartPhoneOn(opener, image, true, transcript);
  if (!phone) return 1;
  opener.Close(true);

  ProbeSetup(*phone);
  Run first, update;
  if (!Backup(*phone, backups, transcript, &first) || first.result.archive_folder.empty()) {
    std::printf("first backup: cannot open the link\n");
    return 1;
  }
  PrintRun("first backup", first);
  const std::optional<phonaria::Manifest> manifest = phonaria::ReadManifest(first.result.archive_folder);
  std::map<std::string, std::pair<int, long long>> by_area;
  if (manifest)
    for (const phonaria::ArchiveEntry& entry : manifest->entries) {
      ++by_area[entry.area].first;
      by_area[entry.area].second += entry.size;
    }
  for (const auto& [area, figures] : by_area)
    std::printf("  manifest %-10s %d files, %lld bytes\n", area.c_str(), figures.first, figures.second);

  const long long moved = first.result.bytes_read;
  const double first_ratio = static_cast<double>(moved) / (first.wall * kLineBytesPerSecond);
  std::printf("first backup: %lld bytes in %.2f s, line rate %.0f bytes/s, ratio %.3f (target >= %.1f)%s\n", moved,
              first.wall, kLineBytesPerSecond, first_ratio, kFirstTarget, first_ratio >= kFirstTarget ? "" : "  BELOW");

  if (!Backup(*phone, first.result.archive_folder, transcript, &update)) {
    std::printf("update: cannot open the link\n");
    return 1;
  }
  PrintRun("update, phone unchanged", update);
  const double update_ratio = update.wall / first.wall;
  std::printf("update: %.2f s, ratio to the first backup %.3f (target < %.1f)%s\n", update.wall, update_ratio,
              kUpdateTarget, update_ratio < kUpdateTarget ? "" : "  ABOVE");

  const bool ok = first.result.outcome == phonaria::BackupOutcome::kComplete &&
                  update.result.outcome == phonaria::BackupOutcome::kComplete;
  phone.reset();
  if (std::getenv("PHONARIA_BENCH_KEEP")) {
    std::printf("work folder kept: %s\n", work.c_str());
  } else {
    std::error_code ignored;
    fs::remove_all(work, ignored);
  }
  return ok ? 0 : 1;
}
