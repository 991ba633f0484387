// Faults the simulated phone can be told to show, set on the command line or while it runs.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace phonesim {

// One configured fault. Counters start when the fault is added.
struct Fault {
  enum class Kind { kDelay, kSilence, kBadCheck, kBadCrc, kGarbage, kDrop, kError };
  Kind kind;
  long number = 0;      // delay ms, silence/bad-check/bad-crc index, garbage byte count, drop byte count
  std::string command;  // error: the command name, upper case, without "AT"
  long seen = 0;        // commands, frames or bytes counted so far
  bool spent = false;   // one-shot faults fire once
};

// Parses "KIND[:ARGUMENT]"; false for an unknown kind or a bad argument.
bool ParseFault(const std::string& fault_text, Fault* out);

// The live fault list; every query is thread-safe so faults can be changed while the phone serves.
class FaultSet {
 public:
  bool Add(const std::string& fault_text);
  void Clear();
  // Reply delay in ms (sum of delay faults).
  long DelayMs();
  // Counts one command or frame from the host; true when the phone must stay silent from now on.
  bool CountCommandSilenced();
  // True when the next command would go unanswered (the phone then echoes nothing either).
  bool NextCommandSilenced();
  // Counts one frame the phone sends; true when this frame must carry a bad check byte.
  bool NextFrameBadCheck();
  // Counts one OBEX answer; true when it must carry a bad CRC.
  bool NextAnswerBadCrc();
  // Garbage bytes to send before the next reply (one-shot), empty when none.
  std::vector<uint8_t> TakeGarbage();
  // Counts transfer bytes; returns how many of `n` may still pass before the link drops, or -1 for no drop.
  long CountTransfer(long n);
  // True when `command` (upper case, without "AT") must be answered with ERROR.
  bool ForcesError(const std::string& command);

 private:
  std::mutex mutex_;
  std::vector<Fault> faults_;
};

}  // namespace phonesim
