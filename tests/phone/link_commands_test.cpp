// Status, clock, phonebook, SMS storage and binary-object commands against phonesim,
// in AT mode (S35) and inside BFB frames (S55).
#include <fstream>
#include <iterator>

#include "tests/phone/sim_fixture.h"

namespace phonaria::testing {
namespace {

// Reads a file of the simulator's test-small image, to compare with what the link returns.
// PHONARIA_SOURCE_DIR has to be set. A file that cannot be opened gives an empty vector, so
// callers check for that before comparing.
std::vector<std::uint8_t> ReadImageFile(const std::string& relative) {
  std::ifstream in(std::string(std::getenv("PHONARIA_SOURCE_DIR")) + "/sim/images/test-small/" + relative,
                   std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr const char* kZhangSan = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三

// The parameter is the phone model, so each TEST_P body runs once per model and must hold in both
// transfer modes.
class CommandsTest : public SimLinkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CommandsTest, StatusAndClock) {
  StartPhone(GetParam());
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  const auto battery = link->ReadBattery();
  ASSERT_TRUE(battery);
  EXPECT_EQ(battery->status, 0);
  EXPECT_EQ(battery->charge, 80);
  const auto signal = link->ReadSignal();
  ASSERT_TRUE(signal);
  EXPECT_EQ(signal->rssi, 24);
  EXPECT_EQ(signal->ber, 99);
  const auto centre = link->ReadServiceCenter();
  ASSERT_TRUE(centre);
  EXPECT_EQ(*centre, "+8613800100500");
  ASSERT_TRUE(link->ReadSerialNumber());
  EXPECT_EQ(link->ReadSerialNumber(), "350123456789012");

  // The year is given as 9, and the command carries it as two digits; reading the clock back gives
  // the full 2009.
  SystemTime t{9, 9, 0, 28, 14, 5, 9, 0};
  ClearWritten();
  ASSERT_TRUE(link->WriteClock(t));
  EXPECT_NE(Written().find("AT+CCLK=\"09/09/28,14:05:09\"\r"), std::string::npos);
  const auto read = link->ReadClock();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->year, 2009);
  EXPECT_EQ(read->month, 9);
  EXPECT_EQ(read->day, 28);
  EXPECT_EQ(read->hour, 14);
}

TEST_P(CommandsTest, PhonebookReadWriteDelete) {
  StartPhone(GetParam());
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  // Empties the record of sent data, so that the searches below can only match what
  // SelectPhonebook sends.
  ClearWritten();
  ASSERT_TRUE(link->SelectPhonebook("SM"));
  EXPECT_NE(Written().find("AT+CPBS=\"SM\"\r"), std::string::npos);
  // Selecting a phonebook also switches the character set to UCS2, on which the hex names in later
  // reads and writes depend.
  EXPECT_NE(Written().find("AT+CSCS=\"UCS2\"\r"), std::string::npos);
  const auto status = link->ReadPhonebookStatus();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->used, 2);
  EXPECT_EQ(status->total, 250);

  PhonebookSlot slot = link->ReadPhonebookEntry(1);
  ASSERT_EQ(slot.state, PhonebookSlot::State::kEntry);
  EXPECT_EQ(slot.name, kZhangSan);
  EXPECT_EQ(slot.number, "123456");
  // A free slot is a state of its own, with name and number empty, not a failed read.
  slot = link->ReadPhonebookEntry(7);
  ASSERT_EQ(slot.state, PhonebookSlot::State::kEmpty);
  EXPECT_EQ(slot.name, "");
  EXPECT_EQ(slot.number, "");

  ClearWritten();
  ASSERT_TRUE(link->WritePhonebookEntry(5, kZhangSan, "123"));
  // The number goes out as plain text, the type field between the commas stays empty, and the name
  // is sent as UCS-2 hex.
  EXPECT_NE(Written().find("AT+CPBW=5,\"123\",,\"5F204E09\"\r"), std::string::npos);
  // Latin letters beyond ASCII survive the round trip.
  const std::string mixed = "Zo\xC3\xAB \xC3\x96";
  // Slot 6 is written before slot 5 is read back, so the reads also show that the second write
  // left the first entry alone.
  ASSERT_TRUE(link->WritePhonebookEntry(6, mixed, "+4930"));
  slot = link->ReadPhonebookEntry(5);
  ASSERT_EQ(slot.state, PhonebookSlot::State::kEntry);
  EXPECT_EQ(slot.name, kZhangSan);
  EXPECT_EQ(slot.number, "123");
  slot = link->ReadPhonebookEntry(6);
  ASSERT_EQ(slot.state, PhonebookSlot::State::kEntry);
  EXPECT_EQ(slot.name, mixed);
  EXPECT_EQ(slot.number, "+4930");

