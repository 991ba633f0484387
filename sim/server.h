// One simulated phone serving a pty on its own thread: AT mode, BFB framing, OBEX, faults, transcript.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/at_engine.h"
#include "sim/bfb_codec.h"
#include "sim/embedded.h"
#include "sim/faults.h"
#include "sim/model.h"
#include "sim/obex_server.h"
#include "sim/phone_image.h"
#include "sim/pty_port.h"
#include "sim/transcript.h"

namespace phonesim {

class Server {
 public:
  explicit Server(const Options& options);
  ~Server();
  bool Start(std::string* error);
  void Stop();
  const std::string& device_path() const { return port_.slave_path(); }
  FaultSet& faults() { return faults_; }
  // A serial BREAK from the host: the phone leaves BFB mode.
  void Break() { break_requested_ = true; }
  // Returns once the serving loop has gone round twice after the call: whatever input it
  // had taken was answered and written back to the image (--persist). False when the loop
  // is not running.
  bool Settle();

 private:
  enum class Mode { kAt, kBfb };
  using Clock = std::chrono::steady_clock;

  void Run();
  void HandleInput(const Bytes& data);
  void HandleAt(const Bytes& data);
  void HandleBfb(const Bytes& data);
  void HandleChunk(const Chunk& chunk);
  void HandleObexPacket(uint8_t sequence, const Bytes& packet);
  // Sends a reply after the configured delay and garbage; false when the link dropped.
  bool SendReply(Bytes bytes, bool transfer);
  void Send(const Bytes& bytes);
  void SendFrame(uint8_t type, const Bytes& payload, bool transfer);
  void DropLink();
  void LeaveBfb(const std::string& why);
  void SleepMs(long ms);
  void Persist();

  Options options_;
  ModelTraits model_;
  PhoneImage image_;
  FaultSet faults_;
  std::unique_ptr<AtEngine> at_;
  std::unique_ptr<ObexServer> obex_;
  PtyPort port_;
  Transcript transcript_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> break_requested_{false};
  std::atomic<std::uint64_t> rounds_{0};  // rounds of the serving loop completed
  int wake_[2] = {-1, -1};

  Mode mode_ = Mode::kAt;
  int phone_speed_ = 0;  // 0 in AT mode: whatever the host set
  Bytes inbuf_;
  ChunkReader chunks_;
  DataFrameAssembler assembler_;
  Bytes pending_answer_;  // last OBEX answer frame (encoded), repeated until acknowledged
  Clock::time_point resend_at_{};
  int resends_left_ = 0;
  Clock::time_point deaf_until_{};
  Clock::time_point last_input_ = Clock::now();
};

}  // namespace phonesim
