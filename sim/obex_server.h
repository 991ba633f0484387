// The phone's OBEX file server: answers one request packet at a time against the in-memory file tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/file_tree.h"

namespace phonesim {

class ObexServer {
 public:
  // The largest answer packet the phone sends, whatever the client announced: the data frame
  // carrying it fills at most 14 chunks (448 payload bytes, 490 bytes on the line), because the
  // phone's cable clients take a whole answer frame from one read of 500 bytes.
  static constexpr size_t kMaxAnswer = 448 - 7;

  // `max_request`: the largest request packet the phone takes, announced in its CONNECT answer.
  ObexServer(FileTree* files, size_t max_request) : files_(files), max_request_(max_request) {}
  // Handles one complete request packet and returns the answer packet.
  std::vector<uint8_t> Handle(const std::vector<uint8_t>& request);
  // Forgets the connection and any transfer under way (link lost, BFB mode left).
  void Reset();
  bool connected() const { return connected_; }
  // True once a request has changed the file tree since the last call.
  bool TakeChanged();

  // Name header value (big-endian UTF-16, terminating zero optional) to UTF-8, including the
  // marker form: U+001F followed by one UTF-8 byte per 16-bit unit.
  static bool DecodeName(const uint8_t* data, size_t size, std::string* out);
  // A name as it appears in a folder listing: ASCII as is; otherwise 0x1F and every UTF-8 byte
  // re-encoded as if it were a Latin-1 character.
  static std::string ListingName(const std::string& utf8);
  std::string Listing(FileNode* folder);

 private:
  struct Headers;
  std::vector<uint8_t> HandleConnect(const std::vector<uint8_t>& request);
  std::vector<uint8_t> HandleGet(const Headers& h);
  std::vector<uint8_t> HandlePut(const Headers& h, bool final);
  std::vector<uint8_t> HandleSetPath(const std::vector<uint8_t>& request, const Headers& h);
  std::vector<uint8_t> NextGetAnswer();
  std::vector<uint8_t> Move(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to);
  FileNode* ResolvePath(const std::vector<uint8_t>& path, bool parent_only, std::string* leaf);

  FileTree* files_;
  size_t max_request_;
  FileNode* current_ = nullptr;
  bool connected_ = false;
  bool changed_ = false;
  size_t max_answer_ = kMaxAnswer;
  // GET under way.
  std::vector<uint8_t> get_data_;
  size_t get_pos_ = 0;
  bool get_active_ = false;
  bool get_first_ = false;
  // PUT under way.
  bool put_active_ = false;
  std::string put_name_;
  FileNode* put_folder_ = nullptr;
  std::vector<uint8_t> put_data_;
};

}  // namespace phonesim
