/*
 * Answers OBEX requests against the file tree, one complete packet in and one out. Handle checks
 * the packet, gathers its headers and passes them to the handler for the operation; CONNECT
 * branches off earlier and reads its own headers. Transfers longer than one packet live in members
 * between calls: get_data_ and get_pos_ feed NextGetAnswer, while put_data_ grows in HandlePut
 * until the final packet. Names are looked up relative to current_, which SETPATH moves. Changes
 * to the tree raise changed_, which TakeChanged hands on.
 */
#include "sim/obex_server.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "sim/utf8.h"

namespace phonesim {

namespace {

constexpr uint8_t kContinue = 0x90, kSuccess = 0xA0, kBadRequest = 0xC0, kForbidden = 0xC3, kNotFound = 0xC4,
                  kNotAcceptable = 0xC6, kTooLarge = 0xCD, kFull = 0xE0;
constexpr uint8_t kHeaderName = 0x01, kHeaderType = 0x42, kHeaderLength = 0xC3, kHeaderTarget = 0x46,
                  kHeaderBody = 0x48, kHeaderEnd = 0x49, kHeaderWho = 0x4A, kHeaderAppParams = 0x4C,
                  kHeaderConnectionId = 0xCB;

// The two folder-browsing targets the phones accept: their own and the generic one.
constexpr uint8_t kTargetSiemens[16] = {0x6B, 0x01, 0xCB, 0x31, 0x41, 0x06, 0x11, 0xD4,
                                        0x9A, 0x77, 0x00, 0x50, 0xDA, 0x3F, 0x47, 0x1F};
constexpr uint8_t kTargetFolderBrowsing[16] = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                                               0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};

std::vector<uint8_t> Answer(uint8_t code) { return {code, 0x00, 0x03}; }

// Must run after the last header is appended, because the length covers the whole packet.
void SetLength(std::vector<uint8_t>& p) {
  p[1] = static_cast<uint8_t>(p.size() >> 8);
  p[2] = static_cast<uint8_t>(p.size() & 0xFF);
}

// The length counts the 3-byte head too: 16 bytes of data give 0x0013.
void AppendHeader(std::vector<uint8_t>& p, uint8_t id, const uint8_t* data, size_t n) {
  p.push_back(id);
  p.push_back(static_cast<uint8_t>((n + 3) >> 8));
  p.push_back(static_cast<uint8_t>((n + 3) & 0xFF));
  p.insert(p.end(), data, data + n);
}

void AppendU32(std::vector<uint8_t>& p, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) p.push_back(static_cast<uint8_t>(v >> shift));
}

// A name in a listing attribute, with all five predefined entities escaped:
// readers of the listing have to decode every one of them.
std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string TimeText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
  return buf;
}

}  // namespace

// What Handle collected from one request. Repeated body headers are joined into one body. The name
// stays raw because decoding can fail, and has_name sets an empty name apart from none at all,
// which HandleSetPath depends on.
struct ObexServer::Headers {
  bool has_name = false;
  std::vector<uint8_t> name;  // raw value
  std::string type;
  bool has_length = false;
  uint32_t length = 0;
  bool has_body = false, has_end = false;
  std::vector<uint8_t> body;
  std::vector<uint8_t> target;
  bool has_params = false;
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> params;
  bool ok = true;
};

// Reading clears the flag, so one true answer may stand for several changes.
bool ObexServer::TakeChanged() {
  bool c = changed_;
  changed_ = false;
  return c;
}

// With current_ null, Handle starts the next request at the root.
void ObexServer::Reset() {
  connected_ = false;
  current_ = nullptr;
  get_active_ = put_active_ = false;
  get_data_.clear();
  put_data_.clear();
}

bool ObexServer::DecodeName(const uint8_t* data, size_t size, std::string* out) {
  out->clear();
  std::vector<uint16_t> units;
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<uint16_t>(data[i] << 8 | data[i + 1]));
  while (!units.empty() && units.back() == 0) units.pop_back();
  // Marker form: after 0x001F each unit carries one byte of the UTF-8 name, so 001F 00C3 00A4
  // becomes the bytes C3 A4. A unit above 0xFF cannot be a byte and fails.
  if (!units.empty() && units[0] == 0x001F) {
    for (size_t i = 1; i < units.size(); ++i) {
      if (units[i] > 0xFF) return false;
      out->push_back(static_cast<char>(units[i]));
    }
    return true;
  }
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t cp = units[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner
      // is refused below.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      return false;
    }
    AppendUtf8(*out, cp);
  }
  return true;
}

