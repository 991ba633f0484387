// Names inside a backup archive: the archive folder's own name, and the phone's file names
// (outside input) as local names that stay inside the archive's folders.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/date_time.h"

namespace phonaria {

// "2026-12-18 S55 123456": the date, the model and the last six digits of the IMEI. The
// model keeps letters, digits and " .+-_" only (anything else is left out), the IMEI its
// digits only; an empty model becomes "phone", and no IMEI digits leave the part out.
std::string ArchiveFolderName(const DateTime& date, std::string_view model, std::string_view imei);

// One local name for each of a folder's phone names, unique within the folder also where
// ASCII case is ignored: the name made safe by LocalNameFor (an unusable one becomes "_"),
// and one that is taken already gets " (2)", " (3)" ... before its extension. Names that need no change are placed first, so
// they keep their own name; the rest follow in byte order, so the same folder gives the
// same names on every run.
std::vector<std::string> LocalNamesFor(const std::vector<std::string>& phone_names);

// A relative path read back from a manifest is used only when it is plain: "/"-separated
// components that are not empty, ".", "..", nor hold a "\" or a control character, and no
// leading "/".
bool IsPlainRelativePath(std::string_view path);

// `folder` ending with "/", as the archive code joins names onto it.
std::string FolderWithSlash(std::string folder);

}  // namespace phonaria
