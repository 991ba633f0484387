/*
 * Runs AT command lines against a phone image and builds the answers the phone would give. Input
 * gathers bytes in line_ until a CR, then Execute splits the line and passes its extended commands
 * to RunCommand, which answers them itself or hands them to the phonebook, message or object
 * handler. Commands that need a body set prompt_, so the bytes that follow are collected as hex
 * until Ctrl-Z and FinishPrompt completes the work. Handlers edit the image directly and set
 * changed_, which TakeChanged reports. Text returned without an error or a prompt gets its final
 * OK in Execute.
 */
#include "sim/at_engine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "sim/utf8.h"

namespace phonesim {

namespace {

constexpr size_t kMaxLine = 1024;   // longer command lines are refused as a whole
// Characters beyond this are dropped while the prompt stays open; they are not reported at that
// point.
constexpr size_t kMaxPrompt = 4096; // hex text after a prompt
constexpr size_t kObjectPart = 176; // bytes per binary object part

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Splits the argument list of an extended command at commas outside quotes.
std::vector<std::string> Args(const std::string& text) {
  // Starts with one element, so even empty text yields an a[0] and callers index it without
  // checking. Quotes are kept for Unquote to strip: 1,"a,b" gives 1 and "a,b".
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

std::string Unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// Accepts unsigned decimal digits only, so results are never negative and callers need no lower
// check against minus values. *out keeps its old value on failure.
bool ToInt(const std::string& s, int* out) {
  // Nine digits at most, 999999999, fit an int, so std::stoi below cannot throw for range.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *out = std::stoi(s);
  return true;
}

// Appends to cps; on a malformed sequence it returns false, with the characters decoded so far
// left in the vector.
bool DecodeUtf8(const std::string& s, std::vector<uint32_t>* cps) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t n;
    // The lead byte gives the sequence length and the top bits of the code point. C3 A9 gives 3
    // with n = 2, and the loop below makes 3 << 6 | 0x29 = 0xE9.
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else return false;
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    cps->push_back(cp);
    i += n;
  }
  return true;
}

// An empty number passes; at most 20 characters count as valid, a leading '+' included.
bool ValidNumber(const std::string& n) {
  if (n.size() > 20) return false;
  return std::all_of(n.begin(), n.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '*' || c == '#' || c == 'p' || c == 'P' || c == 'w' || c == 'W'; });
}

// Length of the TPDU (the PDU without its service-centre field); -1 when malformed.
int TpduLength(const std::vector<uint8_t>& pdu) {
  // The first byte counts the service-centre bytes after it, and at least one TPDU byte must
  // follow. With 20 bytes and a first byte of 7 the length is 20 - 1 - 7 = 12.
  if (pdu.empty() || size_t{pdu[0]} + 1 >= pdu.size()) return -1;
  return static_cast<int>(pdu.size() - 1 - pdu[0]);
}

// Limit in characters, not bytes; +CPBW compares it with the number of decoded code points.
int NameLimit(const std::string& book) { return book == "SM" ? 14 : 30; }

}  // namespace

// Returns an empty string for malformed UTF-8, which callers cannot tell from empty input.
std::string Utf8ToUcs2Hex(const std::string& utf8) {
  std::vector<uint32_t> cps;
  if (!DecodeUtf8(utf8, &cps)) return "";
  std::string out;
  char buf[8];
  for (uint32_t cp : cps) {
    // Keeps each character at exactly four digits, which the reader relies on when it splits the
    // text; a character beyond the range becomes 003F.
    if (cp > 0xFFFF) cp = '?';  // outside UCS-2
    snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
    out += buf;
  }
  return out;
}

bool Ucs2HexToUtf8(const std::string& hex, std::string* utf8) {
  std::vector<uint8_t> bytes;
  // Four digits per character guarantee an even byte count, so bytes[i + 1] below exists.
  if (hex.size() % 4 || !FromHex(hex, &bytes)) return false;
  utf8->clear();
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t cp = uint32_t{bytes[i]} << 8 | bytes[i + 1];
    // Surrogates stand for no character of their own in UCS-2. *utf8 may already hold the
    // characters before the rejected one.
    if (cp >= 0xD800 && cp < 0xE000) return false;
    AppendUtf8(*utf8, cp);
  }
  return true;
}

// The model traits are copied, while image and faults are kept as pointers and must outlive the
// engine. faults may be null, image may not.
AtEngine::AtEngine(PhoneImage* image, const ModelTraits& model, FaultSet* faults)
    : image_(image), model_(model), faults_(faults) {}

// Also run by Z and &F in the middle of a command line. The selected phonebook, the message
// storages, a part-written object, the message reference and changed_ are left as they are.
void AtEngine::Reset() {
  echo_ = true;
  cmee_ = 0;
  ucs2_ = false;
  line_.clear();
  line_overflow_ = false;
  prompt_ = Prompt::kNone;
}

