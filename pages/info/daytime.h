// The Internet time server: a daytime-protocol client (TCP, NIST line format) and the
// conversion of its answer into the local clock time the phone is set to.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "phone/folder_entry.h"

namespace phonaria {

// Reads a NIST daytime line (" MJD YY-MM-DD HH:MM:SS ..." , UTC, years from 2000) and
// returns that moment as seconds since the epoch. nullopt when the text does not match
// or holds an impossible date or time.
std::optional<std::time_t> ParseDaytimeReply(std::string_view reply);

// `utc` plus `elapsed_seconds` as the local time of this machine, with the year
// reduced to its last two digits (the form the phone is set with). Every field carries
// into the next one, so the result is always a real time.
SystemTime PhoneTimeFromUtc(std::time_t utc, unsigned elapsed_seconds);

// What one exchange with the time server gave: the reply text (empty on any failure)
// and the moment it arrived.
struct DaytimeAnswer {
  std::string reply;
  std::chrono::steady_clock::time_point received;
};

// Resolves `host`, connects to its first address on `port` and receives the answer
// (at most 256 bytes), each step limited by `timeout`. The reply is empty when the
// name does not resolve, the connection fails or nothing arrives in time.
DaytimeAnswer QueryDaytimeServer(const std::string& host, int port, std::chrono::milliseconds timeout);

}  // namespace phonaria
