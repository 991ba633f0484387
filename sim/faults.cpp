/*
 * Parses fault texts and answers what a serving phone asks at each step: how long to wait, whether
 * to stay silent, which frame to spoil. The counting queries advance the counters inside the list,
 * so each must be called once per command, frame or block of bytes. DelayMs, NextCommandSilenced
 * and ForcesError just look and can be repeated. Several faults of one kind count independently,
 * and one mutex guards the list and its counters.
 */
#include "sim/faults.h"

#include <cctype>
#include <algorithm>
#include <cstdlib>

namespace phonesim {

namespace {

bool ParseNumber(const std::string& text, long min, long* out) {
  // Nine digits at most keep the value below 10^9, which fits even a 32-bit long, so strtol cannot
  // overflow.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *out = std::strtol(text.c_str(), nullptr, 10);
  return *out >= min;
}

}  // namespace

bool ParseFault(const std::string& fault_text, Fault* out) {
  size_t colon = fault_text.find(':');
  // Without a colon, find gives npos and substr returns the whole text.
  std::string kind = fault_text.substr(0, colon);
  std::string arg = colon == std::string::npos ? "" : fault_text.substr(colon + 1);
  Fault f{};
  if (kind == "delay") {
    f.kind = Fault::Kind::kDelay;
    if (!ParseNumber(arg, 0, &f.number)) return false;
  } else if (kind == "silence") {
    f.kind = Fault::Kind::kSilence;
    if (arg.empty()) arg = "1";
    if (!ParseNumber(arg, 1, &f.number)) return false;
  } else if (kind == "bad-check") {
    f.kind = Fault::Kind::kBadCheck;
    if (arg.empty()) arg = "1";
    if (!ParseNumber(arg, 1, &f.number)) return false;
  } else if (kind == "bad-crc") {
    f.kind = Fault::Kind::kBadCrc;
    if (arg.empty()) arg = "1";
    if (!ParseNumber(arg, 1, &f.number)) return false;
  } else if (kind == "garbage") {
    f.kind = Fault::Kind::kGarbage;
    if (arg.empty()) arg = "16";
    if (!ParseNumber(arg, 1, &f.number) || f.number > 65536) return false;
  } else if (kind == "drop") {
    f.kind = Fault::Kind::kDrop;
    if (!ParseNumber(arg, 0, &f.number)) return false;
  } else if (kind == "error") {
    f.kind = Fault::Kind::kError;
    std::string cmd;
    for (char c : arg) cmd.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // Both "at+cpbr" and "+CPBR" end up as "+CPBR"; a bare "AT" leaves nothing and is refused.
    if (cmd.rfind("AT", 0) == 0) cmd.erase(0, 2);
    if (cmd.empty()) return false;
    f.command = cmd;
  } else {
    return false;
  }
  *out = f;
  return true;
}

bool FaultSet::Add(const std::string& fault_text) {
  Fault f;
  if (!ParseFault(fault_text, &f)) return false;
  std::lock_guard lock(mutex_);
  faults_.push_back(f);
  return true;
}

void FaultSet::Clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

long FaultSet::DelayMs() {
  std::lock_guard lock(mutex_);
  long total = 0;
  for (const Fault& f : faults_)
    if (f.kind == Fault::Kind::kDelay) total += f.number;
  return total;
}

bool FaultSet::CountCommandSilenced() {
  std::lock_guard lock(mutex_);
  bool silent = false;
  // No early exit, since every silence fault must count this command. With number 3, two commands
  // are answered and the third and all later ones are not.
  for (Fault& f : faults_)
    if (f.kind == Fault::Kind::kSilence && ++f.seen >= f.number) silent = true;
  return silent;
}

bool FaultSet::NextCommandSilenced() {
  std::lock_guard lock(mutex_);
  // Looks one command ahead without counting: for number 3 it turns true once seen is 2.
  for (const Fault& f : faults_)
    if (f.kind == Fault::Kind::kSilence && f.seen + 1 >= f.number) return true;
  return false;
}

bool FaultSet::NextFrameBadCheck() {
  std::lock_guard lock(mutex_);
  bool bad = false;
  // spent is tested before seen is raised, so a fault fires on exactly its number-th frame and
  // then stops counting.
  for (Fault& f : faults_)
    if (f.kind == Fault::Kind::kBadCheck && !f.spent && ++f.seen == f.number) bad = f.spent = true;
  return bad;
}

bool FaultSet::NextAnswerBadCrc() {
  std::lock_guard lock(mutex_);
  bool bad = false;
  for (Fault& f : faults_)
    if (f.kind == Fault::Kind::kBadCrc && !f.spent && ++f.seen == f.number) bad = f.spent = true;
  return bad;
}

std::vector<uint8_t> FaultSet::TakeGarbage() {
  std::lock_guard lock(mutex_);
  std::vector<uint8_t> out;
  // A number of 18 yields F0 to FF, then F0 and F1.
  for (Fault& f : faults_)
    if (f.kind == Fault::Kind::kGarbage && !f.spent) {
      f.spent = true;
      // A byte pattern that is neither text nor a valid chunk header.
      for (long i = 0; i < f.number; ++i) out.push_back(static_cast<uint8_t>(0xF0 | (i & 0x0F)));
    }
  return out;
}

long FaultSet::CountTransfer(long n) {
  std::lock_guard lock(mutex_);
  long allowed = -1;
  for (Fault& f : faults_) {
    if (f.kind != Fault::Kind::kDrop || f.spent) continue;
    // A drop at 100 with 90 seen and n = 20 lets 10 more bytes pass; a transfer ending exactly at
    // 100 does not trigger it. With several drops the smallest remainder wins.
    if (f.seen + n > f.number) {
      long left = f.number - f.seen;
      f.spent = true;
      allowed = allowed < 0 ? left : std::min(allowed, left);
    }
    f.seen += n;
  }
  return allowed;
}

bool FaultSet::ForcesError(const std::string& command) {
  // "+CPBR" names the command whatever follows it; "+CPBR=1" names only that form.
  std::string name = command.substr(0, command.find_first_of("=?"));
  std::lock_guard lock(mutex_);
  for (const Fault& f : faults_) {
    if (f.kind != Fault::Kind::kError) continue;
    bool with_args = f.command.find_first_of("=?") != std::string::npos;
    // A fault with arguments is matched as a prefix, so "+CPBR=1" also covers "+CPBR=1,5".
    if (with_args ? command.rfind(f.command, 0) == 0 : name == f.command) return true;
  }
  return false;
}

}  // namespace phonesim
