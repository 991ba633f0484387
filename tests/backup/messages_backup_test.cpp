// The "messages" area and its restore against phonesim: both storages archived as the image
// holds them (PDUs with their service centre, statuses), the XML and CSV read back by
// xmllint and Python with linked parts joined, non-ASCII text and senders named from the
// archive's contacts; a restore onto a blank phone read back, and onto a full one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "formats/byte_view.h"
#include "formats/sms_list_file.h"
#include "pages/backup/archive_verify.h"
#include "pages/backup/messages_area.h"
#include "pages/backup/messages_restore.h"
#include "pages/backup/phone_backup.h"
#include "phone/at_answers.h"
#include "phone/phone_link.h"
#include "phone/sms_storage.h"
#include "tests/formats-text/export_readback.h"
#include "tests/support/sim_image.h"
#include "tests/support/file_text.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

using test::ReadAll;

struct HeldMessage {
  int status = 0;
  std::vector<std::uint8_t> pdu;
  bool operator==(const HeldMessage&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HeldMessage& m) {
  return out << "status " << m.status << " " << EncodeHexPairs(m.pdu);
}

// A storage of the image as the archive keeps it: the record status of each GSM stat, a
// status report with its own status (the list file has one status for reports, read or
// not), the PDU with its service-centre field.
std::vector<HeldMessage> ImageStorage(const fs::path& image, const std::string& storage) {
  std::vector<HeldMessage> held;
  std::istringstream lines(ReadAll(image / "sms" / (storage + ".txt")));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int index = 0, stat = 0;
    std::string hex;
    fields >> index >> stat >> hex;
    std::size_t used = 0;
    HeldMessage m{SmsStatusFromStat(stat), ReadHexPairs(hex, &used)};
    const std::size_t first = std::size_t{m.pdu[0]} + 1;
    if ((m.pdu[first] & 0x03) == 0x02) m.status = SmsStatus::StatusReport;
    held.push_back(std::move(m));
  }
  return held;
}

std::vector<HeldMessage> Held(const std::vector<SmsMessage>& messages) {
  std::vector<HeldMessage> held;
  for (const SmsMessage& m : messages) held.push_back({m.status, m.pdu});
  return held;
}

// A list file of the archive, as the short-message page opens it.
std::vector<SmsMessage> ListFile(const std::string& path) {
  const std::string bytes = ReadAll(path);
  SmsListFile file;
  EXPECT_TRUE(ReadSmsListFile(BytesOf(bytes), file)) << path;
  EXPECT_EQ(file.source, 1u);
  return file.messages;
}

class MessagesAreaTest : public test::PhoneOnImageCopyTest {
 protected:
  void Start(const std::string& image, phonesim::Options options = {}) {
    ASSERT_TRUE(UseImageCopy("backup-messages", image));
    archive_ = (dir_ / "archive").string() + "/";
    fs::create_directories(archive_);
    ASSERT_TRUE(StartPhoneOnCopy(options));
    link_.DisconnectOnError = 1;
  }
  // Starts the phone again on its image after `change` (the image folder) altered it.
  void Restart(const std::function<void(const fs::path&)>& change, phonesim::Options options = {}) {
    StopPhone();
    change(dir_ / "image");
    ASSERT_TRUE(StartPhoneOnCopy(options));
    link_.DisconnectOnError = 1;
  }
  AreaResult RunArea() {
    BackupSession session{link_, archive_, manifest_, nullptr};
    return MessagesArea().Run(session);
  }
  std::vector<HeldMessage> PhoneStorage(const std::string& storage) {
    EXPECT_TRUE(link_.SelectSmsStorage(storage));
    std::optional<std::vector<SmsMessage>> messages = ListStoredMessages(link_);
    EXPECT_TRUE(messages);
    return messages ? Held(*messages) : std::vector<HeldMessage>{};
  }

  std::string archive_;
  Manifest manifest_;
};

struct Phone {
  const char* image;
  const char* model;
};

class EveryStorage : public MessagesAreaTest, public ::testing::WithParamInterface<Phone> {};