// Reading the flag clears it, so several changes between two calls are reported as one.
bool AtEngine::TakeChanged() {
  bool c = changed_;
  changed_ = false;
  return c;
}

std::string AtEngine::Ok() const { return "\r\nOK\r\n"; }
std::string AtEngine::Error() const { return "\r\nERROR\r\n"; }
std::string AtEngine::Info(const std::string& line) const { return "\r\n" + line + "\r\n"; }

// The +CMEE setting picks the form: 0 gives plain ERROR, 1 the number, 2 the text. Each form
// contains "ERROR", which Execute looks for to stop the line.
std::string AtEngine::CmeError(int code) const {
  if (cmee_ == 0) return Error();
  if (cmee_ == 2) {
    // Stays in place for a code that has no case below.
    const char* text = "unknown";
    switch (code) {
      case 3: text = "operation not allowed"; break;
      case 4: text = "operation not supported"; break;
      case 20: text = "memory full"; break;
      case 21: text = "invalid index"; break;
      case 24: text = "text string too long"; break;
      case 26: text = "dial string too long"; break;
      case 27: text = "invalid characters in dial string"; break;
    }
    return "\r\n+CME ERROR: " + std::string(text) + "\r\n";
  }
  return "\r\n+CME ERROR: " + std::to_string(code) + "\r\n";
}

// Message errors are given as a number in both modes 1 and 2; there is no text form.
std::string AtEngine::CmsError(int code) const {
  if (cmee_ == 0) return Error();
  return "\r\n+CMS ERROR: " + std::to_string(code) + "\r\n";
}

// Encodes text for an answer in the character set chosen with +CSCS.
std::string AtEngine::EncodeText(const std::string& utf8) const {
  if (ucs2_) return Utf8ToUcs2Hex(utf8);
  std::string out;  // GSM set: ASCII passes, the rest shows as '?'
  std::vector<uint32_t> cps;
  DecodeUtf8(utf8, &cps);
  // A double quote is replaced as well, because the result goes inside a quoted field and would
  // end it early.
  for (uint32_t cp : cps) out.push_back(cp >= 0x20 && cp < 0x7F && cp != '"' ? static_cast<char>(cp) : '?');
  return out;
}

