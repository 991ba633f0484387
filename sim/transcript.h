// Record of every byte exchanged with the host, with direction and time, for reading after a session.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace phonesim {

class Transcript {
 public:
  Transcript() = default;
  ~Transcript();
  bool Open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  // direction: '<' host to phone, '>' phone to host.
  void Bytes(char direction, std::span<const uint8_t> data);
  void Note(const std::string& text);

  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

 private:
  double Seconds() const;
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace phonesim
