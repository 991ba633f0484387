// The contact store without a phone: name allocation, number lookup, pairing of records read
// from the phone, forgetting the phone side, and the local files in a temporary data folder.
#include "pages/contacts/contact_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/settings/settings.h"
#include "app/util/files.h"
#include "tests/contacts/phonebook_entry.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// Checks the contact store with no phone attached. Small helpers build records and mark them as
// held locally or on the phone, and the tests append or merge them and then look at presence bits,
// names and lookups. The kind set with SetContactSource steers name allocation, pairing and
// forgetting, so tests set it before those calls. The LocalFiles tests add a real data folder,
// where a second store loaded from the same files stands in for the next program start.
ContactRecord Card(std::string name, std::string mobile = {}) {
  ContactRecord record;
  record.kind = kContactAddressBook;
  record.name = std::move(name);
  record.mobilePhone = std::move(mobile);
  return record;
}

ContactRecord Local(ContactRecord record, std::string file) {
  record.presence = InLocal;
  record.localFileName = std::move(file);
  return record;
}

ContactRecord Phone(ContactRecord record, std::string id) {
  record.presence = OnPhone;
  record.phoneId = std::move(id);
  return record;
}

TEST(ContactStore, FreeNameTakesTheLowestNumberNotHeld) {
  ContactStore store;
  store.Append(Local(Card("a"), "0.vcf"));
  // The extension in capitals still makes this file hold number 2.
  store.Append(Local(Card("b"), "2.VCF"));
  store.Append(Phone(Card("c"), "0.vcf"));
  store.Append(Phone(Entry("s1", "1", "SIM卡"), "1.pb"));
  store.Append(Phone(Entry("s2", "2", "SIM卡"), "2.pb"));
  store.Append(Phone(Entry("m1", "3"), "1.pb"));
  // An address-book file that could not be read still holds its name on the phone.
  ContactRecord unreadable = Phone(Card(""), "1.vcf");
  unreadable.valid = false;
  store.Append(unreadable);

  // Address-book names count from 0 and phonebook names from 1. Local cards hold 0 and 2, which
  // leaves 1; phone cards hold 0 and the unreadable 1, which leaves 2. No phonebook entry is
  // local, so 1 is free there. On the phone each storage counts apart: the SIM card holds 1 and 2,
  // giving 3, and the phone memory holds 1, giving 2.
  struct Case {
    int shown;
    NamePurpose purpose;
    bool sim;
    const char* expected;
  } cases[] = {
      {kContactAddressBook, NamePurpose::kLocalFile, false, "1.vcf"},
      {kContactAddressBook, NamePurpose::kPhoneId, false, "2.vcf"},
      {kContactPhonebook, NamePurpose::kLocalFile, false, "1.pb"},
      {kContactPhonebook, NamePurpose::kPhoneId, true, "3.pb"},
      {kContactPhonebook, NamePurpose::kPhoneId, false, "2.pb"},
  };
  for (const Case& c : cases) {
    store.SetContactSource(c.shown);
    EXPECT_EQ(store.FreeName(c.purpose, c.sim), c.expected)
        << "kind " << c.shown << " purpose " << static_cast<int>(c.purpose) << " sim " << c.sim;
  }
}