// The reverse of EncodeText. Outside UCS-2 mode only printable ASCII is accepted, and *utf8 is
// assigned even when the result is false.
bool AtEngine::DecodeText(const std::string& text, std::string* utf8) const {
  if (ucs2_) return Ucs2HexToUtf8(text, utf8);
  *utf8 = text;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Partial lines and prompt text stay in line_ between calls, so a command may arrive in pieces.
// One call can return several outputs, in the order the host should see them.
std::vector<AtEngine::Output> AtEngine::Input(std::string_view bytes, bool framed) {
  std::vector<Output> out;
  std::string echo;
  // Called before a reply is added, so the echo of a command precedes its answer. The buffer is
  // emptied even when echo is off, otherwise suppressed text would appear later. As the flush
  // comes before Execute, the line that switches echo off is itself still echoed.
  auto flush_echo = [&] {
    if (!echo.empty() && echo_ && !framed) out.push_back(Output{echo, false, Action::kNone});
    echo.clear();
  };
  for (char c : bytes) {
    echo.push_back(c);
    // While a prompt is open, bytes are body text and not commands; only ESC and Ctrl-Z (0x1A) end
    // it.
    if (prompt_ != Prompt::kNone) {
      // Cancelling answers OK and stores nothing. An object transfer keeps the parts already
      // received, so the same part can be announced again.
      if (c == 0x1B) {  // ESC cancels the input
        flush_echo();
        prompt_ = Prompt::kNone;
        line_.clear();
        out.push_back(Output{Ok(), true, Action::kNone});
      } else if (c == 0x1A) {
        flush_echo();
        std::string hex = line_;
        line_.clear();
        out.push_back(Output{FinishPrompt(hex), true, Action::kNone});
      } else if (line_.size() < kMaxPrompt) {
        // Line breaks are skipped, so the hex text may be spread over several lines.
        if (c != '\r' && c != '\n') line_.push_back(c);
      }
      continue;
    }
    if (c == '\r') {
      flush_echo();
      std::string line = line_;
      // Line and flag are copied and cleared before execution, so each path below, including the
      // early continue, starts the next line clean.
      bool overflow = line_overflow_;
      line_.clear();
      line_overflow_ = false;
      // Anything before "AT" (a stray LF, noise) is ignored, as the phones do.
      size_t at = Upper(line).find("AT");
      // A line without "AT" gets no answer at all, even when it was too long.
      if (at == std::string::npos) continue;
      if (overflow) {
        out.push_back(Output{Error(), true, Action::kNone});
        continue;
      }
      Output o = Execute(line.substr(at));
      out.push_back(o);
      if (prompt_ != Prompt::kNone) line_.clear();
    } else if (c == '\n') {
      // ignored
    } else if (line_.size() < kMaxLine) {
      line_.push_back(c);
    } else {
      // The excess is dropped, but the flag makes the whole line fail at its CR, so a truncated
      // command is never run.
      line_overflow_ = true;
    }
  }
  // Echoes the start of a line that has not been finished yet, since its CR may come in a later
  // call.
  flush_echo();
  return out;
}

// Returns a single reply for the whole line: the information texts in order, then OK, an error or
// a prompt.
AtEngine::Output AtEngine::Execute(const std::string& line) {
  Output o;
  o.reply = true;
  // Skips two characters without looking at them; Input has already cut the line to begin at "AT".
  // The min covers shorter lines passed in directly.
  std::string rest = line.substr(std::min<size_t>(2, line.size()));  // after "AT"
  if (rest.empty()) {
    o.text = Ok();
    return o;
  }
  // Basic commands (E0, Z, &F, V1 ...) may precede one extended command.
  std::string text;
  size_t i = 0;
  while (i < rest.size() && rest[i] != '+' && rest[i] != '^') {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[i])));
    bool amp = c == '&';
    if (amp) {
      if (++i >= rest.size()) { o.text = Error(); return o; }
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[i])));
    }
    ++i;
    // Digits after the letter belong to it; without them num stays empty.
    std::string num;
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) num.push_back(rest[i++]);
    if (!std::isalpha(static_cast<unsigned char>(c))) { o.text = Error(); return o; }
    // The fault set is asked with the normalised command, such as "E0" or "&F", before it takes
    // effect.
    if (faults_ && faults_->ForcesError(std::string(amp ? "&" : "") + c + num)) { o.text = Error(); return o; }
    if (amp && c == 'F') { Reset(); continue; }
    if (amp) continue;  // &C, &D, &K ... accepted
    switch (c) {
      case 'E': echo_ = num != "0"; break;
      case 'Z': Reset(); break;
      case 'Q': case 'V': case 'X': case 'S': break;
      case 'I':
        // The model traits take precedence; the image supplies the manufacturer and model only
        // where the traits leave them empty.
        text += Info(model_.manufacturer.empty() ? image_->manufacturer : model_.manufacturer) +
                Info(model_.model.empty() ? image_->model : model_.model) + Info("REVISION " + image_->revision);
        break;
      default: o.text = Error(); return o;
    }
  }
  if (i >= rest.size()) {
    o.text = text + Ok();
    return o;
  }
  // Extended commands separated by ';' (outside quotes).
  std::vector<std::string> commands(1);
  // A ';' inside quotes, for example in a phonebook name, must not split the command.
  bool quoted = false;
  for (; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      commands.emplace_back();
      // A later command may omit its prefix: "+CMEE=1;CSQ" runs +CMEE=1 and then +CSQ. After a
      // trailing ';' nothing is added, which leaves an empty command that the loop below skips.
      if (i + 1 < rest.size() && rest[i + 1] != '+' && rest[i + 1] != '^') commands.back().push_back('+');
    } else {
      commands.back().push_back(c);
    }
  }
  for (const std::string& cmd : commands) {
    if (cmd.empty()) continue;
    Action action = Action::kNone;
    std::string r = RunCommand(cmd, &action);
    text += r;
    // Kept even if a later command on the line fails; if several commands set an action, the last
    // one counts.
    if (action != Action::kNone) o.action = action;
    // No OK here, since FinishPrompt sends the final result once the body has arrived. Commands
    // after this one on the line are not run.
    if (prompt_ != Prompt::kNone) {  // a prompt ends the line
      o.text = text;
      return o;
    }
    // An error result is already complete, so no OK follows and the remaining commands are
    // skipped. What earlier commands changed stays changed.
    if (r.find("ERROR") != std::string::npos) {
      o.text = text;
      return o;
    }
  }
  o.text = text + Ok();
  return o;
}

