/*
 * Converts the manifest between memory and JSON, and finds or replaces its entries. Reading passes
 * through a size cap, a parse that does not throw, and field checks whose failures end as nullopt.
 * Text that may not be UTF-8 goes through PutText and GetText, which must agree on the "_hex" key.
 * Lookups are linear scans that return pointers into the entries vector, so a caller must not keep
 * one across a change to that vector.
 */
#include "pages/backup/archive_manifest.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "app/util/files.h"
#include "formats/hex_digit.h"
#include "formats/text_encoding.h"

namespace phonaria {

namespace {

using Json = nlohmann::json;

// 256 * 2^20 = 268435456 bytes, the limit ReadManifest sets on what is loaded before parsing.
constexpr std::size_t kMaxManifestBytes = std::size_t{256} << 20;

// Writes `value` under `key`; bytes that are not UTF-8 also go under key + "_hex".
void PutText(Json& object, const std::string& key, const std::string& value) {
  // The JSON library's dump throws on invalid UTF-8, so only valid text may be stored directly.
  if (IsValidUtf8(value)) {
    object[key] = value;
    return;
  }
  // The repaired copy replaces invalid bytes and cannot be turned back into the original, which is
  // why the hex form is stored beside it. GLib allocates the copy, so g_free releases it.
  std::unique_ptr<gchar, decltype(&g_free)> readable(
      g_utf8_make_valid(value.data(), static_cast<gssize>(value.size())), &g_free);
  object[key] = std::string(readable.get());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // The unsigned type keeps the shifted index within 0 to 15 for bytes from 0x80 up: 0xE9 gives
  // 'e' and then '9'.
  for (unsigned char c : value) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  object[key + "_hex"] = hex;
}

// The hex form wins whenever it is there, as it alone holds the exact bytes. A malformed one gives
// nullopt and does not fall back to the readable text, which may differ from the original.
std::optional<std::string> GetText(const Json& object, const std::string& key) {
  const auto hex = object.find(key + "_hex");
  if (hex != object.end()) {
    if (!hex->is_string()) return std::nullopt;
    const std::string digits = hex->get<std::string>();
    if (digits.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      const int high = HexDigitValue(digits[i]);
      const int low = HexDigitValue(digits[i + 1]);
      // One bad digit rejects the whole text. For "e9" the values 14 and 9 give 14 * 16 + 9 = 233.
      if (high < 0 || low < 0) return std::nullopt;
      bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
  }
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

const ArchiveEntry* Manifest::FindPhoneFile(const std::string& area, const std::string& phone_path) const {
  // Both fields must match, so the same phone path may be listed under two areas without
  // confusion.
  for (const ArchiveEntry& entry : entries)
    if (entry.area == area && entry.phone_path == phone_path) return &entry;
  return nullptr;
}

const ArchiveEntry* Manifest::Find(const std::string& path) const {
  for (const ArchiveEntry& entry : entries)
    if (entry.path == path) return &entry;
  return nullptr;
}

void Manifest::Put(ArchiveEntry entry) {
  for (ArchiveEntry& old : entries)
    if (old.path == entry.path) {
      // The new entry takes the old one's position, so adding through here does not create a
      // second entry for a path.
      old = std::move(entry);
      return;
    }
  entries.push_back(std::move(entry));
}

bool Manifest::Complete() const {
  // all_of is true for an empty range, so without the first test a manifest with no areas would
  // count as complete.
  return !areas.empty() &&
         std::all_of(areas.begin(), areas.end(), [](const auto& area) { return area.second.complete; });
}

std::string ManifestToJson(const Manifest& manifest) {
  Json root = Json::object();
  root["format"] = manifest.format;
  PutText(root, "program_version", manifest.program_version);
  Json phone = Json::object();
  PutText(phone, "manufacturer", manifest.phone.manufacturer);
  PutText(phone, "model", manifest.phone.model);
  PutText(phone, "revision", manifest.phone.revision);
  PutText(phone, "imei", manifest.phone.imei);
  PutText(phone, "imsi", manifest.phone.imsi);
  root["phone"] = phone;
  root["started"] = manifest.started;
  root["updated"] = manifest.updated;
  Json areas = Json::object();
  for (const auto& [name, state] : manifest.areas)
    areas[name] = Json{{"complete", state.complete}, {"finished", state.finished}};
  root["areas"] = areas;
  Json files = Json::array();
  for (const ArchiveEntry& entry : manifest.entries) {
    Json file = Json::object();
    // Stored without PutText, so an area name must be valid UTF-8 or the dump below throws.
    file["area"] = entry.area;
    PutText(file, "path", entry.path);
    file["size"] = entry.size;
    file["sha256"] = entry.sha256;
    // The three phone fields are written together or not at all. ManifestFromJson relies on this:
    // once it finds a phone path, it requires the other two.
    if (!entry.phone_path.empty()) {
      PutText(file, "phone_path", entry.phone_path);
      file["phone_size"] = entry.phone_size;
      file["phone_time"] = entry.phone_time;
    }
    files.push_back(std::move(file));
  }
  root["files"] = files;
  return root.dump(2) + "\n";
}

std::optional<Manifest> ManifestFromJson(const std::string& text) {
  // The last argument turns parse exceptions off, so a syntax error comes back as a discarded
  // value.
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  // at() throws for a missing key and get() for a wrong type. The catch below turns both into
  // nullopt, so a caller does not receive a half-filled manifest.
  try {
    Manifest manifest;
    manifest.format = root.at("format").get<int>();
    // Checked before the other fields are read, so a different format is refused whatever else it
    // holds.
    if (manifest.format != kManifestFormat) return std::nullopt;
    // Makes a text required: GetText's nullopt becomes an exception and leaves through the same
    // catch as the other errors.
    auto text_of = [](const Json& object, const std::string& key) {
      std::optional<std::string> value = GetText(object, key);
      if (!value) throw std::runtime_error("missing " + key);
      return *value;
    };
    manifest.program_version = text_of(root, "program_version");
    const Json& phone = root.at("phone");
    manifest.phone.manufacturer = text_of(phone, "manufacturer");
    manifest.phone.model = text_of(phone, "model");
    manifest.phone.revision = text_of(phone, "revision");
    manifest.phone.imei = text_of(phone, "imei");
    manifest.phone.imsi = text_of(phone, "imsi");
    manifest.started = root.at("started").get<std::string>();
    manifest.updated = root.at("updated").get<std::string>();
    for (const auto& [name, state] : root.at("areas").items())
      manifest.areas[name] = {state.at("complete").get<bool>(), state.at("finished").get<std::string>()};
    for (const Json& file : root.at("files")) {
      ArchiveEntry entry;
      entry.area = file.at("area").get<std::string>();
      entry.path = text_of(file, "path");
      entry.size = file.at("size").get<long long>();
      entry.sha256 = file.at("sha256").get<std::string>();
      // Without a phone path the entry keeps its defaults, a phone size of -1 and an empty time.
      if (std::optional<std::string> phone_path = GetText(file, "phone_path")) {
        entry.phone_path = *phone_path;
        entry.phone_size = file.at("phone_size").get<long long>();
        entry.phone_time = file.at("phone_time").get<std::string>();
      }
      manifest.entries.push_back(std::move(entry));
    }
    return manifest;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Manifest> ReadManifest(const std::string& archive_folder) {
  const std::optional<std::string> text = ReadFileCapped(archive_folder + kManifestFileName, kMaxManifestBytes);
  if (!text) return std::nullopt;
  return ManifestFromJson(*text);
}

bool WriteManifest(const std::string& archive_folder, const Manifest& manifest) {
  return WriteLocalFileWhole(archive_folder + kManifestFileName, ManifestToJson(manifest));
}

}  // namespace phonaria