TEST(ContactStore, LookupNameComparesTheLastEightCharacters) {
  ContactStore store;
  store.Append(Local(Card("Mobile", "13912345678"), "0.vcf"));
  store.Append(Local(Entry("Short", "12345"), "1.pb"));
  store.Append(Local(Entry("Padded", "012345"), "2.pb"));
  store.Append(Local(Entry("Later twin", "+8613912345678"), "3.pb"));
  ContactRecord work = Card("Work");
  // The hyphen lies outside the last eight characters, so it does not disturb the comparison.
  work.workPhone = "0755-88887777";
  work.fax = "0755-11112222";
  store.Append(Local(work, "4.vcf"));
  // A phonebook entry's other number fields are not its numbers.
  ContactRecord odd = Entry("Not a number of an entry", "");
  // This number ends in the eight nines looked up below, so it would be found if the field counted
  // for a phonebook entry.
  odd.mobilePhone = "099999999";
  store.Append(Local(odd, "5.pb"));

  // "+8613912345678" and "13912345678" both end in "12345678", and the earlier of the two records
  // with that ending gives the name. A shorter number has to agree as a whole: "2345" is the tail
  // of several numbers here and finds none.
  struct Case {
    const char* number;
    std::optional<std::string> name;
  } cases[] = {
      {"+8613912345678", "Mobile"},
      {"13912345678", "Mobile"},
      {"12345", "Padded"},  // looked up as "012345"
      {"012345", "Padded"},
      {"88887777", "Work"},
      {"075511112222", "Work"},
      {"99999999", std::nullopt},
      {"2345", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(store.LookupName(c.number), c.name) << c.number;

  // The index follows changes to the store.
  store.Edit(0).mobilePhone = "13800000000";
  EXPECT_EQ(store.LookupName("13912345678"), "Later twin");
  EXPECT_TRUE(store.Remove(3, OnPhone, nullptr));  // not on the phone: nothing to remove
  EXPECT_EQ(store.LookupName("13912345678"), "Later twin");
}

TEST(ContactStore, RecordsReadFromThePhonePairWithIdenticalLocalOnes) {
  ContactStore store;
  store.SetContactSource(kContactPhonebook);
  store.Append(Local(Entry("Alice", "111"), "1.pb"));
  store.Append(Local(Entry("Bob", "222"), "2.pb"));
  store.Append(Local(Entry("Carol", "333"), "3.pb"));
  // Same name as the first entry, but an address-book record.
  store.Append(Local(Card("Alice"), "0.vcf"));  // another kind never pairs

  store.MergeFromPhone(Phone(Entry("Alice", "111"), "5.pb"));   // identical
  store.MergeFromPhone(Phone(Entry("bOB", "222"), "6.pb"));     // letter case only
  store.MergeFromPhone(Phone(Entry("Carol", "334"), "7.pb"));   // another number
  // The local Alice was taken by 5.pb just before, and a record already paired does not pair
  // again.
  store.MergeFromPhone(Phone(Entry("Alice", "111"), "8.pb"));   // the twin stays apart
  ContactRecord sim = Phone(Entry("Bob", "222", "SIM卡"), "1.pb");  // another storage
  store.MergeFromPhone(sim);

  // Four local records, plus Carol with the other number, the second Alice and the SIM card's Bob.
  ASSERT_EQ(store.size(), 7u);
  EXPECT_EQ(store[0].presence, InLocal | OnPhone);
  EXPECT_EQ(store[0].phoneId, "5.pb");
  EXPECT_EQ(store[1].presence, InLocal | OnPhone);
  EXPECT_EQ(store[1].phoneId, "6.pb");
  EXPECT_EQ(store[1].name, "Bob") << "the local record keeps its own text";
  EXPECT_EQ(store[2].presence, InLocal);
  EXPECT_EQ(store[3].presence, InLocal);
  EXPECT_EQ(store[4].name, "Carol");
  EXPECT_EQ(store[4].presence, OnPhone);
  EXPECT_EQ(store[5].phoneId, "8.pb");
  EXPECT_EQ(store[6].location, "SIM卡");

  // A differing VIP mark keeps them apart as well.
  ContactRecord vip = Phone(Entry("Carol", "333"), "9.pb");
  vip.vip = 1;
  store.MergeFromPhone(vip);
  EXPECT_EQ(store[2].presence, InLocal);
}

// The contacts page's work changes a copy of the records off the user-interface thread; the
// program's store sees nothing until the copy is put back, and then answers lookups from it.
TEST(ContactStore, WorkOnACopyComesBackWhole) {
  ContactStore shown;
  shown.Append(Local(Card("Anna", "13912345678"), "0.vcf"));
  ASSERT_EQ(shown.LookupName("13912345678"), "Anna");

  ContactStore copy(std::vector<ContactRecord>(shown.records().begin(), shown.records().end()), kContactAddressBook);
  // The copy pairs as the shown kind does.
  copy.MergeFromPhone(Phone(Card("Anna", "13912345678"), "5.vcf"));
  copy.Append(Local(Card("Bert", "13800001111"), "1.vcf"));
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].presence, InLocal);
  // This miss comes before the records are put back, so finding Bert afterwards shows that the
  // answer is not a remembered one.
  EXPECT_EQ(shown.LookupName("13800001111"), std::nullopt);

  // TakeRecords hands over the whole list and leaves the copy empty.
  shown.ReplaceRecords(copy.TakeRecords());
  EXPECT_EQ(copy.size(), 0u);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].presence, InLocal | OnPhone);
  EXPECT_EQ(shown[0].phoneId, "5.vcf");
  EXPECT_EQ(shown.LookupName("13800001111"), "Bert");
  EXPECT_EQ(shown.FreeName(NamePurpose::kLocalFile, false), "2.vcf");
}