// Runs one extended command; returns its information text, or a complete error result.
// The final "OK" is added by the caller.
std::string AtEngine::RunCommand(const std::string& raw, Action* action) {
  std::string cmd = raw;
  // Splits at the first '=' or '?': "+cscs?" becomes the name "+CSCS" and the tail "?". Only the
  // name is put in upper case, because the tail may hold text whose case matters.
  size_t eq = cmd.find_first_of("=?");
  std::string name = Upper(cmd.substr(0, eq));
  std::string tail = eq == std::string::npos ? "" : cmd.substr(eq);
  std::string full = name + tail;
  // Checked before dispatch, so a forced error leaves the image and the settings untouched.
  if (faults_ && faults_->ForcesError(Upper(full))) return Error();
  bool query = tail == "?";
  bool test = tail == "=?";
  // For a test command ("=?") arg is "?", so handlers must look at test before they use arg.
  std::string arg = tail.size() > 1 && tail[0] == '=' ? tail.substr(1) : "";
  const std::string manufacturer = model_.manufacturer.empty() ? image_->manufacturer : model_.manufacturer;
  const std::string model = model_.model.empty() ? image_->model : model_.model;

  // Commands with the '^' prefix exist only on models with the siemens trait; elsewhere they fail
  // like unknown ones.
  if (name[0] == '^' && !model_.siemens) return Error();

  if (name == "+CGMI" || name == "+GMI") return test ? "" : tail.empty() ? Info(manufacturer) : Error();
  if (name == "+CGMM" || name == "+GMM") return test ? "" : tail.empty() ? Info(model) : Error();
  if (name == "+CGMR" || name == "+GMR") return test ? "" : tail.empty() ? Info(image_->revision) : Error();
  if (name == "+CGSN" || name == "+GSN") return test ? "" : tail.empty() ? Info(image_->imei) : Error();
  if (name == "+CIMI") return test ? "" : tail.empty() ? Info(image_->imsi) : Error();
  if (name == "+CMEE") {
    if (test) return Info("+CMEE: (0-2)");
    if (query) return Info("+CMEE: " + std::to_string(cmee_));
    int v;
    if (!ToInt(arg, &v) || v > 2) return Error();
    cmee_ = v;
    return "";
  }
  if (name == "+CSCS") {
    if (test) return Info("+CSCS: (\"GSM\",\"UCS2\")");
    if (query) return Info(ucs2_ ? "+CSCS: \"UCS2\"" : "+CSCS: \"GSM\"");
    std::string set = Upper(Unquote(arg));
    // A host already in UCS-2 mode sends the set name encoded too, so both spellings are accepted
    // in either mode.
    if (set == "0055004300530032") set = "UCS2";  // the name itself given in UCS-2
    if (set == "00470053004D") set = "GSM";
    if (set == "UCS2") ucs2_ = true;
    else if (set == "GSM") ucs2_ = false;
    else return CmeError(4);
    return "";
  }
  if (name == "+CBC") {
    if (test) return Info("+CBC: (0-2),(0-100)");
    return tail.empty() ? Info("+CBC: " + std::to_string(image_->battery_status) + "," + std::to_string(image_->battery_charge)) : Error();
  }
  if (name == "+CSQ") {
    if (test) return Info("+CSQ: (0-31,99),(0-7,99)");
    return tail.empty() ? Info("+CSQ: " + std::to_string(image_->signal_rssi) + "," + std::to_string(image_->signal_ber)) : Error();
  }
  if (name == "+CPIN") return query ? Info("+CPIN: READY") : test ? "" : CmeError(3);
  if (name == "+CREG") return query ? Info("+CREG: 0,1") : test ? Info("+CREG: (0-2)") : "";
  if (name == "+COPS") return query ? Info("+COPS: 0,2,\"46000\"") : test ? Info("+COPS: (2,\"46000\",,\"46000\")") : CmeError(3);
  if (name == "+CNUM") return test ? "" : "";
  if (name == "+CSCA") {
    if (test) return "";
    std::string number = image_->service_centre;
    // The type follows from the number itself: 145 when it starts with '+', otherwise 129.
    int type = !number.empty() && number[0] == '+' ? 145 : 129;
    if (query) return Info("+CSCA: \"" + EncodeText(number) + "\"," + std::to_string(type));
    auto a = Args(arg);
    std::string value;
    // The number arrives in the current character set, so it is decoded before its characters are
    // checked.
    if (!DecodeText(Unquote(a[0]), &value) || !ValidNumber(value)) return CmsError(304);
    image_->service_centre = value;
    changed_ = true;
    return "";
  }
  if (name == "+CCLK") {
    if (test) return "";
    if (query) {
      std::time_t now = image_->Now();
      std::tm tm{};
      gmtime_r(&now, &tm);
      char buf[40];
      snprintf(buf, sizeof buf, "+CCLK: \"%02d/%02d/%02d,%02d:%02d:%02d\"", tm.tm_year % 100, tm.tm_mon + 1,
               tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
      return Info(buf);
    }
    std::tm tm{};
    char extra = 0;
    std::string value = Unquote(arg);
    // Six fields are required. The seventh conversion is optional, so text after the seconds, such
    // as a time zone, is tolerated and ignored.
    if (sscanf(value.c_str(), "%2d/%2d/%2d,%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
               &tm.tm_min, &tm.tm_sec, &extra) < 6 ||
        tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59 || tm.tm_year < 0)
      return CmeError(3);
    // std::tm counts years from 1900 and months from 0, so 24/05 becomes year 124 and month 4,
    // which is May 2024.
    tm.tm_year += 100;
    tm.tm_mon -= 1;
    // The setting is kept as a difference from the host clock, so the phone's time keeps running.
    // The fields are taken as UTC, matching gmtime_r in the query above.
    image_->clock_offset = timegm(&tm) - std::time(nullptr);
    changed_ = true;
    return "";
  }
  // The value is checked but has no effect on the engine.
  if (name == "+CFUN") return query ? Info("+CFUN: 1") : test ? Info("+CFUN: (0,1),(0)") : (arg == "1" || arg == "0" ? "" : CmeError(3));
  if (name == "+CHUP" || name == "+CLIP" || name == "+CRC" || name == "+CSSN" || name == "+CMER") return "";
  if (name == "+CPROT") return Error();  // the phones have no protocol switch of this kind
  if (name == "+CNMI") return query ? Info("+CNMI: 1,1,0,2,1") : test ? Info("+CNMI: (0-2),(0-3),(0,2),(0-2),(1)") : "";
  if (name == "+CSMS") return query ? Info("+CSMS: 0,1,1,1") : test ? Info("+CSMS: (0)") : (arg == "0" ? Info("+CSMS: 1,1,1") : CmsError(303));
  if (name == "+CMGF") {
    if (test) return Info("+CMGF: (0)");
    if (query) return Info("+CMGF: 0");
    // Only PDU mode exists, so message bodies are always hex text.
    return arg == "0" ? "" : CmsError(303);
  }
  if (name == "+CPBS" || name == "+CPBR" || name == "+CPBW") return Phonebook(cmd);
  if (name == "+CPMS" || name == "+CMGL" || name == "^SMGL" || name == "+CMGR" || name == "+CMGD" ||
      name == "+CMGW" || name == "+CMGS" || name == "+CMSS")
    return Sms(cmd);
  if (name == "^SBNR" || name == "^SBNW") return Objects(cmd);
  if (name == "^SDBR") {
    if (!test) return CmeError(4);
    return Info("^SDBR: (1-" + std::to_string(image_->phonebooks["ME"].capacity) + ")");
  }
  if (name == "^SRTC") return tail.empty() || test ? "" : Error();
  if (name == "^SBFB") {
    if (!model_.bfb) return Error();
    if (test) return Info("^SBFB: (0-1)");
    // Nothing switches here; the action travels out in the Output, and the caller has to act on
    // it.
    if (arg == "1") *action = Action::kEnterBfb;
    else if (arg == "0") *action = Action::kLeaveBfb;
    else return Error();
    return "";
  }
  // Unknown commands get plain ERROR whatever +CMEE is set to.
  return Error();
}

// Takes the whole command again and splits it the same way as RunCommand, which has already
// applied the fault check. Reads and writes go to the storage last chosen with +CPBS.
std::string AtEngine::Phonebook(const std::string& cmd) {
  size_t eq = cmd.find_first_of("=?");
  std::string name = Upper(cmd.substr(0, eq));
  std::string tail = eq == std::string::npos ? "" : cmd.substr(eq);
  std::string arg = tail.size() > 1 && tail[0] == '=' ? tail.substr(1) : "";
  bool test = tail == "=?", query = tail == "?";
  auto& books = image_->phonebooks;
  if (name == "+CPBS") {
    if (test) return Info("+CPBS: (\"SM\",\"ME\")");
    if (query) {
      const auto& book = books[phonebook_];
      return Info("+CPBS: \"" + phonebook_ + "\"," + std::to_string(book.entries.size()) + "," + std::to_string(book.capacity));
    }
    std::string store = Upper(Unquote(arg));
    if (store == "0053004D") store = "SM";
    if (store == "004D0045") store = "ME";
    // The name must be one of the two known storages and also be present in the image, since
    // operator[] would otherwise create an empty book.
    if (!books.count(store) || (store != "SM" && store != "ME")) return CmeError(3);
    phonebook_ = store;
    return "";
  }
  auto& book = books[phonebook_];
  if (name == "+CPBR") {
    if (test)
      return Info("+CPBR: (1-" + std::to_string(book.capacity) + "),20," + std::to_string(NameLimit(phonebook_)));
    auto a = Args(arg);
    int first, last;
    if (a.size() > 2 || !ToInt(a[0], &first)) return CmeError(21);
    last = first;
    if (a.size() == 2 && !ToInt(a[1], &last)) return CmeError(21);
    // A range reaching past the capacity is refused as a whole, not shortened.
    if (first < 1 || last < first || last > book.capacity) return CmeError(21);
    std::string out;
    // Starts at the first occupied entry at or after first. Free entries are passed over, so an
    // empty range answers OK alone.
    for (auto it = book.entries.lower_bound(first); it != book.entries.end() && it->first <= last; ++it)
      out += Info("+CPBR: " + std::to_string(it->first) + ",\"" + it->second.number + "\"," +
                  std::to_string(it->second.type) + ",\"" + EncodeText(it->second.name) + "\"");
    return out;
  }
  // +CPBW
  if (test)
    return Info("+CPBW: (1-" + std::to_string(book.capacity) + "),20,(129,145,161),"+ std::to_string(NameLimit(phonebook_)));
  auto a = Args(arg);
  int index = 0;
  // An omitted index leaves 0, meaning "find a free entry" further down; an explicit 0 is refused.
  if (!a[0].empty() && (!ToInt(a[0], &index) || index < 1 || index > book.capacity)) return CmeError(21);
  // An index alone deletes. Deleting a free entry still answers OK but does not mark the image as
  // changed.
  if (a.size() == 1) {  // delete
    if (index == 0) return CmeError(21);
    if (book.entries.erase(index)) changed_ = true;
    return "";
  }
  std::string number = Unquote(a[1]);
  // Length decides the error code: 26 for more than 20 characters, 27 for a wrong character.
  if (!ValidNumber(number)) return CmeError(number.size() > 20 ? 26 : 27);
  // Used when the type field is missing or empty.
  int type = !number.empty() && number[0] == '+' ? 145 : 129;
  if (a.size() > 2 && !a[2].empty() && !ToInt(a[2], &type)) return CmeError(3);
  std::string text;
  if (a.size() > 3 && !DecodeText(Unquote(a[3]), &text)) return CmeError(3);
  // The name is limited in characters, so "é" counts once although it takes two bytes in UTF-8.
  std::vector<uint32_t> cps;
  DecodeUtf8(text, &cps);
  if (static_cast<int>(cps.size()) > NameLimit(phonebook_)) return CmeError(24);
  if (index == 0) {
    // Takes the lowest free index: with 1, 2 and 4 in use the entry goes to 3. If none is free,
    // index stays 0 and memory full is reported.
    for (int i = 1; i <= book.capacity && index == 0; ++i)
      if (!book.entries.count(i)) index = i;
    if (index == 0) return CmeError(20);
  }
  // An index given by the host overwrites whatever entry was there.
  book.entries[index] = PhonebookEntry{number, type, text};
  changed_ = true;
  return "";
}

// Listing, reading and deleting use mem_read_, while writing and sending from storage use
// mem_write_. +CMGW and +CMGS only open the prompt here; FinishPrompt does the rest.
std::string AtEngine::Sms(const std::string& cmd) {
  size_t eq = cmd.find_first_of("=?");
  std::string name = Upper(cmd.substr(0, eq));
  std::string tail = eq == std::string::npos ? "" : cmd.substr(eq);
  std::string arg = tail.size() > 1 && tail[0] == '=' ? tail.substr(1) : "";
  bool test = tail == "=?", query = tail == "?";
  auto& stores = image_->sms;
  // Used count and capacity, in the form the +CPMS answers need.
  auto counts = [&](const std::string& mem) {
    const auto& s = stores[mem];
    return std::to_string(s.messages.size()) + "," + std::to_string(s.capacity);
  };
  if (name == "+CPMS") {
    if (test) return Info("+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")");
    if (query)
      return Info("+CPMS: \"" + mem_read_ + "\"," + counts(mem_read_) + ",\"" + mem_write_ + "\"," + counts(mem_write_) +
                  ",\"" + mem_receive_ + "\"," + counts(mem_receive_));
    auto a = Args(arg);
    if (a.size() > 3) return CmsError(302);
    std::vector<std::string> mems;
    for (const auto& m : a) {
      std::string v = Upper(Unquote(m));
      if (v != "SM" && v != "ME") return CmsError(302);
      mems.push_back(v);
    }
    // Assigned only after all names have been checked, so a bad one leaves the selection
    // unchanged. Omitted second and third names keep their storages.
    mem_read_ = mems[0];
    if (mems.size() > 1) mem_write_ = mems[1];
    if (mems.size() > 2) mem_receive_ = mems[2];
    return Info("+CPMS: " + counts(mem_read_) + "," + counts(mem_write_) + "," + counts(mem_receive_));
  }
  auto& store = stores[mem_read_];
  if (name == "+CMGL" || name == "^SMGL") {
    if (test) return Info(name.substr(1) == "CMGL" ? "+CMGL: (0-4)" : "^SMGL: (0-4)");
    // Without an argument only messages with status 0 are listed; 4 lists all of them.
    int stat = 0;
    if (!arg.empty() && !ToInt(arg, &stat)) return CmsError(304);
    if (tail.empty()) stat = 0;
    if (stat > 4) return CmsError(304);
    std::string out;
    std::string prefix = name == "+CMGL" ? "+CMGL: " : "^SMGL: ";
    for (auto& [index, m] : store.messages) {
      if (stat != 4 && m.stat != stat) continue;
      // The announced length leaves out the service-centre field although the hex includes it: 20
      // bytes with a first byte of 7 are listed with length 12 and 40 hex digits.
      out += "\r\n" + prefix + std::to_string(index) + "," + std::to_string(m.stat) + ",," +
             std::to_string(TpduLength(m.pdu)) + "\r\n" + ToHex(m.pdu);
      if (name == "+CMGL" && m.stat == 0) {  // listing marks received messages as read; ^SMGL leaves them
        m.stat = 1;
        changed_ = true;
      }
    }
    return out.empty() ? "" : out + "\r\n";
  }
  if (name == "+CMGR" || name == "+CMGD" || name == "+CMSS") {
    if (test) return "";
    auto a = Args(arg);
    int index;
    if (!ToInt(a[0], &index)) return CmsError(321);
    // +CMSS sends from the write storage, so its index refers to a different list than +CMGR and
    // +CMGD when the two differ.
    auto& target = name == "+CMSS" ? stores[mem_write_] : store;
    auto it = target.messages.find(index);
    if (it == target.messages.end()) return CmsError(321);
    if (name == "+CMGR") {
      std::string out = "\r\n+CMGR: " + std::to_string(it->second.stat) + ",," + std::to_string(TpduLength(it->second.pdu)) + "\r\n" + ToHex(it->second.pdu) + "\r\n";
      // Marked as read only after the answer is built, so the first read still reports status 0.
      if (it->second.stat == 0) {
        it->second.stat = 1;
        changed_ = true;
      }
      return out;
    }
    if (name == "+CMGD") {
      target.messages.erase(it);
      changed_ = true;
      return "";
    }
    it->second.stat = 3;
    changed_ = true;
    // The counter keeps growing and only its low byte is reported: 255 is followed by 0.
    return Info("+CMSS: " + std::to_string(next_reference_++ & 0xFF));
  }
  // +CMGW, +CMGS: announce the TPDU length, then the phone prompts for the hex text.
  if (test) return "";
  auto a = Args(arg);
  int length;
  // This is the length without the service-centre field; FinishPrompt compares it with the text
  // that arrives.
  if (!ToInt(a[0], &length) || length < 1 || length > 176) return CmsError(304);
  int stat = 2;
  if (name == "+CMGW" && a.size() > 1 && (!ToInt(a[1], &stat) || stat > 3)) return CmsError(304);
  // Setting prompt_ makes Input treat the following bytes as the body and makes Execute leave out
  // the OK.
  prompt_ = name == "+CMGW" ? Prompt::kCmgw : Prompt::kCmgs;
  prompt_length_ = length;
  prompt_stat_ = stat;
  return "\r\n> ";
}

// Reads, deletes or starts writing one part of an object. A long object is written by repeated
// commands, with the object_ members carrying the transfer from one part to the next.
std::string AtEngine::Objects(const std::string& cmd) {
  size_t eq = cmd.find_first_of("=?");
  std::string name = Upper(cmd.substr(0, eq));
  std::string tail = eq == std::string::npos ? "" : cmd.substr(eq);
  std::string arg = tail.size() > 1 && tail[0] == '=' ? tail.substr(1) : "";
  bool test = tail == "=?";
  struct Range { const char* kind; int last; };
  // The highest index per kind; counting starts at 0.
  static const Range ranges[] = {{"bmp", 3}, {"mid", 4}, {"vcf", 500}, {"vcs", 500}};
  if (test) {
    if (name == "^SBNW") return Info("^SBNW: (\"bmp\",(0-3)),(\"mid\",(0-4)),(\"vcf\",(0-500)),(\"vcs\",(0-500))");
    return Info("^SBNR: (\"bmp\",(0-3)),(\"mid\",(0-4)),(\"vcf\",(0-500)),(\"vcs\",(0-500))");
  }
  auto a = Args(arg);
  std::string kind = Unquote(a[0]);
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Range* range = nullptr;
  for (const Range& r : ranges)
    if (kind == r.kind) range = &r;
  int index;
  if (!range || a.size() < 2 || !ToInt(a[1], &index)) return CmeError(3);
  if (index > range->last) return CmeError(21);
  // Address book and calendar entries are the files the phone keeps for them; pictures and melodies are slots.
  FileNode* folder = nullptr;
  std::string file_name = std::to_string(index) + "." + kind;
  if (kind == "vcf" || kind == "vcs") {
    const char* path = kind == "vcf" ? "telecom/pb" : "telecom/cal";
    // Missing folders are created here, even for a read. Further down, a null folder means that
    // the object lives in a numbered slot.
    folder = image_->files.Resolve(path);
    if (!folder) {
      FileNode* telecom = FileTree::Find(image_->files.root(), "telecom");
      if (!telecom) telecom = FileTree::AddChild(image_->files.root(), "telecom", true);
      folder = FileTree::AddChild(telecom, kind == "vcf" ? "pb" : "cal", true);
    }
  }
  auto& objects = image_->objects[kind];
  if (name == "^SBNR") {
    const std::vector<uint8_t>* found = nullptr;
    if (folder) {
      FileNode* file = FileTree::Find(folder, file_name);
      if (file && !file->folder) found = &file->data;
    } else if (auto it = objects.find(index); it != objects.end()) {
      found = &it->second;
    }
    if (!found || found->empty()) return "";  // a free slot answers OK alone
    const auto& data = *found;
    // Rounds up: 400 bytes give (400 + 175) / 176 = 3 parts of 176, 176 and 48 bytes.
    size_t parts = (data.size() + kObjectPart - 1) / kObjectPart;
    std::string out;
    for (size_t p = 0; p < parts; ++p) {
      size_t begin = p * kObjectPart, n = std::min(kObjectPart, data.size() - begin);
      out += "\r\n^SBNR: \"" + kind + "\"," + std::to_string(index) + "," + std::to_string(p + 1) + "," +
             std::to_string(parts) + "\r\n" +
             ToHex(std::vector<uint8_t>(data.begin() + static_cast<long>(begin), data.begin() + static_cast<long>(begin + n)));
    }
    return out + "\r\n";
  }
  // ^SBNW
  if (a.size() == 3) {
    int zero;
    // Three arguments with a final 0 delete the object. A missing object also answers OK, without
    // marking a change.
    if (!ToInt(a[2], &zero) || zero != 0) return CmeError(3);
    if (folder) {
      if (FileNode* file = FileTree::Find(folder, file_name); file && !file->folder) {
        FileTree::Remove(file);
        changed_ = true;
      }
    } else if (objects.erase(index)) {
      changed_ = true;
    }
    return "";
  }
  int part, parts;
  if (a.size() != 4 || !ToInt(a[2], &part) || !ToInt(a[3], &parts) || part < 1 || part > parts || parts > 400)
    return CmeError(3);
  // object_part_ is the last part actually received, so after part 2 of 3 the next one must be
  // part 3 of the same kind, index and count.
  bool continues = object_kind_ == kind && object_index_ == index && object_parts_ == parts && part == object_part_ + 1;
  if (part == 1) {
    // Part 1 starts over and drops whatever an unfinished transfer had collected.
    object_data_.clear();
  } else if (!continues) {
    // An empty kind matches no object, so after a part out of sequence the host has to begin again
    // with part 1.
    object_kind_.clear();
    return CmeError(3);
  }
  object_kind_ = kind;
  object_index_ = index;
  object_parts_ = parts;
  prompt_ = Prompt::kSbnw;
  // For an object this member holds the part number, not a length.
  prompt_length_ = part;
  return "\r\n> ";
}

// Completes the command that opened the prompt and returns the full result, OK included, because
// Execute adds nothing here.
std::string AtEngine::FinishPrompt(const std::string& hex) {
  Prompt kind = prompt_;
  // Cleared first, so that on each return below the next bytes are read as commands again.
  prompt_ = Prompt::kNone;
  std::vector<uint8_t> bytes;
  bool hex_ok = FromHex(hex, &bytes);
  if (kind == Prompt::kSbnw) {
    // An unusable part ends the whole transfer; the host must restart with part 1.
    if (!hex_ok || bytes.empty() || bytes.size() > kObjectPart) {
      object_kind_.clear();
      return CmeError(3);
    }
    object_data_.insert(object_data_.end(), bytes.begin(), bytes.end());
    object_part_ = prompt_length_;
    // The image is touched only when the last part is in, so an abandoned transfer leaves the old
    // object in place.
    if (object_part_ == object_parts_) {
      if (object_kind_ == "vcf" || object_kind_ == "vcs") {
        // Resolved again, because no folder pointer is kept between the command and its text.
        FileNode* folder = image_->files.Resolve(object_kind_ == "vcf" ? "telecom/pb" : "telecom/cal");
        std::string file_name = std::to_string(object_index_) + "." + object_kind_;
        FileNode* file = folder ? FileTree::Find(folder, file_name) : nullptr;
        if (folder && !file) file = FileTree::AddChild(folder, file_name, false);
        if (file && !file->folder) {
          file->data = std::move(object_data_);
          file->modified = std::time(nullptr);
        }
      } else {
        image_->objects[object_kind_][object_index_] = std::move(object_data_);
      }
      // A moved-from vector has unspecified contents, so it is cleared before the next transfer.
      object_data_.clear();
      object_kind_.clear();
      object_part_ = 0;
      changed_ = true;
    }
    return Ok();
  }
  // The announced length is at least 1, so a malformed PDU, measured as -1, fails here too. That
  // guarantees the byte read on the next line exists.
  if (!hex_ok || TpduLength(bytes) != prompt_length_) return CmsError(304);
  // The first TPDU byte, just after the service-centre field; its two low bits give the message
  // type.
  uint8_t first = bytes[size_t{bytes[0]} + 1];
  if (kind == Prompt::kCmgs) {
    if ((first & 0x03) != 0x01) return CmsError(304);  // only SMS-SUBMIT can be sent
    return Info("+CMGS: " + std::to_string(next_reference_++ & 0xFF)) + Ok();
  }
  auto& store = image_->sms[mem_write_];
  int index = 0;
  // The lowest free index is used, counting from 1; a full storage gives error 322.
  for (int i = 1; i <= store.capacity && index == 0; ++i)
    if (!store.messages.count(i)) index = i;
  if (index == 0) return CmsError(322);
  // Stored with the service-centre field in front, the form that listing and TpduLength expect.
  store.messages[index] = StoredSms{prompt_stat_, bytes};
  changed_ = true;
  return Info("+CMGW: " + std::to_string(index)) + Ok();
}

}  // namespace phonesim
