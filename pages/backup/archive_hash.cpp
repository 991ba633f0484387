/*
 * Computes SHA-256 digests as hex text, for bytes in memory or for a file streamed through a fixed
 * buffer. An owning pointer holds the GLib checksum, so early returns free it too.
 */
#include "pages/backup/archive_hash.h"

#include <glib.h>

#include <fstream>
#include <memory>
#include <vector>

namespace phonaria {

namespace {

struct ChecksumFree {
  void operator()(GChecksum* checksum) const { g_checksum_free(checksum); }
};
using Checksum = std::unique_ptr<GChecksum, ChecksumFree>;

}  // namespace

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  Checksum checksum(g_checksum_new(G_CHECKSUM_SHA256));
  g_checksum_update(checksum.get(), bytes.data(), static_cast<gssize>(bytes.size()));
  // GLib keeps ownership of this text, so it is copied into the result before the checksum is
  // freed.
  return g_checksum_get_string(checksum.get());
}

std::optional<FileDigest> DigestOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Checksum checksum(g_checksum_new(G_CHECKSUM_SHA256));
  std::vector<char> buffer(1 << 16);
  FileDigest digest;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // A short last read sets the fail state but still delivers bytes: 70000 bytes arrive as 65536
    // and then 4464.
    const std::streamsize n = in.gcount();
    if (n <= 0) break;
    g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(buffer.data()), n);
    digest.size += n;
  }
  // Reaching the end of the file does not set badbit, so this catches only real read errors.
  if (in.bad()) return std::nullopt;
  digest.sha256 = g_checksum_get_string(checksum.get());
  return digest;
}

}  // namespace phonaria
