/*
 * Moves numbered phone objects over AT commands as hex text. A read is one command whose answer is
 * cut into parts and joined; a write is a pair of commands for each part, an announcement answered
 * by a prompt and then the hex data. Both go through the stored command callback and stop at the
 * first command that fails.
 */
#include "phone/binary_objects.h"

#include <algorithm>

#include "phone/at_answers.h"
#include "phone/at_channel.h"

namespace phonaria {
namespace {

constexpr std::size_t kObjectPartBytes = 176;
constexpr int kTimeoutMs = 5000;

// The read command spells every kind in upper case, the write command as the
// phone lists them.
struct KindSpelling {
  std::string_view read;
  std::string_view write;
};

KindSpelling SpellingOf(BinaryObjectKind kind) {
  switch (kind) {
    case BinaryObjectKind::kCalendar: return {"VCS", "VCS"};
    case BinaryObjectKind::kAddressBook: return {"VCF", "vcf"};
    case BinaryObjectKind::kBitmap: return {"BMP", "bmp"};
    case BinaryObjectKind::kMelody: return {"MID", "mid"};
  }
  return {};
}

// "AT^SBNW=\"bmp\",3" and what follows it.
std::string WriteCommand(BinaryObjectKind kind, int index, std::string_view rest) {
  return "AT^SBNW=\"" + std::string(SpellingOf(kind).write) + "\"," + std::to_string(index) +
         std::string(rest) + "\r";
}

}  // namespace

std::optional<std::vector<std::uint8_t>> BinaryObjects::Read(BinaryObjectKind kind, int index,
                                                             std::size_t capacity) {
  const std::string command =
      "AT^SBNR=" + std::string(SpellingOf(kind).read) + "," + std::to_string(index) + "\r";
  const std::optional<std::string> answer = command_(command, kAtOk, false, kTimeoutMs);
  if (!answer) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  int parts = 0;
  const int walk = WalkSbnrParts(
      *answer,
      [&](std::span<const std::uint8_t> part) {
        // Every insert has passed this test, so bytes.size() never exceeds capacity and the
        // subtraction cannot wrap. Adding the sizes instead could overflow with kUnlimited.
        if (part.size() > capacity - bytes.size()) return false;
        bytes.insert(bytes.end(), part.begin(), part.end());
        return true;
      },
      &parts);
  if (walk == 0) bytes.clear();  // a malformed part spoils the whole answer
  return bytes;
}

bool BinaryObjects::Write(BinaryObjectKind kind, int index,
                          std::optional<std::span<const std::uint8_t>> data,
                          const TransferProgress& progress) {
  // Deletion is a write with part number 0 and no data: bitmap 3 gives AT^SBNW="bmp",3,0.
  if (!data) return command_(WriteCommand(kind, index, ",0"), kAtOk, true, kTimeoutMs).has_value();
  // Rounds up: 176 bytes make 1 part, 177 make 2, and 0 make 0, which is refused next.
  const int count = static_cast<int>((data->size() + kObjectPartBytes - 1) / kObjectPartBytes);
  if (count == 0) return false;
  for (int part = 1; part <= count; ++part) {
    if (progress) progress(part, count);
    const std::string announce =
        WriteCommand(kind, index, "," + std::to_string(part) + "," + std::to_string(count));
    if (!command_(announce, kAtPrompt, false, kTimeoutMs)) return false;
    const std::size_t offset = static_cast<std::size_t>(part - 1) * kObjectPartBytes;
    // The last part takes what is left: 400 bytes go as 176, 176 and 48, the last from offset 352.
    const std::size_t n = std::min(kObjectPartBytes, data->size() - offset);
    std::string hex = EncodeHexPairs(data->subspan(offset, n));
    hex.push_back(kAtEndOfData);
    // A failure here ends the write without deleting the parts already sent.
    if (!command_(hex, kAtOk, true, kTimeoutMs)) return false;
  }
  return true;
}

}  // namespace phonaria
