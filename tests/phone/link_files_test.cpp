// OBEX file access over BFB frames against phonesim, with its line faults.
#include <chrono>

#include "tests/phone/sim_fixture.h"

namespace phonaria::testing {
namespace {

using Packet = std::vector<std::uint8_t>;

constexpr const char* kRingtone = "\xE9\x93\x83\xE5\xA3\xB0.mid";  // 铃声.mid

// The low byte of i * 131 repeats every 256 bytes, and the XOR with i >> 7 makes neighbouring
// blocks differ. With seed 1, byte 0 is 1 and byte 256 is 1 ^ 2 = 3. A lost, doubled or swapped
// packet therefore changes the result.
std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 7));
  return data;
}

// search() returns the end when nothing matches. The position isn't checked, so the parts passed
// in should be long enough not to turn up by chance.
bool Contains(const Packet& packet, const Packet& part) {
  return std::search(packet.begin(), packet.end(), part.begin(), part.end()) != packet.end();
}

class FilesTest : public SimLinkTest {
 protected:
  // ASSERT macros can't be used in a function that returns a value, so this one records the
  // failure and carries on. Callers must check the pointer themselves before using it.
  PhoneLink* ConnectS55(const std::vector<std::string>& faults = {}) {
    StartPhone("S55", faults);
    PhoneLink* link = Connect();
    EXPECT_NE(link, nullptr);
    EXPECT_TRUE(IsBfbMode());
    return link;
  }
};

TEST_F(FilesTest, ChangeFolderAndListingBytes) {
  PhoneLink* link = ConnectS55();
  ASSERT_NE(link, nullptr);
  // Drops the connect traffic, so the packets below count from this request.
  ClearWritten();
  ASSERT_TRUE(link->ChangeFolder("\\telecom\\pb", false));
  auto packets = SentPackets();
  ASSERT_EQ(packets.size(), 3u);
  // The path is walked one folder per SETPATH, starting at the root. Flags 0x02 mean "don't
  // create", and a Name header of length 3 is just its own header, an empty name, which selects
  // the root.
  EXPECT_EQ(packets[0].packet, (Packet{0x85, 0x00, 0x08, 0x02, 0x00, 0x01, 0x00, 0x03}));
  // The name is big-endian UTF-16 with a closing zero unit: 8 units are 16 bytes, plus 3 for the
  // header gives 0x13, plus 5 for the packet start gives 0x18.
  EXPECT_EQ(packets[1].packet, (Packet{0x85, 0x00, 0x18, 0x02, 0x00, 0x01, 0x00, 0x13, 0, 't', 0, 'e', 0,
                                       'l', 0, 'e', 0, 'c', 0, 'o', 0, 'm', 0, 0}));
  EXPECT_EQ(packets[2].packet, (Packet{0x85, 0x00, 0x0E, 0x02, 0x00, 0x01, 0x00, 0x09, 0, 'p', 0, 'b', 0, 0}));
  // Sequence numbers follow each other.
  EXPECT_EQ(static_cast<std::uint8_t>(packets[0].seq + 1), packets[1].seq);

  ClearWritten();
  std::optional<FolderEntryList> list = link->ListFolder(".vcf", true);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "1.vcf");
  EXPECT_EQ((*list)[0].is_folder, 0);
  EXPECT_GT((*list)[0].size, 0);
  packets = SentPackets();
  ASSERT_GE(packets.size(), 1u);
  // The Type header holds 21 characters and a zero byte, which makes 0x19 with its 3 header bytes
  // and 0x1C for the whole packet.
  Packet listing = {0x83, 0x00, 0x1C, 0x42, 0x00, 0x19};
  for (char c : std::string("x-obex/folder-listing")) listing.push_back(static_cast<std::uint8_t>(c));
  listing.push_back(0);
  EXPECT_EQ(packets[0].packet, listing);

  // A missing folder is not created without the create flag, and is with it.
  EXPECT_FALSE(link->ChangeFolder("\\eBook\\nope", false));
  ASSERT_TRUE(link->ChangeFolder("\\eBook\\\xE6\x96\xB0", true));  // 新
  ASSERT_TRUE(link->ChangeFolder("\\eBook", false));
  list = link->ListFolder("", true);
  ASSERT_TRUE(list);
  // The new folder is the one entry, so the refused "nope" left nothing behind.
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "\xE6\x96\xB0");
  EXPECT_EQ((*list)[0].is_folder, 1);
}

