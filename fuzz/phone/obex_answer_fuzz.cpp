// OBEX answers: the GET header walk and the memory answer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "phone/obex_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> answer(data, size);
  if (auto walk = phonaria::WalkObexGetAnswer(answer); walk && walk->has_body && !walk->body.empty()) {
    volatile std::uint8_t sink = walk->body[walk->body.size() - 1];
    (void)sink;
  }
  phonaria::ParseObexMemoryAnswer(answer);
  return 0;
}
