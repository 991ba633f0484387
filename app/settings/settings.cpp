/*
 * Holds the settings in memory as a map from section to key to text, and derives the program's
 * start-up values and folders. Open fills the map from an INI file, the getters answer from it or
 * give back the caller's default, and each change rewrites the whole file from the map. Comment
 * lines and the original order are therefore not carried into a saved file. The map is guarded by
 * one mutex, which SaveLocked expects its caller to hold.
 */
#include "app/settings/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace phonaria {

namespace fs = std::filesystem;

Settings& Settings::Global() {
  static Settings settings;
  return settings;
}

namespace {

// Strips the "\r" as well, because getline leaves it at the end of each line of a file with CRLF
// line ends. Text of nothing but blanks gives an empty string.
std::string Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

// Values are one line each; line breaks cannot be stored.
std::string OneLine(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

bool Settings::Open(std::string file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  values_.clear();
  std::ifstream in(file_, std::ios::binary);
  // file_ is already set, so the first change creates the missing file.
  if (!in) return true;
  std::string line, section;
  while (std::getline(in, line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    // A lone "[" fails the second test, so the text has at least two characters and the length
    // below cannot wrap around.
    if (text.front() == '[' && text.back() == ']') {
      section = text.substr(1, text.size() - 2);
      continue;
    }
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    // Only the first "=" splits the line: "Path=a=b" stores "a=b" under "Path". A repeated key
    // keeps its last value, and keys above the first heading go into the section with the empty
    // name.
    values_[section][Trim(std::string_view(text).substr(0, eq))] =
        Trim(std::string_view(text).substr(eq + 1));
  }
  return true;
}

int Settings::GetInt(std::string_view section, std::string_view key, int default_value) const {
  std::lock_guard lock(mutex_);
  auto s = values_.find(section);
  if (s == values_.end()) return default_value;
  // The inner map has no transparent comparator, unlike the outer one, so its lookup needs a real
  // string.
  auto k = s->second.find(std::string(key));
  if (k == s->second.end()) return default_value;
  const std::string& v = k->second;
  char* end = nullptr;
  long value = std::strtol(v.c_str(), &end, 10);
  // No digits were read, as with an empty value or "abc", so the default applies. A leading number
  // is enough: "12abc" gives 12.
  if (end == v.c_str()) return default_value;
  return static_cast<int>(value);
}

std::string Settings::GetString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  std::lock_guard lock(mutex_);
  auto s = values_.find(section);
  if (s == values_.end()) return std::string(default_value);
  auto k = s->second.find(std::string(key));
  if (k == s->second.end()) return std::string(default_value);
  return k->second;
}

bool Settings::Has(std::string_view section, std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto s = values_.find(section);
  return s != values_.end() && s->second.count(std::string(key)) != 0;
}

bool Settings::SetInt(std::string_view section, std::string_view key, int value) {
  return SetString(section, key, std::to_string(value));
}

bool Settings::SetString(std::string_view section, std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  // Trimmed just as Open trims, so the value in memory equals the one read back after a restart;
  // "a\nb" is kept as "a b". The new value stays in memory even when saving fails and false is
  // returned.
  values_[std::string(section)][Trim(OneLine(key))] = Trim(OneLine(value));
  return SaveLocked();
}

// Deleting something that is not there counts as success and does not write the file.
bool Settings::Delete(std::string_view section, std::string_view key) {
  std::lock_guard lock(mutex_);
  auto s = values_.find(section);
  if (s == values_.end()) return true;
  if (s->second.erase(std::string(key)) == 0) return true;
  // Drops the emptied section, so that no bare heading is written.
  if (s->second.empty()) values_.erase(s);
  return SaveLocked();
}

bool Settings::SaveLocked() const {
  // A store without a file lives in memory only, and its changes still report success.
  if (file_.empty()) return true;
  std::ostringstream out;
  for (const auto& [section, keys] : values_) {
    out << '[' << section << "]\n";
    for (const auto& [key, value] : keys) out << key << '=' << value << '\n';
    out << '\n';
  }
  std::error_code ec;
  fs::path path(file_);
  // The error is not checked here: if the folder could not be made, opening the temporary file
  // below fails and reports it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // The temporary file sits beside the target because a rename cannot cross file systems. The
  // process id keeps two running instances from writing to the same one.
  std::string temp = file_ + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << out.str();
    // Pushes the buffered data out so that a failed write, for instance on a full disk, shows up
    // before the rename. The old file is then still untouched.
    file.flush();
    if (!file) {
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, file_, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// A variable that is set but empty counts as unset. Without either one the path is relative to the
// current directory.
std::string Settings::DefaultFile() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = ".";
  }
  return base + "/Ostrelo/Phonaria.ini";
}

namespace {
std::string& SystemFolderStorage() {
  static std::string folder;
  return folder;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs, with $HOME expanded.
std::string XdgDocumentsDir(const std::string& home) {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    config = xdg;
  else
    config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::string text = Trim(line);
    const std::string prefix = "XDG_DOCUMENTS_DIR=";
    // The first line with this prefix decides; if its value is unusable, later ones are not tried.
    if (text.rfind(prefix, 0) != 0) continue;
    std::string value = text.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With home "/home/u", "$HOME/Docs" becomes "/home/u/Docs"; 5 is the length of "$HOME". A
    // value that is still relative after this is refused.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (value.empty() || value[0] != '/') return {};
    // A documents entry equal to the home folder means "not configured".
    if (fs::path(value) == fs::path(home)) return {};
    return value;
  }
  return {};
}
}  // namespace

// Each field of the fresh object serves as its own default, so the defaults stay with
// ConnectionSettings. The names COM1 to COM8 fill the indices 0 to 7.
ConnectionSettings LoadConnectionSettings(const Settings& settings) {
  ConnectionSettings c;
  c.port = settings.GetInt("Settings", "Port", c.port);
  c.baud_rate = settings.GetInt("Settings", "BaudRate", c.baud_rate);
  c.dtr = settings.GetInt("Settings", "DTR", c.dtr);
  c.disable_extension = settings.GetInt("Settings", "DisableExtension", c.disable_extension);
  c.disconnect_on_error = settings.GetInt("Settings", "DisconnectOnError", c.disconnect_on_error);
  for (int i = 0; i < 8; ++i)
    c.com_devices[i] = settings.GetString("Settings", "COM" + std::to_string(i + 1), c.com_devices[i]);
  c.ir_device = settings.GetString("Settings", "IrDevice", c.ir_device);
  return c;
}

const std::string& SystemFolder() { return SystemFolderStorage(); }
// There is no lock, and SystemFolder hands out a reference to this same string, so it must be set
// before other threads read it.
void SetSystemFolder(std::string folder) { SystemFolderStorage() = std::move(folder); }

// A configured "/data" becomes "/data/". With nothing configured, home "/home/u", no documents
// entry and an existing Documents folder, the result is "/home/u/Documents/Phonaria/"; without
// HOME it is "/tmp/Phonaria/". The folder is only named here, not created.
std::string ResolveSystemFolder(std::string_view configured) {
  std::string folder(configured);
  if (folder.empty()) {
    const char* home_env = std::getenv("HOME");
    std::string home = home_env && *home_env ? home_env : "";
    std::string docs;
    if (!home.empty()) {
      docs = XdgDocumentsDir(home);
      std::error_code ec;
      if (docs.empty() && fs::is_directory(home + "/Documents", ec)) docs = home + "/Documents";
      if (docs.empty()) docs = home;
    } else {
      docs = "/tmp";
    }
    folder = docs;
    if (folder.back() != '/') folder += '/';
    folder += "Phonaria/";
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace phonaria