TEST_P(EveryStorage, ArchivesBothStoragesAsHeldAndRewritesNothingUnchanged) {
  phonesim::Options options;
  options.model = GetParam().model;
  Start(GetParam().image, options);
  const AreaResult first = RunArea();
  ASSERT_EQ(first.outcome, AreaOutcome::kComplete);
  EXPECT_EQ(first.files_read, 4);
  for (const auto& [storage, path] : {std::pair{"SM", kSimMessagesPath}, std::pair{"ME", kPhoneMessagesPath}}) {
    const std::vector<HeldMessage> image = ImageStorage(dir_ / "image", storage);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(Held(ListFile(archive_ + path)), image) << storage;
  }
  ASSERT_TRUE(WriteManifest(archive_, manifest_));
  EXPECT_TRUE(VerifyArchive(archive_).Intact());
  std::set<std::string> listed;
  for (const ArchiveEntry& entry : manifest_.entries) {
    EXPECT_EQ(entry.area, "messages");
    listed.insert(entry.path);
  }
  EXPECT_EQ(listed, (std::set<std::string>{kSimMessagesPath, kPhoneMessagesPath, kMessagesXmlPath, kMessagesCsvPath}));

  const auto written = fs::last_write_time(archive_ + kMessagesXmlPath);
  const AreaResult second = RunArea();
  ASSERT_EQ(second.outcome, AreaOutcome::kComplete);
  EXPECT_EQ(second.files_read, 0);
  EXPECT_EQ(second.files_kept, 4);
  EXPECT_EQ(fs::last_write_time(archive_ + kMessagesXmlPath), written);
}

