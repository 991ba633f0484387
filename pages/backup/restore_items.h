// What the restore areas share: the archive's items of one area in the plan's order, read
// only from files the manifest lists, and the figures shown while they are written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/backup/restore_session.h"

namespace phonaria {

// "picture slot 2 (126 bytes)"
std::string SizedLabel(const std::string& label, long long bytes);

// The bytes of the manifest's file `path` of the archive; nullopt when it is not listed,
// not a plain path, or cannot be read whole at its listed size.
std::optional<std::vector<std::uint8_t>> ReadListedFile(const RestoreSession& session, const std::string& path);

// True when the plan holds an item named `what`.
bool Planned(const RestorePlan& plan, const std::string& what);

}  // namespace phonaria