TEST(ContactStore, ForgettingThePhoneSideTouchesOnlyTheShownKind) {
  ContactStore store;
  store.SetContactSource(kContactPhonebook);
  store.Append(Local(Entry("local", "1"), "1.pb"));
  // The local name and the phone id differ on purpose, so the checks can tell which of the two was
  // cleared.
  ContactRecord both = Local(Entry("both", "2"), "2.pb");
  both.presence |= OnPhone;
  both.phoneId = "4.pb";
  store.Append(both);
  store.Append(Phone(Entry("phone", "3"), "1.pb"));
  store.Append(Phone(Card("card on phone"), "0.vcf"));

  store.ForgetPhone(OnPhone);
  ASSERT_EQ(store.size(), 3u);
  EXPECT_EQ(store[0].name, "local");
  EXPECT_EQ(store[1].name, "both");
  EXPECT_EQ(store[1].presence, InLocal);
  EXPECT_EQ(store[1].phoneId, "");
  EXPECT_EQ(store[1].localFileName, "2.pb");
  EXPECT_EQ(store[2].name, "card on phone") << "the other kind stays";
  EXPECT_EQ(store.FreeName(NamePurpose::kPhoneId, false), "1.pb");

  // In -1 every bit is set, and then even the address-book record that the call before had spared
  // is dropped.
  store.ForgetPhone(-1);
  EXPECT_EQ(store.size(), 0u);
}