std::string ObexServer::ListingName(const std::string& utf8) {
  bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return utf8;
  std::string out = "\x1F";
  // Each byte of the name becomes a character of its own: C3 A4 is listed as U+00C3 U+00A4. Sent
  // back as 16-bit units behind the marker, it is turned into the original bytes by DecodeName.
  for (unsigned char c : utf8) AppendUtf8(out, c);
  return out;
}

std::string ObexServer::Listing(FileNode* folder) {
  std::string x =
      "<?xml version=\"1.0\"?>\r\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\r\n"
      "<folder-listing version=\"1.0\">\r\n";
  if (folder->parent) x += "<parent-folder/>\r\n";
  for (const auto& [name, child] : folder->children) {
    if (!child->folder) continue;
    if (!folder->parent && name == "telecom") continue;  // the phone hides its data folder
    x += "<folder name=\"" + XmlEscape(ListingName(name)) + "\" modified=\"" + TimeText(child->modified) + "\"/>\r\n";
  }
  // A second pass puts the files after all folders, though the map mixes them by name.
  for (const auto& [name, child] : folder->children) {
    if (child->folder) continue;
    x += "<file name=\"" + XmlEscape(ListingName(name)) + "\" size=\"" + std::to_string(child->data.size()) +
         "\" modified=\"" + TimeText(child->modified) + "\" user-perm=\"RWD\"/>\r\n";
  }
  x += "</folder-listing>\r\n";
  return x;
}

std::vector<uint8_t> ObexServer::Handle(const std::vector<uint8_t>& request) {
  if (request.size() < 3 || ((size_t{request[1]} << 8) | request[2]) != request.size()) return Answer(kBadRequest);
  // A packet over the announced maximum does not fit the phone's buffer.
  if (request.size() > max_request_) return Answer(kTooLarge);
  uint8_t op = request[0];
  // CONNECT leaves before the shared header loop because its fixed part is 7 bytes long.
  if (op == 0x80) return HandleConnect(request);
  if (!current_) current_ = files_->root();
  // SETPATH has two more fixed bytes before its headers. A request too short for them skips the
  // loop and is refused in HandleSetPath.
  size_t start = op == 0x85 ? 5 : 3;
  Headers h;
  size_t pos = start;
  while (pos < request.size()) {
    uint8_t id = request[pos];
    size_t len;
    // The top two bits of the id give the header's form: 0x00 and 0x40 carry a 16-bit length that
    // includes the 3-byte head, 0x80 one byte of value and 0xC0 four. A length below 3 has to be
    // refused, as vn would wrap around and a length of 0 would never advance pos.
    switch (id & 0xC0) {
      case 0x00:
      case 0x40:
        if (pos + 3 > request.size()) return Answer(kBadRequest);
        len = (size_t{request[pos + 1]} << 8) | request[pos + 2];
        if (len < 3 || pos + len > request.size()) return Answer(kBadRequest);
        break;
      case 0x80: len = 2; break;
      default: len = 5; break;
    }
    if (pos + len > request.size()) return Answer(kBadRequest);
    const uint8_t* v = request.data() + pos + ((id & 0x80) ? 1 : 3);
    size_t vn = len - ((id & 0x80) ? 1 : 3);
    switch (id) {
      case kHeaderName: h.has_name = true; h.name.assign(v, v + vn); break;
      // strnlen drops a terminating zero and stays within vn when there is none.
      case kHeaderType: h.type.assign(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), vn)); break;
      case kHeaderLength: h.has_length = true; h.length = uint32_t{v[0]} << 24 | uint32_t{v[1]} << 16 | uint32_t{v[2]} << 8 | v[3]; break;
      case kHeaderBody: h.has_body = true; h.body.insert(h.body.end(), v, v + vn); break;
      case kHeaderEnd: h.has_end = true; h.body.insert(h.body.end(), v, v + vn); break;
      case kHeaderAppParams: {
        h.has_params = true;
        size_t i = 0;
        // Entries are tag, length and value: 32 01 02 is tag 0x32 with the value 02. A leftover
        // byte fails the test after the loop.
        while (i + 2 <= vn) {
          size_t n = v[i + 1];
          if (i + 2 + n > vn) return Answer(kBadRequest);
          h.params.emplace_back(v[i], std::vector<uint8_t>(v + i + 2, v + i + 2 + n));
          i += 2 + n;
        }
        if (i != vn) return Answer(kBadRequest);
        break;
      }
      default: break;  // connection id and others carry nothing the phone needs
    }
    pos += len;
  }
  // Disconnect and abort succeed even without a connection. Abort keeps the connection and the
  // current folder; disconnect drops both.
  if (op == 0x81) {
    Reset();
    return Answer(kSuccess);
  }
  if (op == 0xFF) {  // ABORT
    get_active_ = put_active_ = false;
    return Answer(kSuccess);
  }
  // The memory information is answered outside a connection as well (clients ask for it so).
  bool memory_query = (op == 0x83) && h.has_params && !h.has_name && h.type.empty();
  if (!connected_ && !memory_query) return Answer(kBadRequest);
  // An operation other than PUT gives up an unfinished upload, so a later PUT must name its file
  // again.
  if (op != 0x02 && op != 0x82) put_active_ = false;
  if (op == 0x83 || op == 0x03) return HandleGet(h);
  get_active_ = false;
  if (op == 0x02 || op == 0x82) return HandlePut(h, op == 0x82);
  if (op == 0x85) return HandleSetPath(request, h);
  return Answer(kBadRequest);
}

