// Parsing of the phone's folder-listing text into folder entries.
#pragma once

#include <string>
#include <string_view>

#include "phone/folder_entry.h"

namespace phonaria {

// The files (and, with `folders`, then the folders) of a listing. `filter`
// (e.g. ".vcf", empty for none) keeps files whose extension starts with it,
// ignoring case.
FolderEntryList ParseFolderListing(std::string_view text, std::string_view filter, bool folders);

// A listing name as sent by the phone: names marked with a leading 0x1F carry
// their UTF-8 bytes re-encoded one more time; others are taken as they are.
std::string DecodeListingName(std::string_view raw);

// The listing is XML: its names carry character and entity references
// ("&amp;", "&#233;", "&#xE9;"). Replaces the five predefined entities and
// numeric references to any Unicode scalar value by their UTF-8 text; anything
// else that starts with "&" (unknown names, bad or missing digits, no ";",
// surrogates, 0, values above U+10FFFF) is kept as it stands.
std::string DecodeXmlReferences(std::string_view text);

}  // namespace phonaria
