// The settings store: an INI file with one [section] per key path of the program
// ("Settings", "Section\Sub", ...), integers and strings. Every change is written at
// once, atomically (temporary file + rename). Safe to use from any thread.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "phone/link_host.h"

namespace phonaria {

class Settings {
 public:
  Settings() = default;
  explicit Settings(std::string file) { Open(std::move(file)); }

  // The store the program uses; main() opens it on the configured file.
  static Settings& Global();

  // Binds the store to a file and loads it (a missing file is an empty store).
  bool Open(std::string file);
  const std::string& file() const { return file_; }

  int GetInt(std::string_view section, std::string_view key, int default_value) const;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view default_value = {}) const;
  bool Has(std::string_view section, std::string_view key) const;
  bool SetInt(std::string_view section, std::string_view key, int value);
  bool SetString(std::string_view section, std::string_view key, std::string_view value);
  bool Delete(std::string_view section, std::string_view key);

  // Default location: $XDG_CONFIG_HOME/Ostrelo/Phonaria.ini (else ~/.config/...).
  static std::string DefaultFile();

 private:
  bool SaveLocked() const;

  mutable std::mutex mutex_;
  std::string file_;
  // section -> key -> value, in file order is not kept; sorted is fine for an INI.
  std::map<std::string, std::map<std::string, std::string>, std::less<>> values_;
};

// The connection values of [Settings]: Port, BaudRate, DTR, DisableExtension,
// DisconnectOnError, the device paths COM1..COM8 and IrDevice, each with its default.
ConnectionSettings LoadConnectionSettings(const Settings& settings);

// The data folder of this run: absolute, always ending with "/". Fixed at start-up.
const std::string& SystemFolder();
void SetSystemFolder(std::string folder);

// The folder the start sequence uses: the configured value when not empty, otherwise the
// documents folder (XDG user-dirs, else $HOME/Documents when it exists, else $HOME) +
// "Phonaria/"; a trailing "/" is added when missing.
std::string ResolveSystemFolder(std::string_view configured);

}  // namespace phonaria
