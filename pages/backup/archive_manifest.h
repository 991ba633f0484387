// The manifest of a backup archive (manifest.json): who made it from which phone and when,
// which areas are complete, and for every file of the archive its path, size and SHA-256.
// A file enters the manifest only once it is written whole, and the manifest is replaced
// whole, so what it lists is always there; an area not marked complete is resumed by the next
// run into the same folder.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace phonaria {

inline constexpr char kManifestFileName[] = "manifest.json";
inline constexpr int kManifestFormat = 1;

// The phone's answers to its identity queries, kept as given (empty when not answered).
struct PhoneIdentity {
  std::string manufacturer;
  std::string model;
  std::string revision;
  std::string imei;
  std::string imsi;
  bool operator==(const PhoneIdentity&) const = default;
};

// One file of the archive.
struct ArchiveEntry {
  std::string area;        // "files" for the phone's file system
  std::string path;        // relative to the archive folder, "/"-separated
  long long size = 0;      // bytes as written
  std::string sha256;      // lower-case hex
  // Phone files: the phone's own path ("\"-separated from its root, bytes as listed) and
  // what its listing said of the file (size -1 and time "" when the listing gave none).
  std::string phone_path;
  long long phone_size = -1;
  std::string phone_time;  // "YYYY-MM-DD hh:mm:ss"
  bool operator==(const ArchiveEntry&) const = default;
};

struct AreaState {
  bool complete = false;
  std::string finished;  // time the area was last completed, "" when never
  bool operator==(const AreaState&) const = default;
};

struct Manifest {
  int format = kManifestFormat;
  std::string program_version;
  PhoneIdentity phone;
  std::string started;   // time the archive was first made, ISO 8601 local time
  std::string updated;   // time of the last run
  std::map<std::string, AreaState> areas;
  std::vector<ArchiveEntry> entries;
  bool operator==(const Manifest&) const = default;

  // The entry of phone path `phone_path` in `area`, or null.
  const ArchiveEntry* FindPhoneFile(const std::string& area, const std::string& phone_path) const;
  // The entry of the archive path `path`, or null.
  const ArchiveEntry* Find(const std::string& path) const;
  // Adds `entry`, replacing an entry of the same path.
  void Put(ArchiveEntry entry);
  // True when every area listed is complete (and there is at least one).
  bool Complete() const;
};

// JSON text; texts that are not valid UTF-8 (phone names keep the bytes they came with)
// are written as their UTF-8 reading plus the bytes in hex, and read back as the bytes.
std::string ManifestToJson(const Manifest& manifest);
// nullopt when the text is no manifest of a known format.
std::optional<Manifest> ManifestFromJson(const std::string& text);

// manifest.json of `archive_folder` (ending with "/"): read, or written through a temporary
// file renamed over it.
std::optional<Manifest> ReadManifest(const std::string& archive_folder);
bool WriteManifest(const std::string& archive_folder, const Manifest& manifest);

}  // namespace phonaria
