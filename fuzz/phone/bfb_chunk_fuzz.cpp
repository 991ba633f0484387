// The BFB chunk receiver: a byte stream cut into chunks and fed to the OBEX
// answer reassembly as the link does it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "phone/bfb_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  phonaria::ObexAnswerReceiver receiver(data[0], 51199);
  std::size_t pos = 1;
  while (pos + 3 <= size) {
    const std::uint8_t type = data[pos], length = data[pos + 1], check = data[pos + 2];
    pos += 3;
    if (!phonaria::BfbChunkHeaderValid(type, length, check) || pos + length > size) break;
    auto state = receiver.Feed(std::span(data + pos, length));
    pos += length;
    if (state == phonaria::ObexAnswerReceiver::State::kDone) {
      auto packet = receiver.packet();
      volatile std::uint8_t sink = packet.empty() ? 0 : packet[packet.size() - 1];
      (void)sink;
      break;
    }
    if (state == phonaria::ObexAnswerReceiver::State::kFailed) break;
  }
  return 0;
}