TEST_F(FilesTest, PutGetDeleteRenameAndMemory) {
  PhoneLink* link = ConnectS55();
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(link->ChangeFolder("\\eBook", false));

  // 5000 bytes in packets filled to the phone's 2048-byte maximum: 2022, 2022 and 956 body bytes.
  const auto data = Pattern(5000, 1);
  std::vector<std::pair<int, int>> progress;
  ClearWritten();
  // The callback gets the packet's number, counted from 1, and the total, once per PUT. The delete
  // sent beforehand isn't counted.
  ASSERT_TRUE(link->PutFile("a.txt", data, [&](int i, int n) { progress.emplace_back(i, n); }));
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  auto packets = SentPackets();
  ASSERT_EQ(packets.size(), 4u);  // delete, then three PUTs
  // In OBEX a final PUT with a Name and no body deletes the object, so an old file of that name is
  // removed before the new one is written.
  const Packet del = {0x82, 0x00, 0x12, 0x01, 0x00, 0x0F, 0x00, 0x61, 0x00, 0x2E, 0x00,
                      0x74, 0x00, 0x78, 0x00, 0x74, 0x00, 0x00};
  EXPECT_EQ(packets[0].packet, del);
  EXPECT_EQ(packets[1].packet[0], 0x02);
  EXPECT_TRUE(Contains(packets[1].packet, Packet{0xC3, 0x00, 0x00, 0x13, 0x88}));  // Length 5000
  EXPECT_TRUE(Contains(packets[1].packet, Packet{0x48, 0x07, 0xE9}));              // Body 2022
  // The first packet has 26 bytes around its body: 3 for the packet start, 15 for Name, 5 for
  // Length and 3 for the Body header. That leaves 2048 - 26 = 2022.
  EXPECT_EQ(packets[1].packet.size(), 2048u);
  EXPECT_EQ(packets[2].packet[0], 0x02);
  // Later packets carry neither Name nor Length but keep the same body size, so they end up at
  // 2028 bytes.
  EXPECT_EQ(packets[2].packet.size(), 3u + 3u + 2022u);
  EXPECT_EQ(packets[3].packet[0], 0x82);
  // The last piece is End-of-Body: 5000 - 2 * 2022 = 956, plus 3 header bytes, is 0x03BF.
  EXPECT_EQ((Packet(packets[3].packet.begin() + 3, packets[3].packet.begin() + 6)), (Packet{0x49, 0x03, 0xBF}));

  ASSERT_EQ(link->GetFile("a.txt", PagedBuffer::kFileCopyBytes), data);
  EXPECT_FALSE(link->GetFile("a.txt", 1000));  // does not fit: not delivered cut
  // The limit is inclusive: exactly 5000 bytes still fit.
  EXPECT_EQ(link->GetFile("a.txt", 5000), data);

  // An empty file: one final packet with Name, Length 0 and an empty End-of-Body.
  ClearWritten();
  ASSERT_TRUE(link->PutFile("empty", {}, nullptr));
  packets = SentPackets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].packet,
            (Packet{0x82, 0x00, 0x1A, 0x01, 0x00, 0x0F, 0, 'e', 0, 'm', 0, 'p', 0, 't', 0, 'y', 0, 0,
                    0xC3, 0, 0, 0, 0, 0x49, 0x00, 0x03}));
  const auto empty = link->GetFile("empty", PagedBuffer::kPageSize);
  // An empty file must come back as a present but empty value, since no value stands for failure.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // Rename across folders with a non-ASCII name; paths too long for the one-byte fields are refused.
  ASSERT_TRUE(link->RenameFile("/eBook/a.txt", "/eBook/\xE6\x96\xB0.txt"));
  ASSERT_TRUE(link->ChangeFolder("\\eBook", false));
  std::optional<FolderEntryList> list = link->ListFolder("", false);
  ASSERT_TRUE(list);
  std::vector<std::string> names;
  for (const auto& e : *list) names.push_back(e.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "\xE6\x96\xB0.txt"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "a.txt"), names.end());
  ClearWritten();
  // The old path has 137 characters, or 274 bytes in UTF-16, more than a one-byte length can hold.
  // The empty record below shows it was refused before anything was sent.
  EXPECT_FALSE(link->RenameFile("/eBook/" + std::string(130, 'x'), "/eBook/y"));
  EXPECT_EQ(WrittenRaw(), "");

  ASSERT_TRUE(link->DeleteFile("\xE6\x96\xB0.txt"));
  list = link->ListFolder(".txt", false);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());

  const std::optional<MemoryInfo> memory = link->ReadMemoryInfo();
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->total, 65536);
  // The free amount is optional by itself and may be missing although the total was read.
  ASSERT_TRUE(memory->free);
  EXPECT_GT(*memory->free, 0);
  EXPECT_LE(*memory->free, 65536);
}