  // Numbers that would end the quoted field or the command are never sent.
  for (const char* bad : {"12\"3", "12\r", "1\n2", "12\x1A"}) {
    ClearWritten();
    EXPECT_FALSE(link->WritePhonebookEntry(8, "x", bad)) << bad;
    // The refusal comes before anything is sent, not from an error answer of the phone.
    EXPECT_EQ(Written(), "") << bad;
  }
  EXPECT_FALSE(link->SelectPhonebook("SM\"\r"));

  ClearWritten();
  // No name at all, as opposed to a text, means delete: the command then holds just the index, and
  // the slot reads as empty afterwards.
  ASSERT_TRUE(link->WritePhonebookEntry(5, std::nullopt, ""));
  EXPECT_NE(Written().find("AT+CPBW=5\r"), std::string::npos);
  EXPECT_EQ(link->ReadPhonebookEntry(5).state, PhonebookSlot::State::kEmpty);
}

TEST_P(CommandsTest, SmsListStoreAndSend) {
  StartPhone(GetParam());
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  ClearWritten();
  ASSERT_TRUE(link->SelectSmsStorage("ME"));
  // The storage name is sent without quotes here, unlike the phonebook's.
  EXPECT_NE(Written().find("AT+CPMS=ME\r"), std::string::npos);
  auto status = link->ReadSmsStorageStatus();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->used, 2);
  EXPECT_EQ(status->total, 100);

  const auto messages = link->ListMessages(SmsListFilter::kAll);
  ASSERT_TRUE(messages);
  ASSERT_EQ(messages->size(), 2u);
  const ListedMessage& first = (*messages)[0];
  EXPECT_EQ(first.index, 1);
  EXPECT_EQ(first.status, 1);  // received, unread
  EXPECT_EQ(first.pdu.size(), 33u);
  const ListedMessage& second = (*messages)[1];
  EXPECT_EQ(second.index, 2);
  EXPECT_EQ(second.status, 2);  // stored, unsent
  // The count is still 1 after the full listing above, so listing must not turn the unread message
  // into a read one.
  EXPECT_EQ(link->CountUnreadMessages(), 1);

  // Store (mode 0): announced with the length without the service-centre byte
  // (the program writes PDUs with an empty service-centre field).
  // The phone's second message, its service-centre field emptied: 20 bytes.
  std::vector<std::uint8_t> pdu = {0x00};
  // The first byte of a PDU gives the length of the service-centre field, so skipping that many
  // bytes plus one lands on the message itself. The 0x00 already in pdu takes the field's place.
  pdu.insert(pdu.end(), second.pdu.begin() + second.pdu[0] + 1, second.pdu.end());
  ASSERT_EQ(pdu, (std::vector<std::uint8_t>{0x00, 0x11, 0x00, 0x0B, 0x81, 0x31, 0x08, 0x10, 0x83, 0x00,
                                            0xF0, 0x00, 0x00, 0xAA, 0x05, 0x64, 0x79, 0xD8, 0x4C, 0x07}));
  ClearWritten();
  ASSERT_TRUE(link->StoreMessage(pdu, StoreMode::kWrite));
  const std::string w = Written();
  // 20 bytes less the service-centre byte give 19. The position is kept so that the data is looked
  // for only after its announcement.
  const std::size_t announce = w.find("AT+CMGW=19\r");
  ASSERT_NE(announce, std::string::npos);
  // The 40 hex digits and the closing 0x1A are longer than one 32-byte BFB chunk, so on the S55
  // this match needs Written() to return the text without chunk headers.
  EXPECT_NE(w.find("0011000B813108108300F00000AA056479D84C07\x1A", announce), std::string::npos);
  status = link->ReadSmsStorageStatus();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->used, 3);

  // Mode 2: written, then sent from storage by its index.
  ClearWritten();
  ASSERT_TRUE(link->StoreMessage(pdu, StoreMode::kWriteThenSend));
  // Three messages are stored by now, so this one gets index 4, and the send command must use the
  // index the phone assigned.
  EXPECT_NE(Written().find("AT+CMSS=4\r"), std::string::npos);

  ClearWritten();
  ASSERT_TRUE(link->DeleteMessage(4));
  EXPECT_NE(Written().find("AT+CMGD=4\r"), std::string::npos);
  status = link->ReadSmsStorageStatus();
  ASSERT_TRUE(status);
  // Sending from storage left message 4 in place. Used went from 3 to 4 with the second store, and
  // the delete brings it back to 3.
  EXPECT_EQ(status->used, 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, CommandsTest, ::testing::Values("S35", "S55"));