std::vector<uint8_t> ObexServer::HandleConnect(const std::vector<uint8_t>& request) {
  if (request.size() < 7) return Answer(kBadRequest);
  size_t client_max = (size_t{request[5]} << 8) | request[6];
  std::vector<uint8_t> target;
  for (size_t pos = 7; pos + 3 <= request.size();) {
    size_t len = (size_t{request[pos + 1]} << 8) | request[pos + 2];
    if ((request[pos] & 0xC0) == 0x80) len = 2;
    if ((request[pos] & 0xC0) == 0xC0) len = 5;
    // Text and byte headers hold their own 3-byte head, so they cannot be shorter than it.
    const bool sized = (request[pos] & 0x80) == 0;
    if (len < (sized ? 3u : 2u) || pos + len > request.size()) return Answer(kBadRequest);
    if (request[pos] == kHeaderTarget) target.assign(request.begin() + pos + 3, request.begin() + pos + len);
    pos += len;
  }
  bool known = target.size() == 16 && (std::equal(target.begin(), target.end(), kTargetSiemens) ||
                                        std::equal(target.begin(), target.end(), kTargetFolderBrowsing));
  // Checked before Reset, so a refused CONNECT leaves an existing session as it was.
  if (!known) return Answer(kNotAcceptable);
  Reset();
  connected_ = true;
  current_ = files_->root();
  // Never more than the client can take (255 is the least any OBEX peer must accept).
  max_answer_ = std::clamp<size_t>(client_max, 255, kMaxAnswer);
  // Code, a length that SetLength fills in, version 1.0, no flags, then the largest request the
  // phone takes.
  std::vector<uint8_t> p{kSuccess, 0, 0, 0x10, 0x00, static_cast<uint8_t>(max_request_ >> 8),
                         static_cast<uint8_t>(max_request_ & 0xFF)};
  AppendHeader(p, kHeaderWho, target.data(), target.size());
  p.push_back(kHeaderConnectionId);
  AppendU32(p, 1);
  SetLength(p);
  return p;
}

std::vector<uint8_t> ObexServer::HandleGet(const Headers& h) {
  // A GET without any of these headers asks for the next part of a running transfer.
  if (!h.has_name && h.type.empty() && !h.has_params) {
    if (get_active_) return NextGetAnswer();
    return Answer(kBadRequest);
  }
  get_active_ = false;
  if (h.has_params) {
    for (const auto& [tag, value] : h.params) {
      if (tag != 0x32 || value.size() != 1 || (value[0] != 1 && value[0] != 2)) continue;
      uint64_t used = files_->UsedBytes();
      uint64_t total = files_->memory_total;
      // Value 1 asks for the total and 2 for the free bytes, held at 0 when more is used than
      // exists. A total of 1 MiB goes out as 00 10 00 00.
      uint64_t amount = value[0] == 1 ? total : (used >= total ? 0 : total - used);
      std::vector<uint8_t> p{kSuccess, 0, 0};
      uint8_t param[6] = {0x32, 0x04, static_cast<uint8_t>(amount >> 24), static_cast<uint8_t>(amount >> 16),
                          static_cast<uint8_t>(amount >> 8), static_cast<uint8_t>(amount)};
      AppendHeader(p, kHeaderAppParams, param, sizeof param);
      SetLength(p);
      return p;
    }
    return Answer(kBadRequest);
  }
  std::string name;
  if (h.has_name && !DecodeName(h.name.data(), h.name.size(), &name)) return Answer(kBadRequest);
  if (h.type == "x-obex/folder-listing") {
    FileNode* folder = name.empty() ? current_ : FileTree::Find(current_, name);
    if (!folder || !folder->folder) return Answer(kNotFound);
    std::string x = Listing(folder);
    get_data_.assign(x.begin(), x.end());
  } else if (!h.type.empty() && name.empty()) {
    return Answer(kNotFound);
  } else {
    FileNode* file = FileTree::Find(current_, name);
    if (!file || file->folder) return Answer(kNotFound);
    // Copied, so the transfer does not depend on the node staying in the tree.
    get_data_ = file->data;
  }
  get_pos_ = 0;
  get_active_ = true;
  get_first_ = true;
  return NextGetAnswer();
}