TEST_F(FilesTest, PutPacketsStayWithinThePhonesAnnouncedMaximum) {
  // A phone that takes packets of at most 512 bytes answers larger ones with an error.
  StartPhone("S55", {}, 512);
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(link->ChangeFolder("\\eBook", false));
  const auto data = Pattern(3000, 5);
  ClearWritten();
  ASSERT_TRUE(link->PutFile("small-max.bin", data, nullptr));
  const auto packets = SentPackets();
  // The first PUT needs 42 bytes around its body, which leaves 470. If the later ones keep that
  // size, as they do at 2048, 3000 bytes take seven PUTs, eight packets with the delete.
  ASSERT_GT(packets.size(), 7u);  // delete, then 3000 bytes in packets under 512
  for (const auto& sent : packets) EXPECT_LE(sent.packet.size(), 512u);
  EXPECT_EQ(packets[1].packet.size(), 512u);  // the first PUT is filled to the maximum
  EXPECT_EQ(link->GetFile("small-max.bin", PagedBuffer::kFileCopyBytes), data);
}

TEST_F(FilesTest, NonAsciiNamesBothWaysAndLongObjects) {
  PhoneLink* link = ConnectS55();
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(link->ChangeFolder("\\Ringing tone", false));
  const std::optional<FolderEntryList> list = link->ListFolder(".mid", false);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, kRingtone);
  ClearWritten();
  const auto ring = link->GetFile(kRingtone, PagedBuffer::kFileCopyBytes);
  ASSERT_TRUE(ring);
  // The size in the listing must match the bytes received, so a transfer that ends early is
  // noticed.
  EXPECT_EQ(static_cast<long long>(ring->size()), (*list)[0].size);
  auto packets = SentPackets();
  ASSERT_GE(packets.size(), 1u);
  // Name header: U+001F, then the UTF-8 bytes one per unit.
  EXPECT_TRUE(Contains(packets[0].packet, Packet{0x00, 0x1F, 0x00, 0xE9, 0x00, 0x93, 0x00, 0x83}));

  // A file larger than one answer packet comes in continuation answers.
  const auto big = Pattern(40000, 7);
  ASSERT_TRUE(link->PutFile("\xE5\xA4\xA7.bin", big, nullptr));  // 大.bin
  ClearWritten();
  ASSERT_EQ(link->GetFile("\xE5\xA4\xA7.bin", PagedBuffer::kFileCopyBytes), big);
  packets = SentPackets();
  // Counts the bare GET packets, which ask for the next piece. Two or more show that the file came
  // in at least three answers.
  EXPECT_GE(std::count_if(packets.begin(), packets.end(),
                          [](const SentPacket& p) { return p.packet == Packet{0x83, 0x00, 0x03}; }),
            2);

  // Entry files are cut to their first 1024 bytes.
  ASSERT_TRUE(link->ChangeFolder("\\telecom\\pb", false));
  // The card is 1544 bytes long, so the cut at 1024 falls within the note and the text read back
  // has no END:VCARD line.
  std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:" + std::string(1500, 'n') + "\r\nEND:VCARD\r\n";
  ASSERT_TRUE(link->PutFile("9.vcf", std::span(reinterpret_cast<const std::uint8_t*>(card.data()), card.size()),
                            nullptr));
  auto text = link->ReadContactFile("9.vcf");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, card.substr(0, 1024));
  auto small = link->ReadContactFile("1.vcf");
  ASSERT_TRUE(small);
  EXPECT_NE(small->find("BEGIN:VCARD"), std::string::npos);
  EXPECT_FALSE(link->ReadCalendarFile("none.vcs"));
}

