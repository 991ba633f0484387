/*
 * Runs the simulated phone on one thread, which reads the pty and hands the bytes to the AT engine
 * or, in BFB mode, through chunks and data frames to the OBEX server. Replies return through
 * SendReply, where the configured faults may delay, spoil or cut them. An OBEX answer stays in
 * pending_answer_ until the host acknowledges it, and Run repeats it meanwhile. Start must succeed
 * before Settle is of use, and Stop joins the thread before the last save. Other threads reach the
 * loop through flags and the wake_ pipe.
 */
#include "sim/server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace phonesim {

namespace {

constexpr long kResendMs = 600;     // an unacknowledged OBEX answer is repeated after this pause
// Repeats after the first sending, so an answer goes out at most four times.
constexpr int kResends = 3;
constexpr long kDropDeafMs = 1000;  // a dropped link stays dead this long

std::string Hex(uint8_t b) {
  char buf[4];
  snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

}  // namespace

Server::Server(const Options& options) : options_(options) {}

Server::~Server() { Stop(); }

bool Server::Start(std::string* error) {
  if (options_.obex_max_request < 255 || options_.obex_max_request > 0xFFFF) {
    *error = "the OBEX maximum packet length must be 255 to 65535";
    return false;
  }
  if (!LookupModel(options_.model, &model_)) {
    *error = "unknown model " + options_.model + " (S55, S35, 6688 or MODEM)";
    return false;
  }
  if (!options_.image_dir.empty() && !image_.Load(options_.image_dir, error)) return false;
  // An image that names no stores still gets both, with these capacities; one that names a single
  // store keeps just that one.
  if (image_.phonebooks.empty()) {
    image_.phonebooks["SM"].capacity = 250;
    image_.phonebooks["ME"].capacity = 500;
  }
  if (image_.sms.empty()) {
    image_.sms["SM"].capacity = 30;
    image_.sms["ME"].capacity = 100;
  }
  // The phone always has its address-book and calendar folders, also when empty.
  FileNode* telecom = FileTree::Find(image_.files.root(), "telecom");
  if (!telecom) telecom = FileTree::AddChild(image_.files.root(), "telecom", true);
  for (const char* folder : {"pb", "cal"})
    if (!FileTree::Find(telecom, folder)) FileTree::AddChild(telecom, folder, true);
  for (const std::string& f : options_.faults)
    if (!faults_.Add(f)) {
      *error = "bad fault " + f;
      return false;
    }
  if (!options_.transcript_path.empty() && !transcript_.Open(options_.transcript_path)) {
    *error = "cannot write the transcript " + options_.transcript_path;
    return false;
  }
  if (!port_.Open(error)) return false;
  if (!options_.link_path.empty()) {
    std::error_code ec;
    // A link left by an earlier run would make create_symlink fail. The result of the removal does
    // not matter, since `ec` is set again by the next call.
    std::filesystem::remove(options_.link_path, ec);
    std::filesystem::create_symlink(port_.slave_path(), options_.link_path, ec);
    if (ec) {
      *error = "cannot link " + options_.link_path + ": " + ec.message();
      return false;
    }
  }
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = "cannot create a pipe";
    return false;
  }
  at_ = std::make_unique<AtEngine>(&image_, model_, &faults_);
  obex_ = std::make_unique<ObexServer>(&image_.files, options_.obex_max_request);
  transcript_.Note("phone " + model_.key + " on " + port_.slave_path());
  // The thread starts last because Run uses the port, the pipe and both engines without checking
  // that they exist.
  thread_ = std::thread([this] { Run(); });
  return true;
}

// May be called again, as the destructor does: by then the thread is no longer joinable, the link
// path is empty and the descriptors are -1.
void Server::Stop() {
  if (thread_.joinable()) {
    stop_ = true;
    // The byte ends a poll under way at once. Should the write fail, Run still sees stop_ when its
    // poll times out, after at most 200 ms.
    if (write(wake_[1], "x", 1) < 0) {
    }
    thread_.join();
  }
  // This comes after the join, since the thread calls Persist too and changes the image while it
  // runs.
  Persist();
  if (!options_.link_path.empty()) {
    std::error_code ec;
    std::filesystem::remove(options_.link_path, ec);
    options_.link_path.clear();
  }
  for (int& fd : wake_)
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
}

