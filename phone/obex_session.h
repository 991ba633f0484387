// The OBEX session: requests to the phone's file system carried by the BFB
// channel's data frames — connect, set path, get, put, delete, rename, the
// folder listing and the memory queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phone/bfb_channel.h"
#include "phone/folder_entry.h"
#include "phone/paged_buffer.h"
#include "phone/transfer_progress.h"

namespace phonaria {

// The phone's memory as its answers tell it; a value an answer leaves out is nullopt.
struct MemoryInfo {
  std::optional<long long> total;
  std::optional<long long> free;
};

class ObexSession {
 public:
  explicit ObexSession(BfbChannel& bfb) : bfb_(bfb) {}

  // Opens the session once the phone is framed; true when the phone accepts it.
  bool Connect();
  // Closes it; the answer does not matter.
  void Disconnect();

  bool SetPath(const std::optional<std::u16string>& name, bool create);
  // `path` uses "\" as separator; a leading "\" starts at the root.
  bool ChangeFolder(std::string_view path, bool create);
  // One folder of the current one by its whole name: a "\" in a name the phone listed is part
  // of that name, not a separator. LeaveFolder goes back to the parent.
  bool EnterFolder(std::string_view name, bool create);
  bool LeaveFolder();
  // The entries of the current folder (see ParseFolderListing); nullopt when
  // the listing could not be read or does not fit its buffer.
  std::optional<FolderEntryList> ListFolder(std::string_view filter, bool folders);
  // A whole file of the current folder; nullopt when it could not be read or
  // is larger than `capacity` (a file is never delivered cut).
  std::optional<std::vector<std::uint8_t>> GetFile(std::string_view name, std::size_t capacity);
  // The first `limit` bytes of a file; the rest is still fetched so that the
  // phone finishes the request. nullopt when nothing was read.
  std::optional<std::string> GetFileStart(std::string_view name, std::size_t limit);
  // Deletes the file, then puts the new one in packets filled to the phone's maximum packet
  // length (at most this program's own).
  bool PutFile(std::string_view name, std::span<const std::uint8_t> data,
               const TransferProgress& progress);
  bool DeleteFile(std::string_view name);
  // Paths use "/" and start at the root.
  bool RenameFile(std::string_view old_path, std::string_view new_path);
  // nullopt when a query failed.
  std::optional<MemoryInfo> ReadMemoryInfo();
  bool FormatMemory();

 private:
  static constexpr int kTimeoutMs = 5000;
  static constexpr int kTries = 5;

  std::optional<std::vector<std::uint8_t>> Request(const std::vector<std::uint8_t>& packet,
                                                   int timeout_ms = kTimeoutMs, int tries = kTries);
  // True when the answer is at least a whole header and says success.
  bool RequestOk(const std::vector<std::uint8_t>& packet, int timeout_ms = kTimeoutMs);
  enum class Overflow { kDrop, kCut };
  // The GET loop: the request, then bare GETs while the phone answers "continue".
  bool GetObject(const std::vector<std::uint8_t>& request, PagedBuffer& out, Overflow overflow);

  BfbChannel& bfb_;
  // The largest packet the phone takes, from its CONNECT answer; until then the least any
  // OBEX peer must take.
  std::size_t peer_max_packet_ = kLeastMaxPacket;
  static constexpr std::size_t kLeastMaxPacket = 255;
};

}  // namespace phonaria