// A data folder of its own for the test, removed afterwards.
struct LocalFiles : ::testing::Test {
  void SetUp() override {
    saved = SystemFolder();
    // The process id keeps test programs running side by side out of each other's folders;
    // whatever an earlier process with the same id left there is removed first.
    folder = fs::temp_directory_path() / ("phonaria-contacts-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    SetSystemFolder(folder.string() + "/");
  }
  void TearDown() override {
    SetSystemFolder(saved);
    fs::remove_all(folder);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    // The iterator throws if the Card folder does not exist, so LoadLocal, which creates it, has
    // to come first.
    for (const auto& entry : fs::directory_iterator(folder / "Card")) names.insert(entry.path().filename().string());
    return names;
  }
  std::string saved;
  fs::path folder;
};

TEST_F(LocalFiles, SavedRecordsComeBackAtTheNextStartAndRemovedOnesDoNot) {
  ContactStore first;
  first.LoadLocal();
  ASSERT_TRUE(fs::is_directory(folder / "Card"));
  first.SetContactSource(kContactAddressBook);
  ContactRecord card = Card("张三", "13912345678");
  card.organisation = "公司";
  card.vip = 1;
  // Save writes the file and fills in presence and name on the record it is given, but does not
  // add it to the store; that is why Append follows, with the finished record.
  ASSERT_TRUE(first.Save(card, InLocal | OnPhone, nullptr)) << "without a link only the local part counts";
  EXPECT_EQ(card.presence, InLocal);
  EXPECT_EQ(card.localFileName, "0.vcf");
  first.Append(card);
  first.SetContactSource(kContactPhonebook);
  ContactRecord entry = Entry("SIM one", "5551234", "SIM卡");
  ASSERT_TRUE(first.Save(entry, InLocal, nullptr));
  EXPECT_EQ(entry.localFileName, "1.pb");
  first.Append(entry);
  // Saving an edited record rewrites its own file.
  first.Edit(1).homePhone = "5559999";
  // The record already has the name 1.pb, so no new number is allocated and the folder still holds
  // two files.
  ASSERT_TRUE(first.Save(first.Edit(1), InLocal, nullptr));
  EXPECT_EQ(Files(), (std::set<std::string>{"0.vcf", "1.pb"}));

  // Files the store cannot read or parse: an empty one is skipped, an invalid one counts.
  std::ofstream(folder / "Card" / "7.vcf") << "not a card";
  std::ofstream(folder / "Card" / "8.pb");
  // The text has card markers, so it is the extension that keeps this file out.
  std::ofstream(folder / "Card" / "notes.txt") << "BEGIN:VCARD\r\nEND:VCARD\r\n";

  ContactStore second;
  second.LoadLocal();
  // The address-book files come first and the phonebook files after them, each in number order:
  // 0.vcf, 7.vcf, 1.pb.
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].name, "张三");
  EXPECT_EQ(second[0].organisation, "公司");
  EXPECT_EQ(second[0].vip, 1);
  EXPECT_EQ(second[0].presence, InLocal);
  EXPECT_EQ(second[0].localFileName, "0.vcf");
  EXPECT_FALSE(second[1].valid);
  EXPECT_EQ(second[1].localFileName, "7.vcf");
  EXPECT_EQ(second[2].kind, kContactPhonebook);
  EXPECT_EQ(second[2].homePhone, "5559999");
  EXPECT_EQ(second[2].location, "SIM卡");
  EXPECT_EQ(second.LookupName("13912345678"), "张三");

  // The record was held only locally, so deleting its file also takes it out of the list, and the
  // later records move down by one. Its name 0.vcf is free again at once.
  ASSERT_TRUE(second.Remove(0, InLocal, nullptr));
  ASSERT_EQ(second.size(), 2u) << "a record held nowhere leaves the store";
  EXPECT_EQ(Files(), (std::set<std::string>{"1.pb", "7.vcf", "8.pb", "notes.txt"}));
  EXPECT_EQ(second.LookupName("13912345678"), std::nullopt);
  second.SetContactSource(kContactAddressBook);
  EXPECT_EQ(second.FreeName(NamePurpose::kLocalFile, false), "0.vcf");
}

TEST_F(LocalFiles, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  ContactStore store;
  store.LoadLocal();
  store.SetContactSource(kContactPhonebook);
  ContactRecord entry = Entry("Kept", "1");
  ASSERT_TRUE(store.Save(entry, InLocal, nullptr));
  const std::string path = (folder / "Card" / entry.localFileName).string();
  // The content before the failing save is kept, to be compared byte for byte afterwards.
  const std::optional<std::string> before = ReadFileCapped(path);
  ASSERT_TRUE(before);

  // A file-size limit makes the write fail part way, whoever runs the test.
  entry.name = "A much longer name than the file-size limit allows";
  rlimit saved_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  // Writing beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write fails with an error instead, and Save gets to handle it.
  auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; the hard one stays, so the old value can be set again without
  // special rights.
  rlimit small = saved_limit;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit is lifted, since the limit holds for the
  // whole process and would also hit test output that goes to a file.
  const bool saved = store.Save(entry, InLocal, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFileCapped(path), before);
  // One file in the folder means that the broken attempt left nothing beside the old one.
  EXPECT_EQ(Files(), (std::set<std::string>{"1.pb"}));
}

}  // namespace
}  // namespace phonaria