TEST_F(FilesTest, NamesWithMarkupCharactersWorkByTheirListedNames) {
  PhoneLink* link = ConnectS55();
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(link->ChangeFolder("\\eBook", false));
  // The phone writes these names into its listing as "&amp;", "&lt;", "&gt;", "&quot;", "&apos;".
  const std::vector<std::string> names = {
      "Tom & Jerry.txt", "<b>.txt", "say \"hi\".txt", "it's.txt",
      "Caf\xC3\xA9 & \xE8\x8C\xB6.txt",  // Café & 茶.txt, sent with the non-ASCII marker
  };
  // Each file holds its own name as content, so reading the wrong file under a name shows up at
  // once.
  for (const std::string& name : names) ASSERT_TRUE(link->PutFile(name, Bytes(name), nullptr)) << name;

  // Returns a sorted copy: the phone's order doesn't matter, and callers may delete files while
  // they loop over it. A failed listing is recorded and gives an empty list.
  auto listed = [&] {
    const std::optional<FolderEntryList> list = link->ListFolder("", false);
    EXPECT_TRUE(list);
    std::vector<std::string> out;
    for (const FolderEntry& entry : list.value_or(FolderEntryList{})) out.push_back(entry.name);
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(listed(), expected);

  // Each listed name reads its own file back.
  for (const std::string& name : listed()) {
    EXPECT_EQ(link->GetFile(name, PagedBuffer::kFileCopyBytes), Bytes(name)) << name;
  }

  // Renamed by its listed name, to another name full of markup.
  const std::string renamed = "Tom & Jerry's <\"2\">.txt";
  ASSERT_TRUE(link->RenameFile("/eBook/Tom & Jerry.txt", "/eBook/" + renamed));
  ASSERT_TRUE(link->ChangeFolder("\\eBook", false));
  expected.erase(std::find(expected.begin(), expected.end(), "Tom & Jerry.txt"));
  expected.push_back(renamed);
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(listed(), expected);
  // The content is still the old name, which shows that the file was moved and not written anew.
  EXPECT_EQ(link->GetFile(renamed, PagedBuffer::kFileCopyBytes), Bytes("Tom & Jerry.txt"));

  // Deleted by the listed names, nothing is left.
  for (const std::string& name : listed()) ASSERT_TRUE(link->DeleteFile(name)) << name;
  EXPECT_TRUE(listed().empty());
}

TEST_F(FilesTest, LineFaultsAreRetriedAfterDraining) {
  for (const char* fault : {"bad-crc:1", "bad-check:1", "garbage:16"}) {
    SCOPED_TRACE(fault);
    PhoneLink* link = ConnectS55();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->ChangeFolder("\\Ringing tone", false));
    // Added after the folder change, so the fault meets the answer to GetFile().
    ASSERT_TRUE(phone_->AddFault(fault));
    ClearWritten();
    const auto ring = link->GetFile(kRingtone, PagedBuffer::kFileCopyBytes);
    ASSERT_TRUE(ring);
    EXPECT_GT(ring->size(), 0u);
    // The request went once; the phone repeated its answer.
    auto packets = SentPackets();
    // One packet means that the request wasn't sent again: the damaged answer was repaired below
    // the OBEX level.
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_TRUE(IsPhoneConnected());
    TearDown();
  }
}

TEST_F(FilesTest, UnplugDuringPutClosesTheLinkAndReconnectWorks) {
  PhoneLink* link = ConnectS55();
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(link->ChangeFolder("\\eBook", false));
  // The fault strikes during the upload, which at 20000 bytes takes many packets. PutFile() must
  // fail and leave the link closed.
  ASSERT_TRUE(phone_->AddFault("drop:3000"));
  const auto data = Pattern(20000, 3);
  EXPECT_FALSE(link->PutFile("cut.bin", data, nullptr));
  EXPECT_FALSE(IsPhoneConnected());
  phone_->ClearFaults();
  link = Connect();
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(IsBfbMode());
  // The folder has to be chosen again, as the new connection is a new OBEX session.
  ASSERT_TRUE(link->ChangeFolder("\\eBook", false));
  ASSERT_TRUE(link->PutFile("whole.bin", data, nullptr));
  EXPECT_EQ(link->GetFile("whole.bin", PagedBuffer::kFileCopyBytes), data);
}

}  // namespace
}  // namespace phonaria::testing