TEST_F(SimLinkTest, BinaryObjectsOnA35SeriesPhone) {
  StartPhone("S35");
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  ASSERT_FALSE(IsBfbMode());

  const auto image_bitmap = ReadImageFile("objects/bmp-0.bmp");
  ASSERT_FALSE(image_bitmap.empty());
  auto bitmap_read = link->ReadBitmapObject(0, 4096);
  ASSERT_TRUE(bitmap_read);
  EXPECT_EQ(*bitmap_read, image_bitmap);
  // A one-part answer that does not fit gives nothing.
  bitmap_read = link->ReadBitmapObject(0, image_bitmap.size() - 1);
  ASSERT_TRUE(bitmap_read);
  EXPECT_TRUE(bitmap_read->empty());

  // 400 bytes go in parts of 176, 176 and 48.
  std::vector<std::uint8_t> bitmap(400);
  // Multiples of 7 modulo 256 repeat only after 256 bytes. The parts begin with 0, 208 and 160, so
  // swapped or repeated parts would be noticed when reading back.
  for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::pair<int, int>> progress;
  ClearWritten();
  ASSERT_TRUE(link->WriteBitmapObject(1, bitmap, [&](int part, int count) { progress.emplace_back(part, count); }));
  // Progress is reported once per part, counted from 1, along with the total.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  const std::string w = Written();
  std::size_t pos = 0;
  for (int part = 1; part <= 3; ++part) {
    const std::string command = "AT^SBNW=\"bmp\",1," + std::to_string(part) + ",3\r";
    // Searching on from the last position makes the parts appear in order.
    pos = w.find(command, pos);
    ASSERT_NE(pos, std::string::npos) << command;
    pos += command.size();
    const std::size_t end = w.find('\x1A', pos);
    ASSERT_NE(end, std::string::npos);
    // Two hex digits per byte: 176 bytes make 352 characters, and the last 48 make 96. The 0x1A
    // that ends a part cannot occur among hex digits.
    EXPECT_EQ(end - pos, part < 3 ? 352u : 96u);
  }
  bitmap_read = link->ReadBitmapObject(1, 4096);
  ASSERT_TRUE(bitmap_read);
  EXPECT_EQ(*bitmap_read, bitmap);
  // 400 bytes come back in more than one part: the first part fits a 200-byte buffer, the second not.
  bitmap_read = link->ReadBitmapObject(1, 200);
  ASSERT_TRUE(bitmap_read);
  // Two parts would need 352 bytes, so only the first is kept. The result is a shortened object,
  // not an empty one as with the single part above.
  EXPECT_EQ(*bitmap_read, std::vector<std::uint8_t>(bitmap.begin(), bitmap.begin() + 176));

  // Melody: write, read, delete.
  std::vector<std::uint8_t> melody(180, 0x4D);
  // 180 bytes take two parts, and a null progress callback is accepted.
  ASSERT_TRUE(link->WriteMelodyObject(2, melody, nullptr));
  EXPECT_EQ(link->ReadMelodyObject(2), melody);
  ClearWritten();
  ASSERT_TRUE(link->WriteMelodyObject(2, std::nullopt, nullptr));
  EXPECT_NE(Written().find("AT^SBNW=\"mid\",2,0\r"), std::string::npos);
  const auto deleted = link->ReadMelodyObject(2);
  // Either form of answer counts as deleted: no object, or an empty one.
  EXPECT_TRUE(!deleted || deleted->empty());
  // An empty melody is refused; deleting has to be asked for with std::nullopt.
  EXPECT_FALSE(link->WriteMelodyObject(3, std::span(melody).first(0), nullptr));

  // Calendar entries.
  EXPECT_FALSE(link->ReadCalendarObject(9));
  // 52 bytes before the x's, 300 of them and 29 after make 381, which is two full parts of 176 and
  // one of 29, hence the 3 in the command below.
  const std::string text = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:" +
                           std::string(300, 'x') + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  ClearWritten();
  ASSERT_TRUE(link->WriteCalendarObject(3, Bytes(text)));
  EXPECT_NE(Written().find("AT^SBNW=\"VCS\",3,1,3\r"), std::string::npos);
  auto entry = link->ReadCalendarObject(3);
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry, text);
  // A failed query becomes 0 and fails the check just as a count of 0 would.
  EXPECT_GT(link->QueryObjectCount("vcs").value_or(0), 0);
}

}  // namespace
}  // namespace phonaria::testing
