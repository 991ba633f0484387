// The phone's AT command interpreter: command lines in, result text out, against the phone image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/faults.h"
#include "sim/model.h"
#include "sim/phone_image.h"

namespace phonesim {

class AtEngine {
 public:
  enum class Action { kNone, kEnterBfb, kLeaveBfb };
  struct Output {
    std::string text;
    bool reply = false;  // false: echo, which needs no command count or delay
    Action action = Action::kNone;
  };
  // `silenced` is asked once per complete command; a silenced command is consumed without answer.
  AtEngine(PhoneImage* image, const ModelTraits& model, FaultSet* faults);

  // Feeds bytes from the host. `framed` is true for text carried in AT frames (no echo).
  std::vector<Output> Input(std::string_view bytes, bool framed);
  // Back to the state after power-on (echo on, GSM character set, no pending input).
  void Reset();
  bool TakeChanged();

  // Executes one command line without its terminating CR (for tests and the fuzzer).
  Output Execute(const std::string& line);

 private:
  struct Ctx;
  std::string RunCommand(const std::string& cmd, Action* action);
  std::string Ok() const;
  std::string Error() const;
  std::string CmeError(int code) const;
  std::string CmsError(int code) const;
  std::string Info(const std::string& line) const;
  std::string EncodeText(const std::string& utf8) const;
  bool DecodeText(const std::string& text, std::string* utf8) const;
  std::string FinishPrompt(const std::string& hex);

  std::string Phonebook(const std::string& cmd);
  std::string Sms(const std::string& cmd);
  std::string Objects(const std::string& cmd);

  PhoneImage* image_;
  ModelTraits model_;
  FaultSet* faults_;
  bool echo_ = true;
  int cmee_ = 0;
  bool ucs2_ = false;
  std::string phonebook_ = "SM";
  std::string mem_read_ = "ME", mem_write_ = "ME", mem_receive_ = "ME";
  std::string line_;
  bool line_overflow_ = false;
  // "> " prompt state: what the text after the prompt is for.
  enum class Prompt { kNone, kCmgw, kCmgs, kSbnw } prompt_ = Prompt::kNone;
  int prompt_length_ = 0, prompt_stat_ = 2;
  std::string object_kind_;
  int object_index_ = 0, object_part_ = 0, object_parts_ = 0;
  std::vector<uint8_t> object_data_;
  int next_reference_ = 1;
  bool changed_ = false;
};

// UTF-8 to UCS-2 hex (upper case, four digits per character) and back.
std::string Utf8ToUcs2Hex(const std::string& utf8);
bool Ucs2HexToUtf8(const std::string& hex, std::string* utf8);

}  // namespace phonesim