std::vector<uint8_t> ObexServer::NextGetAnswer() {
  std::vector<uint8_t> p{kContinue, 0, 0};
  if (get_first_) {
    p.push_back(kHeaderLength);
    AppendU32(p, static_cast<uint32_t>(get_data_.size()));
    get_first_ = false;
  }
  // With max_answer_ at 255 the first packet holds 255 - 8 - 3 = 244 data bytes and later ones
  // 249. The lower limit set in HandleConnect keeps this subtraction from wrapping.
  size_t room = max_answer_ - p.size() - 3;
  size_t n = std::min(room, get_data_.size() - get_pos_);
  // An empty file is last at once and is answered by a single packet with an empty end-of-body
  // header.
  bool last = get_pos_ + n == get_data_.size();
  AppendHeader(p, last ? kHeaderEnd : kHeaderBody, get_data_.data() + get_pos_, n);
  get_pos_ += n;
  if (last) {
    p[0] = kSuccess;
    get_active_ = false;
    get_data_.clear();
  }
  SetLength(p);
  return p;
}

FileNode* ObexServer::ResolvePath(const std::vector<uint8_t>& path, bool parent_only, std::string* leaf) {
  // Path of 16-bit units; "/" separates components, each of which may use the marker form.
  std::vector<std::vector<uint8_t>> parts(1);
  // Split before decoding, because each component may start with its own marker.
  for (size_t i = 0; i + 1 < path.size(); i += 2) {
    if (path[i] == 0 && path[i + 1] == '/') parts.emplace_back();
    else parts.back().insert(parts.back().end(), {path[i], path[i + 1]});
  }
  // A leading slash starts at the root, anything else at current_. Empty parts are skipped, and a
  // path of nothing but slashes gives null.
  bool absolute = !path.empty() && path.size() >= 2 && path[0] == 0 && path[1] == '/';
  FileNode* node = absolute ? files_->root() : current_;
  std::vector<std::string> names;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    std::string name;
    if (!DecodeName(part.data(), part.size(), &name)) return nullptr;
    names.push_back(name);
  }
  if (names.empty()) return nullptr;
  // The last name of a destination need not exist yet: "/x/new.txt" walks to x and hands "new.txt"
  // back in leaf.
  size_t walk = parent_only ? names.size() - 1 : names.size();
  for (size_t i = 0; i < walk && node; ++i) node = FileTree::Find(node, names[i]);
  if (leaf) *leaf = names.back();
  return node;
}

std::vector<uint8_t> ObexServer::Move(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) {
  FileNode* node = ResolvePath(from, false, nullptr);
  if (!node || !node->parent) return Answer(kNotFound);
  std::string leaf;
  FileNode* folder = ResolvePath(to, true, &leaf);
  if (!folder || !folder->folder) return Answer(kNotFound);
  if (!IsValidFileName(leaf)) return Answer(kBadRequest);
  // Climbs from the destination to the root. Moving /a to /a/b/c would cut the branch off from the
  // root and leave it owning itself.
  for (FileNode* up = folder; up; up = up->parent)
    if (up == node) return Answer(kForbidden);  // a folder cannot move into itself
  FileNode* existing = FileTree::Find(folder, leaf);
  // Finding the node itself is allowed, so renaming readme.txt to README.TXT works although
  // lookups ignore case.
  if (existing && existing != node) return Answer(kForbidden);
  FileTree::Move(node, folder, leaf);
  node->modified = std::time(nullptr);
  changed_ = true;
  return Answer(kSuccess);
}