void Server::Persist() {
  // Both flags are taken before they are combined. A direct || would skip the OBEX flag whenever
  // the AT flag is set, and the same change would cause a second save later.
  bool at_changed = at_ && at_->TakeChanged();
  bool obex_changed = obex_ && obex_->TakeChanged();
  bool changed = at_changed || obex_changed;
  if (!changed || !options_.persist || options_.image_dir.empty()) return;
  std::string error;
  if (!image_.Save(options_.image_dir, &error)) transcript_.Note("persist failed: " + error);
}

// Waits in slices of 1 to 50 ms and looks at stop_ between them, so that a long delay does not
// hold up Stop.
void Server::SleepMs(long ms) {
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (!stop_ && Clock::now() < until) {
    pollfd p{wake_[0], POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    poll(&p, 1, static_cast<int>(std::max<long>(1, std::min<long>(left, 50))));
  }
}

void Server::Run() {
  uint8_t buf[4096];
  while (!stop_) {
    int timeout = 200;
    if (!pending_answer_.empty()) {
      // The poll must end when a repeat is due: with 600 ms left it waits 200, with 50 left it
      // waits 50, and with the time already past it returns at once.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(resend_at_ - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<long>(left, 0, 200));
    }
    pollfd fds[2] = {{port_.master_fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int r = poll(fds, 2, timeout);
    if (stop_) break;
    // A BREAK is dealt with before the input is read, so bytes read in the same round are already
    // taken as AT text.
    if (break_requested_.exchange(false)) {
      transcript_.Note("BREAK");
      if (mode_ == Mode::kBfb) LeaveBfb("BREAK");
    }
    if (r > 0 && (fds[1].revents & POLLIN)) {
      // The pipe is emptied, or each later poll would return at once. It is non-blocking, so the
      // loop ends when nothing is left.
      while (read(wake_[0], buf, sizeof buf) > 0) {
      }
    }
    if (r > 0 && (fds[0].revents & POLLIN)) {
      ssize_t n = read(port_.master_fd(), buf, sizeof buf);
      if (n > 0) {
        Bytes data(buf, buf + n);
        transcript_.Bytes('<', data);
        if (options_.throttle) {
          // The bytes cannot have arrived faster than the line carries them.
          std::this_thread::sleep_for(std::chrono::microseconds(LineMicros(data.size(), port_.HostSpeed())));
        }
        last_input_ = Clock::now();
        // A host still sending is not yet listening (some clients send the tail of a packet again in
        // further frames before they read): the unacknowledged answer is repeated only once the line
        // has been quiet for the pause, or it would pile up unread in front of later answers.
        if (!pending_answer_.empty()) resend_at_ = last_input_ + std::chrono::milliseconds(kResendMs);
        // Input is read even while the link is down and then thrown away; left in the pty, it
        // would be handled after the pause as if it had just arrived.
        if (Clock::now() < deaf_until_) {
          transcript_.Note("link down: input lost");
        } else {
          HandleInput(data);
          Persist();
        }
      }
    } else if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
      // After a hang-up poll returns immediately, and without this pause the loop would spin.
      SleepMs(20);
    }
    if (!pending_answer_.empty() && Clock::now() >= resend_at_) {
      // The count allows three repeats, and when a fourth falls due the answer is given up.
      // Clearing it matters beyond the repeats: while it is set, HandleChunk ignores new requests.
      // A repeat silenced by a fault ends the waiting in the same way.
      if (resends_left_-- > 0 && mode_ == Mode::kBfb && !faults_.CountCommandSilenced()) {
        transcript_.Note("repeating the unacknowledged answer");
        Send(pending_answer_);
        resend_at_ = Clock::now() + std::chrono::milliseconds(kResendMs);
      } else {
        pending_answer_.clear();
      }
    }
    if (Clock::now() - last_input_ > std::chrono::seconds(1)) {
      // An idle host may have closed the device after marking it exclusive; let it open it again.
      port_.ReleaseExclusive();
      // Moving the time forward limits the release to about once a second on an idle line.
      last_input_ = Clock::now();
    }
    ++rounds_;
  }
}

// Waits until the loop has gone through a full round begun after the call. One round is not
// enough, because the one under way may have polled before the host's latest bytes came: at
// rounds_ = 7, reaching 8 may only finish that round, while 9 proves a fresh one. It must be
// called from a thread other than the loop's, which could not advance while waiting here.
bool Server::Settle() {
  if (!thread_.joinable() || stop_) return false;
  const std::uint64_t target = rounds_ + 2;
  if (write(wake_[1], "x", 1) < 0) return false;
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  while (rounds_ < target) {
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Server::HandleInput(const Bytes& data) {
  if (mode_ == Mode::kAt) HandleAt(data);
  else HandleBfb(data);
}

void Server::Send(const Bytes& bytes) {
  transcript_.Bytes('>', bytes);
  // In BFB mode a throttled frame reaches the host whole: cable clients take each answer frame
  // from a single read of the line.
  PtyPort::Pacing pacing = !options_.throttle     ? PtyPort::Pacing::kNone
                           : mode_ == Mode::kBfb ? PtyPort::Pacing::kWhole
                                                 : PtyPort::Pacing::kStream;
  if (!port_.Write(bytes, pacing, &stop_)) transcript_.Note("host does not read: output lost");
}

// Returns false when the link was dropped on the way; the session is then reset and the caller
// must not go on with it. The order is delay, garbage, reply. `transfer` marks replies that count
// towards the transfer limit.
bool Server::SendReply(Bytes bytes, bool transfer) {
  long delay = faults_.DelayMs();
  if (delay > 0) SleepMs(delay);
  Bytes garbage = faults_.TakeGarbage();
  if (!garbage.empty()) {
    transcript_.Note("fault: garbage");
    Send(garbage);
  }
  if (transfer) {
    long allowed = faults_.CountTransfer(static_cast<long>(bytes.size()));
    // A negative value means no cut. Otherwise it is the number of bytes that still go out: with
    // 100 allowed, a reply of 490 bytes ends after 100 and the link drops.
    if (allowed >= 0) {
      bytes.resize(static_cast<size_t>(allowed));
      Send(bytes);
      DropLink();
      return false;
    }
  }
  Send(bytes);
  return true;
}

void Server::DropLink() {
  transcript_.Note("fault: link dropped");
  if (mode_ == Mode::kBfb) LeaveBfb("link dropped");
  at_->Reset();
  inbuf_.clear();
  deaf_until_ = Clock::now() + std::chrono::milliseconds(kDropDeafMs);
}

// Clears all that belongs to the framed session. A half-received chunk or an unacknowledged answer
// left here would turn up in the next session.
void Server::LeaveBfb(const std::string& why) {
  transcript_.Note("AT mode (" + why + ")");
  mode_ = Mode::kAt;
  phone_speed_ = 0;
  obex_->Reset();
  assembler_.Reset();
  inbuf_.clear();
  pending_answer_.clear();
}

void Server::HandleAt(const Bytes& data) {
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  for (AtEngine::Output& o : at_->Input(text, false)) {
    if (!o.reply) {
      // Output that is not a reply skips the delay and garbage of SendReply and asks a different
      // fault check, so CountCommandSilenced is called once for each reply.
      if (!faults_.NextCommandSilenced()) Send(Bytes(o.text.begin(), o.text.end()));
      continue;
    }
    // A silenced reply also loses its action: if the answer to the BFB command is suppressed, the
    // phone stays in AT mode.
    if (faults_.CountCommandSilenced()) {
      transcript_.Note("fault: silent");
      continue;
    }
    if (!SendReply(Bytes(o.text.begin(), o.text.end()), false)) return;
    if (o.action == AtEngine::Action::kEnterBfb) {
      // The mode changes only after the reply has gone out, so the host still gets it as plain
      // text at AT pacing.
      mode_ = Mode::kBfb;
      phone_speed_ = 57600;
      inbuf_.clear();
      assembler_.Reset();
      transcript_.Note("BFB mode at 57600");
      // Whatever followed the command in the same read belongs to the framed mode.
    }
  }
}

void Server::HandleBfb(const Bytes& data) {
  // A chunk may be spread over several reads; an incomplete one waits in inbuf_ for the next call.
  inbuf_.insert(inbuf_.end(), data.begin(), data.end());
  Chunk chunk;
  // The mode is checked for each chunk, because handling one can leave BFB mode, and the remaining
  // bytes are then no longer frames.
  while (mode_ == Mode::kBfb) {
    ChunkReader::Status s = chunks_.Next(inbuf_, &chunk);
    if (s == ChunkReader::Status::kNeedMore) break;
    if (s == ChunkReader::Status::kBad) {
      transcript_.Note("bad chunk header, byte skipped");
      continue;
    }
    HandleChunk(chunk);
  }
}

void Server::SendFrame(uint8_t type, const Bytes& payload, bool transfer) {
  Bytes wire = EncodeChunks(type, payload);
  if (faults_.NextFrameBadCheck()) {
    transcript_.Note("fault: bad check byte");
    // Only the copy on the wire is spoiled, so the host can recover from the repeat.
    wire[2] ^= 0x5A;
  }
  // Only data frames with more than two payload bytes wait for an acknowledgement; other frames
  // are sent once.
  if (type == kFrameData && payload.size() > 2) {
    pending_answer_ = EncodeChunks(type, payload);  // the repeat goes out intact
    resends_left_ = kResends;
  }
  if (!SendReply(wire, transfer)) pending_answer_.clear();
  // The pause counts from when the line has carried the answer.
  resend_at_ = Clock::now() + std::chrono::milliseconds(kResendMs);
}

void Server::HandleChunk(const Chunk& chunk) {
  switch (chunk.type) {
    case kFrameInterface: {
      if (faults_.CountCommandSilenced()) return transcript_.Note("fault: silent");
      Bytes answer = chunk.payload;
      // The interface frame is answered with its own payload and 0xAA added at the end.
      answer.push_back(0xAA);
      SendFrame(kFrameInterface, answer, false);
      return;
    }
    case kFrameSpeed: {
      if (faults_.CountCommandSilenced()) return transcript_.Note("fault: silent");
      if (!model_.high_speed) return transcript_.Note("speed frame ignored: this model stays at 57600");
      if (chunk.payload.empty()) return;
      Bytes answer = chunk.payload;
      answer[0] = 0xCC;
      // The answer goes out before phone_speed_ changes. Pacing does not depend on that field:
      // PtyPort goes by the speed the host has set.
      SendFrame(kFrameSpeed, answer, false);
      std::string digits;
      // The digits start after the first byte and end at the first other character. Fewer than
      // eight of them keep std::stoi within int, the largest value being 9999999; with none, the
      // speed stays as it is.
      for (size_t i = 1; i < chunk.payload.size() && std::isdigit(chunk.payload[i]); ++i)
        digits.push_back(static_cast<char>(chunk.payload[i]));
      if (!digits.empty() && digits.size() < 8) phone_speed_ = std::stoi(digits);
      transcript_.Note("phone now at " + std::to_string(phone_speed_));
      return;
    }
    case kFrameAt: {
      std::string_view text(reinterpret_cast<const char*>(chunk.payload.data()), chunk.payload.size());
      for (AtEngine::Output& o : at_->Input(text, true)) {
        if (faults_.CountCommandSilenced()) {
          transcript_.Note("fault: silent");
          continue;
        }
        SendFrame(kFrameAt, Bytes(o.text.begin(), o.text.end()), false);
        // The answer is framed and sent first, while the host still expects BFB frames.
        if (o.action == AtEngine::Action::kLeaveBfb) LeaveBfb("at^sbfb=0");
      }
      return;
    }
    case kFrameData: {
      // Received payloads count towards the same limit as the answers in SendReply. When it is
      // reached here, the frame is lost before it is assembled and gets no answer.
      long allowed = faults_.CountTransfer(static_cast<long>(chunk.payload.size()));
      if (allowed >= 0) return DropLink();
      switch (assembler_.Add(chunk.payload)) {
        case DataFrameAssembler::Status::kNeedMore: return;
        case DataFrameAssembler::Status::kAck:
          // The acknowledgement stops the repeats and lets the next request through.
          pending_answer_.clear();
          return;
        case DataFrameAssembler::Status::kBad:
          transcript_.Note("bad data frame (kind or CRC), ignored");
          return;
        case DataFrameAssembler::Status::kPacket:
          // One request at a time: until the host acknowledges the last answer, further frames
          // (some clients send the tail of a packet again in extra frames) are not requests.
          if (!pending_answer_.empty()) return transcript_.Note("data frame before the acknowledgement, ignored");
          HandleObexPacket(assembler_.sequence(), assembler_.packet());
          return;
      }
      return;
    }
    default:
      transcript_.Note("frame type " + Hex(chunk.type) + " ignored");
  }
}

// The packet's bytes 1 and 2 hold its own length, high byte first: 0x01 and 0x04 mean 260, and a
// packet of another size is dropped. `sequence` is the request's number and goes back in the
// answer's data frame.
void Server::HandleObexPacket(uint8_t sequence, const Bytes& packet) {
  // A frame whose packet is cut (some clients repeat the tail of a packet in further frames) gets no answer.
  if (packet.size() < 3 || ((size_t{packet[1]} << 8) | packet[2]) != packet.size())
    return transcript_.Note("incomplete OBEX packet ignored");
  if (faults_.CountCommandSilenced()) return transcript_.Note("fault: silent");
  // PUT and GET are listed twice because OBEX sets the top bit of the opcode on the final packet
  // of a request; a forced error applies to both forms.
  static const std::pair<uint8_t, const char*> names[] = {{0x80, "CONNECT"}, {0x81, "DISCONNECT"}, {0x02, "PUT"},
                                                          {0x82, "PUT"},     {0x03, "GET"},        {0x83, "GET"},
                                                          {0x85, "SETPATH"}, {0xFF, "ABORT"}};
  Bytes answer;
  // The forced error is a bare response of three bytes, with 00 03 as its length. It takes the
  // place of Handle, so the request changes neither the file tree nor a transfer under way.
  for (const auto& [op, name] : names)
    if (!packet.empty() && packet[0] == op && faults_.ForcesError(std::string("OBEX-") + name)) answer = {0xD0, 0x00, 0x03};
  if (answer.empty()) answer = obex_->Handle(packet);
  Bytes payload = EncodeDataPayload(kDataNext, sequence, answer);
  // This does not go through SendFrame, which would keep the spoiled payload for the repeat. Only
  // the last payload byte is flipped, before the chunks are built, so the chunk headers are right
  // and the host finds the error in the CRC. The intact answer follows as the repeat after 600 ms.
  if (faults_.NextAnswerBadCrc()) {
    transcript_.Note("fault: bad CRC");
    Bytes bad = payload;
    bad[bad.size() - 1] ^= 0xFF;
    Bytes wire = EncodeChunks(kFrameData, bad);
    pending_answer_ = EncodeChunks(kFrameData, payload);
    resends_left_ = kResends;
    if (!SendReply(wire, true)) pending_answer_.clear();
    resend_at_ = Clock::now() + std::chrono::milliseconds(kResendMs);
    return;
  }
  SendFrame(kFrameData, payload, true);
}

}  // namespace phonesim
