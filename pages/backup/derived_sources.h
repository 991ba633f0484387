// The archive files the derived areas (pictures, ringtones) are made from: what the "files"
// and "objects" areas hold, and the place a derived copy of each takes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/backup/backup_session.h"

namespace phonaria {

struct DerivedSource {
  ArchiveEntry entry;    // the source's manifest entry
  // Where its copy goes below the derived area's folder: "Bitmap/logo.bmp" for
  // files/Bitmap/logo.bmp, "objects/bitmap-1.bmp" for objects/bitmap-1.bmp.
  std::string relative;
};

// Every plain-path entry of "files" (relative below files/) and "objects" (relative as
// "objects/..."), in path order.
std::vector<DerivedSource> DerivedSources(const Manifest& manifest);

// The first bytes of an archive file, enough to tell its kind; "" when it cannot be read.
std::string HeadOfFile(const std::string& path);

// True when `derived` exists and was written no earlier than `source`: the copy is of the
// source as it is now (areas rewrite a file only when its bytes change).
bool NoOlderThan(const std::string& derived, const std::string& source);

// Gives `derived` the time now: a copy found unchanged is as current as its source.
void MarkCurrent(const std::string& derived);

// What a derived area makes of one source.
struct DerivedCopy {
  std::string target;    // its archive path
  bool current = false;  // the archive's copy there is of the source as it is now
  // The copy's bytes from the source's; nullopt when it cannot be made.
  std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t>)> make;
};

// Runs a derived area: for every source `copy_of` gives a copy (nullopt: none of this area),
// the copy is made unless current and written when its bytes differ from the archive's; a
// source that cannot be read or made into a copy is named in `not_converted`; copies of
// sources gone leave the archive. Cancel is checked between sources.
AreaResult MakeDerivedArea(BackupSession& session, const std::string& area,
                           const std::function<std::optional<DerivedCopy>(const DerivedSource&)>& copy_of);

}  // namespace phonaria
