// Reads an exported file back with the standard readers Debian ships
// (python3-vobject, Python's xml and csv modules; export_readback.py) and
// hands over what they found.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace phonaria::test {

// `kind` is "vcf", "ics", "xml" or "csv". A reader that fails (or is missing)
// fails the test with its message and gives null.
nlohmann::json ReadBack(std::string_view kind, const std::string& bytes);

// Success when xmllint (libxml2-utils) finds the bytes well-formed XML.
::testing::AssertionResult XmllintAccepts(const std::string& bytes);

}  // namespace phonaria::test