INSTANTIATE_TEST_SUITE_P(Phones, EveryStorage,
                         ::testing::Values(Phone{"test-sms", "S55"}, Phone{"demo-s55", "S55"}, Phone{"test-sms", "S35"}),
                         [](const ::testing::TestParamInfo<Phone>& info) {
                           std::string name = std::string(info.param.image) + "_" + info.param.model;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// A plain modem lists no messages without marking them read ("^SMGL" answers ERROR): the
// area says which storages it could not read and leaves what the archive holds.
TEST_F(MessagesAreaTest, AModemLeavesTheAreaIncompleteAndTheArchiveAsItWas) {
  phonesim::Options options;
  options.model = "MODEM";
  Start("test-sms", options);
  const AreaResult result = RunArea();
  EXPECT_EQ(result.outcome, AreaOutcome::kIncomplete);
  EXPECT_EQ(result.unreadable, (std::vector<std::string>{"SM", "ME"}));
  EXPECT_TRUE(manifest_.entries.empty());
  EXPECT_FALSE(fs::exists(archive_ + kMessagesXmlPath));
}

// The phone's storages at the line speed the host set, as a later benchmark measures them.
TEST_F(MessagesAreaTest, AnUpdateRunAtTheThrottledLineIsCheap) {
  for (const char* image : {"demo-s55", "test-sms"}) {
    phonesim::Options options;
    options.throttle = true;
    Start(image, options);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(RunArea().outcome, AreaOutcome::kComplete);
    const auto middle = std::chrono::steady_clock::now();
    const AreaResult update = RunArea();
    const auto end = std::chrono::steady_clock::now();
    ASSERT_EQ(update.outcome, AreaOutcome::kComplete);
    EXPECT_EQ(update.files_kept, 4);
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::printf("messages area on %s at 115200: first run %lld ms, update run %lld ms\n", image,
                static_cast<long long>(ms(middle - begin)), static_cast<long long>(ms(end - middle)));
    EXPECT_LT(ms(end - middle), 2000) << image;
    TearDown();
  }
}

// Long enough for the export to fold its name line, with characters it escapes.
constexpr char kFoldedName[] = "Jörg Groß, \"Büro\"; Abteilung für sehr lange Namen im Adressbuch des Telefons";

TEST_F(MessagesAreaTest, ExportsReadBackWithLinkedPartsJoinedAndSendersNamed) {
  Start("test-sms");
  DateTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 18;
  fs::create_directories(dir_ / "backups");
  const BackupResult first = RunBackup(link_, {(dir_ / "backups").string(), now}, nullptr);
  ASSERT_EQ(first.outcome, BackupOutcome::kComplete);
  const std::string archive = first.archive_folder;
  const std::string unnamed = ReadAll(archive + kMessagesXmlPath);
  EXPECT_EQ(unnamed.find("张三"), std::string::npos);

  // Two contacts whose numbers are written in another form than the messages' senders join
  // the phone: the next run names the senders from the contacts area's export, the lists stay.
  auto hash_of = [&](const char* path) {
    const Manifest manifest = ReadManifest(archive).value_or(Manifest{});
    const ArchiveEntry* entry = manifest.Find(path);
    return entry ? entry->sha256 : std::string();
  };
  const std::string sim_list = hash_of(kSimMessagesPath), phone_list = hash_of(kPhoneMessagesPath);
  const std::string xml_before = hash_of(kMessagesXmlPath);
  Restart([](const fs::path& image) {
    std::ofstream(image / "phonebook/SM.txt", std::ios::binary) << "1\t013912345678\t129\t张三\n";
    std::ofstream(image / "phonebook/ME.txt", std::ios::binary) << "1\t01701234567\t129\t" << kFoldedName << "\n";
  });
  const BackupResult second = RunBackup(link_, {archive, now}, nullptr);
  ASSERT_EQ(second.outcome, BackupOutcome::kComplete);
  EXPECT_EQ(hash_of(kSimMessagesPath), sim_list);
  EXPECT_EQ(hash_of(kPhoneMessagesPath), phone_list);
  EXPECT_NE(hash_of(kMessagesXmlPath), xml_before);
  EXPECT_TRUE(VerifyArchive(archive).Intact());
  EXPECT_NE(ReadAll(archive + kContactsVCardPath).find("\r\n "), std::string::npos);  // the long name folded

  const std::string xml = ReadAll(archive + kMessagesXmlPath);
  EXPECT_TRUE(test::XmllintAccepts(xml));
  const nlohmann::json read = test::ReadBack("xml", xml);
  ASSERT_TRUE(read.is_object());
  EXPECT_EQ(read["tag"], "smses");
  const nlohmann::json& sms = read["messages"];
  ASSERT_EQ(read["count"], std::to_string(sms.size()));

  // Every message of both storages but the status report, the linked pair as one, and the
  // two message files of the "\SMS" folder (the empty one is no message).
  const std::vector<SmsMessage> sim = ListFile(archive + kSimMessagesPath);
  const std::vector<SmsMessage> phone = ListFile(archive + kPhoneMessagesPath);
  EXPECT_EQ(sms.size(), sim.size() + phone.size() - 1 - 1 + 2);

  std::map<std::string, nlohmann::json> by_body;
  for (const nlohmann::json& m : sms) by_body[m["body"].get<std::string>()] = m;
  // Phone storage 3 and 4: the parts of one linked message.
  const std::string joined = phone[2].JoinedText() + phone[3].JoinedText();
  ASSERT_TRUE(by_body.count(joined)) << read.dump();
  EXPECT_GT(joined.size(), 160u);
  EXPECT_FALSE(by_body.count(phone[2].JoinedText()));
  const nlohmann::json& linked = by_body[joined];
  EXPECT_EQ(linked["address"], "+8613912345678");
  EXPECT_EQ(linked["contact_name"], "张三");
  EXPECT_EQ(linked["type"], "1");
  EXPECT_EQ(linked["read"], "1");
  EXPECT_EQ(linked["service_center"], "+8613800100500");
  EXPECT_EQ(linked["readable_date"], "20" + FormatDateTime(phone[2].time));
  // A UCS-2 message, unread, from a number no contact holds.
  const std::string chinese = phone[1].JoinedText();
  ASSERT_TRUE(by_body.count(chinese)) << read.dump();
  EXPECT_NE(chinese.find("\xE4"), std::string::npos);  // CJK text in UTF-8
  EXPECT_EQ(by_body[chinese]["read"], "0");
  EXPECT_EQ(by_body[chinese]["contact_name"], "(Unknown)");
  // "+49170..." meets the card's "0170...", markup-worthy name intact.
  bool named = false;
  for (const nlohmann::json& m : sms)
    if (m["address"] == "+491701234567") named = m["contact_name"] == kFoldedName;
  EXPECT_TRUE(named) << read.dump();
  // A stored sent message is of type sent.
  bool sent = false;
  for (const nlohmann::json& m : sms) sent = sent || m["type"] == "2";
  EXPECT_TRUE(sent);

  const nlohmann::json rows = test::ReadBack("csv", ReadAll(archive + kMessagesCsvPath));
  ASSERT_TRUE(rows.is_array());
  ASSERT_EQ(rows.size(), sms.size() + 1);
  bool csv_joined = false;
  for (const nlohmann::json& row : rows) csv_joined = csv_joined || (row[5] == joined && row[2] == "张三");
  EXPECT_TRUE(csv_joined);
}

// The archive of test-sms: both storages' messages, SIM first.
class MessagesRestoreTest : public MessagesAreaTest {
 protected:
  void SetUp() override {
    Start("test-sms");
    ASSERT_EQ(RunArea().outcome, AreaOutcome::kComplete);
    ASSERT_TRUE(WriteManifest(archive_, manifest_));
    archived_ = Held(ListFile(archive_ + kSimMessagesPath));
    const std::vector<HeldMessage> phone = Held(ListFile(archive_ + kPhoneMessagesPath));
    archived_.insert(archived_.end(), phone.begin(), phone.end());
  }
  static void EmptyStorages(const fs::path& image) {
    for (const char* storage : {"SM", "ME"}) std::ofstream(image / "sms" / (std::string(storage) + ".txt"));
  }
  RestoreSession Session() { return RestoreSession{link_, archive_, manifest_, nullptr}; }

  std::vector<HeldMessage> archived_;
};

TEST_F(MessagesRestoreTest, OntoABlankPhoneEveryMessageComesBackWithItsStatus) {
  Restart(EmptyStorages);
  RestoreSession session = Session();
  MessagesRestore restore;
  const RestorePlan plan = restore.Plan(session);
  ASSERT_TRUE(plan.supported);
  ASSERT_EQ(plan.items.size(), archived_.size());
  for (const RestoreItem& item : plan.items) EXPECT_EQ(item.replaces, "") << item.what;
  EXPECT_EQ(plan.items[0].what.rfind("SIM message 1 (", 0), 0u) << plan.items[0].what;
  EXPECT_NE(plan.note.find("100 of 100 places free"), std::string::npos) << plan.note;
  EXPECT_NE(plan.note.find("nothing on the phone is replaced"), std::string::npos) << plan.note;
  EXPECT_NE(plan.note.find("SIM go into phone storage too"), std::string::npos) << plan.note;
  // The plan wrote nothing.
  EXPECT_TRUE(PhoneStorage("ME").empty());

  const RestoreAreaResult done = restore.Run(session, plan);
  EXPECT_EQ(done.outcome, RestoreAreaOutcome::kComplete);
  EXPECT_TRUE(done.refused.empty());
  EXPECT_EQ(done.written.size(), archived_.size());
  EXPECT_EQ(PhoneStorage("ME"), archived_);
  EXPECT_TRUE(PhoneStorage("SM").empty());
}

TEST_F(MessagesRestoreTest, AFullPhoneStorageRefusesTheRestByName) {
  // Phone storage keeps its eight messages and has room for two more.
  Restart([](const fs::path& image) { std::ofstream(image / "phone.ini", std::ios::app) << "sms.ME.capacity = 10\n"; });
  RestoreSession session = Session();
  MessagesRestore restore;
  const RestorePlan plan = restore.Plan(session);
  ASSERT_EQ(plan.items.size(), archived_.size());
  const std::size_t rest = archived_.size() - 2;
  EXPECT_NE(plan.note.find("2 of 10 places free"), std::string::npos) << plan.note;
  EXPECT_NE(plan.note.find("The last " + std::to_string(rest) + " will not fit"), std::string::npos) << plan.note;

  const RestoreAreaResult done = restore.Run(session, plan);
  EXPECT_EQ(done.outcome, RestoreAreaOutcome::kRefused);
  ASSERT_EQ(done.written.size(), 2u);
  ASSERT_EQ(done.refused.size(), rest);
  for (std::size_t i = 0; i < rest; ++i)
    EXPECT_EQ(done.refused[i], plan.items[2 + i].what + ": phone storage is full");
  const std::vector<HeldMessage> phone = PhoneStorage("ME");
  ASSERT_EQ(phone.size(), 10u);
  EXPECT_EQ(std::vector<HeldMessage>(phone.end() - 2, phone.end()),
            std::vector<HeldMessage>(archived_.begin(), archived_.begin() + 2));
}

TEST_F(MessagesRestoreTest, AnArchiveWithoutMessagesHasNothingToPlan) {
  manifest_.entries.clear();
  RestoreSession session = Session();
  const RestorePlan plan = MessagesRestore().Plan(session);
  EXPECT_TRUE(plan.nothing_in_archive);
  EXPECT_TRUE(plan.items.empty());
}

}  // namespace
}  // namespace phonaria