std::vector<uint8_t> ObexServer::HandlePut(const Headers& h, bool final) {
  // Application parameters turn a PUT into a command: tag 0x31 formats and wins over the rest,
  // while 0x34 with the text "move" takes its source from 0x35 and its destination from 0x36.
  if (h.has_params) {
    const std::vector<uint8_t>* action = nullptr;
    const std::vector<uint8_t>* from = nullptr;
    const std::vector<uint8_t>* to = nullptr;
    bool format = false;
    for (const auto& [tag, value] : h.params) {
      if (tag == 0x31) format = true;
      if (tag == 0x34) action = &value;
      if (tag == 0x35) from = &value;
      if (tag == 0x36) to = &value;
    }
    if (!final) return Answer(kBadRequest);
    if (format) {
      files_->Format();
      changed_ = true;
      return Answer(kSuccess);
    }
    if (action && std::string(action->begin(), action->end()) == "move" && from && to) return Move(*from, *to);
    return Answer(kBadRequest);
  }
  // Checks for the first packet of an upload; later packets need no name and go on under put_name_
  // and put_folder_.
  if (!put_active_) {
    if (!h.has_name) return Answer(kBadRequest);
    std::string name;
    if (!DecodeName(h.name.data(), h.name.size(), &name)) return Answer(kBadRequest);
    // A final PUT with no body header deletes. One with an empty body header creates an empty file
    // instead.
    const bool remove = final && !h.has_body && !h.has_end;
    // A name no host may give is still deleted when the image gave it to a file of the phone.
    if (!IsValidFileName(name) && !(remove && FileTree::Find(current_, name))) return Answer(kBadRequest);
    if (remove) {
      FileNode* node = FileTree::Find(current_, name);
      if (node) {
        if (node->folder && !node->children.empty()) return Answer(kForbidden);
        FileTree::Remove(node);
        changed_ = true;
      }
      return Answer(kSuccess);  // deleting what is not there succeeds, as a put starts with a delete
    }
    FileNode* existing = FileTree::Find(current_, name);
    if (existing && existing->folder) return Answer(kForbidden);
    uint64_t free_bytes = files_->memory_total > files_->UsedBytes() ? files_->memory_total - files_->UsedBytes() : 0;
    // The old file's bytes count as free because they will be replaced: with 1000 in total, 900
    // used and 300 in the old file, 400 are available.
    if (existing) free_bytes += existing->data.size();
    if (h.has_length && h.length > free_bytes) return Answer(kFull);
    put_active_ = true;
    // Overwriting keeps the stored spelling, so a.txt sent over A.TXT stays A.TXT.
    put_name_ = existing ? FileTree::NameOf(existing) : name;
    put_folder_ = current_;
    put_data_.clear();
  }
  put_data_.insert(put_data_.end(), h.body.begin(), h.body.end());
  uint64_t used = files_->UsedBytes();
  // Looked up anew for each packet, since a format or move command may come between two packets
  // and remove or rename the file.
  FileNode* existing = FileTree::Find(put_folder_, put_name_);
  if (existing) used -= std::min<uint64_t>(used, existing->data.size());
  // Counts the bytes really received, as the announced length is optional. The old file is
  // untouched until the final packet, so a refused or aborted upload leaves it whole.
  if (used + put_data_.size() > files_->memory_total) {
    put_active_ = false;
    put_data_.clear();
    return Answer(kFull);
  }
  if (!final) return Answer(kContinue);
  put_active_ = false;
  FileNode* node = existing ? existing : FileTree::AddChild(put_folder_, put_name_, false);
  node->data = std::move(put_data_);
  node->modified = std::time(nullptr);
  // A moved-from vector has no promised contents, so it is emptied explicitly.
  put_data_.clear();
  changed_ = true;
  return Answer(kSuccess);
}

std::vector<uint8_t> ObexServer::HandleSetPath(const std::vector<uint8_t>& request, const Headers& h) {
  if (request.size() < 5) return Answer(kBadRequest);
  uint8_t flags = request[3];
  bool create = (flags & 0x02) == 0;
  FileNode* target = current_;
  // With a name as well, the step up comes first: up plus "pics" leads to pics beside the current
  // folder.
  if (flags & 0x01) {
    if (!target->parent) return Answer(kNotFound);
    target = target->parent;
  }
  std::string name;
  if (h.has_name && !DecodeName(h.name.data(), h.name.size(), &name)) return Answer(kBadRequest);
  // An empty name goes to the root even after a step up. Without a name the request goes to the
  // parent, or to the root when bit 0x01 is off.
  if (h.has_name && name.empty()) {
    target = files_->root();
  } else if (!name.empty()) {
    FileNode* child = FileTree::Find(target, name);
    if (!child) {
      if (!create) return Answer(kNotFound);
      if (!IsValidFileName(name)) return Answer(kBadRequest);
      child = FileTree::AddChild(target, name, true);
      changed_ = true;
    } else if (!child->folder) {
      return Answer(kForbidden);
    }
    target = child;
  } else if (!(flags & 0x01)) {
    target = files_->root();
  }
  // Assigned after the last check, so a failed request leaves the current folder as it was.
  current_ = target;
  return Answer(kSuccess);
}

}  // namespace phonesim
