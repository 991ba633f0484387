// The manifest as JSON: what is written is read back the same, also phone names that are
// no UTF-8, and what is no manifest is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pages/backup/archive_hash.h"
#include "pages/backup/archive_manifest.h"
#include "pages/backup/archive_verify.h"

namespace phonaria {
namespace {

Manifest Sample() {
  Manifest m;
  m.program_version = "1.84";
  // The explicit length takes in the two bytes 0xff and 0xfe, which are not valid UTF-8 and cannot
  // stand in JSON text as they are.
  m.phone = {"SIEMENS", "S55", "21", "350000000000000", std::string("46\xff\xfe", 4)};
  m.started = "2026-12-08T10:00:00";
  m.updated = "2026-12-09T11:00:00";
  // This one unfinished area is enough to make Complete() false in the round-trip test.
  m.areas["files"] = {false, ""};
  m.areas["later"] = {true, "2026-12-09T11:00:00"};
  m.entries.push_back({"files", "files/Misc/readme.txt", 5, Sha256Hex(std::span<const std::uint8_t>()),
                       "\\Misc\\readme.txt", 5, "2026-12-01 08:00:00"});
  // "00" is no full SHA-256, yet it has to survive: reading the JSON does not check the hashes.
  // The size of -1 and the empty time must come back unchanged too.
  m.entries.push_back({"files", "files/Misc/_x", 0, "00", std::string("\\Misc\\\x01x\xc3", 8), -1, ""});
  m.entries.push_back({"later", "later/list.txt", 3, "ab", "", -1, ""});
  return m;
}

TEST(ArchiveManifest, RoundTripKeepsEveryFieldAndEveryByteOfPhoneNames) {
  const Manifest m = Sample();
  const std::optional<Manifest> back = ManifestFromJson(ManifestToJson(m));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m);
  EXPECT_FALSE(back->Complete());
  ASSERT_NE(back->FindPhoneFile("files", std::string("\\Misc\\\x01x\xc3", 8)), nullptr);
}

TEST(ArchiveManifest, WhatIsNoManifestOfThisFormatIsRefused) {
  std::string other_format = ManifestToJson(Sample());
  // 11 is the length of the text searched for. The test relies on the writer putting one space
  // after the colon; otherwise find returns npos and replace throws.
  other_format.replace(other_format.find("\"format\": 1"), 11, "\"format\": 9");
  // "[]" is valid JSON but no object, and {"format":1} has the right format number but none of the
  // other fields.
  for (const std::string& text : {std::string(""), std::string("[]"), std::string("{\"format\":1}"),
                                  std::string("{not json"), other_format})
    EXPECT_FALSE(ManifestFromJson(text)) << text;
}

TEST(ArchiveManifest, HashesAreSha256) {
  const std::string abc = "abc";
  EXPECT_EQ(Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size())),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ArchiveVerify, AManifestPathOutsideTheArchiveIsNeverOpened) {
  namespace fs = std::filesystem;
  std::string folder = "/tmp/archive-verify-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder.data()));
  folder += "/inner/";
  fs::create_directories(folder);
  // A file beside the archive folder with the very hash the manifest names.
  const std::string outside = "abc";
  {
    // The folder ends in a slash, so the first parent_path only drops that slash and the second
    // leaves "inner". The file lands where "../outside" leads from the archive.
    std::FILE* f = std::fopen((fs::path(folder).parent_path().parent_path() / "outside").c_str(), "wb");
    std::fwrite(outside.data(), 1, outside.size(), f);
    std::fclose(f);
  }
  Manifest m;
  m.areas["files"] = {true, "t"};
  // Size and hash both fit the outside file, so opening it would report it intact. Only a refusal
  // of the path itself makes it missing.
  m.entries.push_back({"files", "../outside", 3,
                       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "", -1, ""});
  ASSERT_TRUE(WriteManifest(folder, m));
  const VerifyReport report = VerifyArchive(folder);
  EXPECT_FALSE(report.Intact());
  EXPECT_EQ(report.missing, std::vector<std::string>{"../outside"});
  // Two steps up again, so that the temporary folder goes too and not just "inner".
  fs::remove_all(fs::path(folder).parent_path().parent_path());
}

}  // namespace
}  // namespace phonaria
