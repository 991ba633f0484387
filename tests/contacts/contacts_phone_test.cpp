// The contacts page's phone work over the real serial path, against the simulated phone on a
// pty (the contacts-edge image: hostile texts, a VIP entry on the SIM card, a card cut short,
// small phonebooks with a gap), with the local files in a data folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/settings/settings.h"
#include "pages/contacts/contact_store.h"
#include "pages/vcard/vcard_sync.h"
#include "phone/phone_link.h"
#include "sim/embedded.h"
#include "tests/contacts/phonebook_entry.h"
#include "tests/support/sim_image.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

class ContactsPhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/contacts-phone-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    saved_folder_ = SystemFolder();
    SetSystemFolder(dir_.string() + "/data/");
    store_.LoadLocal();
  }

  void StartPhone(const std::vector<std::string>& faults = {}, const std::string& model = "S55") {
    const fs::path image = test::SimImageSource("contacts-edge");
    ASSERT_FALSE(image.empty());
    phonesim::Options options;
    options.image_dir = image.string();
    options.model = model;
    options.faults = faults;
    phone_ = test::StartPhoneOn(link_, options);
    ASSERT_TRUE(phone_);
    link_.SetTranscript([this](char what, std::span<const std::uint8_t> bytes) {
      std::lock_guard lock(mutex_);
      if (what == 'w') written_.append(bytes.begin(), bytes.end());
    });
  }

  void TearDown() override {
    link_.Close(true);
    link_.SetTranscript(nullptr);
    phone_.reset();
    SetSystemFolder(saved_folder_);
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  std::string Written() {
    std::lock_guard lock(mutex_);
    return written_;
  }

  void Read(int kind) {
    store_.SetContactSource(kind);
    read_.Forget(kind);
    store_.ForgetPhone(OnPhone);
    ASSERT_TRUE(OpenContactSide(link_, kind));
    ReadPhoneContacts(store_, link_, kind, read_);
  }

  std::optional<std::size_t> Find(std::string_view name) const {
    for (std::size_t i = 0; i < store_.size(); ++i)
      if (store_[i].name == name) return i;
    return std::nullopt;
  }

  // A phonebook entry as the phone holds it now.
  PhonebookSlot PhoneEntry(std::string_view storage, int position) {
    EXPECT_TRUE(link_.SelectPhonebook(storage));
    return link_.ReadPhonebookEntry(position);
  }

  fs::path dir_;
  std::string saved_folder_;
  std::unique_ptr<phonesim::Phone> phone_;
  PhoneLink link_;
  ContactStore store_;
  PhoneReadState read_;
  std::mutex mutex_;
  std::string written_;
};

TEST_F(ContactsPhoneTest, ReadingBothKindsGivesTheRowsMarksAndVip) {
  StartPhone();
  // A local twin of a SIM entry pairs with it; one that differs stays apart.
  ContactRecord twin = Entry("li vip", "+8613900000001", "SIM卡");
  twin.vip = 1;
  ASSERT_TRUE(store_.Save(twin, InLocal, nullptr));
  store_.Append(twin);
  ContactRecord other = Entry("One", "9999", "手机");
  ASSERT_TRUE(store_.Save(other, InLocal, nullptr));
  store_.Append(other);

  Read(kContactPhonebook);
  EXPECT_TRUE(read_.phone_memory);
  EXPECT_TRUE(read_.sim_card);
  ASSERT_EQ(store_.size(), 7u);  // two local, four in ME, two on the SIM, one of which paired
  EXPECT_EQ(store_[0].presence, InLocal | OnPhone);
  EXPECT_EQ(store_[0].phoneId, "1.pb");
  EXPECT_EQ(store_[1].presence, InLocal);
  auto five = Find("Five");
  ASSERT_TRUE(five);
  EXPECT_EQ(store_[*five].phoneId, "5.pb");
  EXPECT_EQ(store_[*five].location, "手机");
  auto hostile = Find("<img src=x onerror=alert(4)>");
  ASSERT_TRUE(hostile);
  EXPECT_EQ(store_[*hostile].location, "SIM卡");
  EXPECT_EQ(store_[*hostile].vip, 0);
  // Positions free on each storage: 4 in the phone memory, 3 on the SIM card.
  EXPECT_EQ(store_.FreeName(NamePurpose::kPhoneId, false), "4.pb");
  EXPECT_EQ(store_.FreeName(NamePurpose::kPhoneId, true), "3.pb");

  Read(kContactAddressBook);
  EXPECT_TRUE(read_.address_book);
  auto script = Find("<script>alert(1)</script>");
  ASSERT_TRUE(script);
  EXPECT_EQ(store_[*script].url, "javascript:alert(3)");
  EXPECT_EQ(store_[*script].presence, OnPhone);
  EXPECT_EQ(store_[*script].phoneId, "1.vcf");
  // The card cut short is an invalid record that still holds its name on the phone.
  auto cut = std::find_if(store_.records().begin(), store_.records().end(),
                          [](const ContactRecord& r) { return r.kind == kContactAddressBook && !r.valid; });
  ASSERT_NE(cut, store_.records().end());
  EXPECT_EQ(cut->phoneId, "0.vcf");
  EXPECT_EQ(store_.FreeName(NamePurpose::kPhoneId, false), "3.vcf");
  // The phonebook of the first read stays.
  EXPECT_TRUE(Find("Five"));
}

TEST_F(ContactsPhoneTest, VipOnASimEntryWritesTheNameWithAnExclamationMark) {
  StartPhone();
  Read(kContactPhonebook);
  auto entry = Find("<img src=x onerror=alert(4)>");
  ASSERT_TRUE(entry);
  store_.Edit(*entry).vip = 1;
  store_.Edit(*entry).name = "Li VIP";
  ASSERT_TRUE(store_.Save(store_.Edit(*entry), OnPhone, &link_));
  EXPECT_NE(Written().find("AT+CPBS=\"SM\"\r"), std::string::npos);
  EXPECT_NE(Written().find("AT+CPBW=2,\"5551234\",,\"004C006900200056004900500021\"\r"), std::string::npos)
      << Written();
  PhonebookSlot slot = PhoneEntry("SM", 2);
  EXPECT_EQ(slot.name, "Li VIP!");
  EXPECT_EQ(slot.number, "5551234");
}

TEST_F(ContactsPhoneTest, AFaultInTheMiddleOfAStorageLeavesItUnwritable) {
  StartPhone({"error:+CPBR=3"});
  ContactRecord local = Entry("Local only", "1234", "手机");
  ASSERT_TRUE(store_.Save(local, InLocal, nullptr));
  store_.Append(local);
  store_.SetContactSource(kContactPhonebook);
  EXPECT_FALSE(MayCopyAllToPhone(store_, kContactPhonebook, read_)) << "nothing was read yet";

  Read(kContactPhonebook);
  EXPECT_FALSE(read_.phone_memory) << "position 3 could not be read";
  EXPECT_TRUE(read_.sim_card);
  EXPECT_TRUE(read_.WasRead(kContactPhonebook));
  EXPECT_TRUE(Find("Two"));
  EXPECT_FALSE(Find("Five"));
  // Position 3 (and 5) are unknown: the program would take 3 for a new entry.
  EXPECT_EQ(store_.FreeName(NamePurpose::kPhoneId, false), "3.pb");
  EXPECT_FALSE(MayCopyAllToPhone(store_, kContactPhonebook, read_));
  EXPECT_EQ(Written().find("AT+CPBW"), std::string::npos);

  // A SIM-only copy may go on: that storage was read whole.
  store_.Edit(0).location = "SIM卡";
  EXPECT_TRUE(MayCopyAllToPhone(store_, kContactPhonebook, read_));
  ASSERT_TRUE(CopyAllToPhone(store_, link_, kContactPhonebook));
  EXPECT_EQ(store_[0].phoneId, "3.pb");
  phone_->ClearFaults();
  EXPECT_EQ(PhoneEntry("SM", 3).name, "Local only");
}

TEST_F(ContactsPhoneTest, AnAddWhosePhoneWriteFailsKeepsTheLocalRecord) {
  StartPhone({"error:+CPBW"});
  Read(kContactPhonebook);
  const std::size_t before = store_.size();
  EXPECT_EQ(AddRecord(store_, Entry("New", "777", "手机"), &link_), AddResult::kLocalOnly);
  ASSERT_EQ(store_.size(), before + 1);
  const ContactRecord& added = store_[before];
  EXPECT_EQ(added.presence, InLocal);
  EXPECT_TRUE(added.phoneId.empty());
  EXPECT_TRUE(fs::exists(dir_ / "data" / "Card" / added.localFileName));

  phone_->ClearFaults();
  EXPECT_EQ(AddRecord(store_, Entry("Newer", "778", "手机"), &link_), AddResult::kSaved);
  EXPECT_EQ(store_[before + 1].presence, InLocal | OnPhone);
  EXPECT_EQ(store_[before + 1].phoneId, "4.pb");
  EXPECT_EQ(PhoneEntry("ME", 4).name, "Newer");
}

TEST_F(ContactsPhoneTest, RemovingEachSideTouchesOnlyThatSide) {
  StartPhone();
  ContactRecord twin = Entry("Two", "1002", "手机");
  ASSERT_TRUE(store_.Save(twin, InLocal, nullptr));
  store_.Append(twin);
  Read(kContactPhonebook);
  ASSERT_EQ(store_[0].presence, InLocal | OnPhone);

  // Both sides, local removed: the phone entry stays.
  ASSERT_TRUE(store_.Remove(0, InLocal, &link_));
  EXPECT_EQ(store_[0].presence, OnPhone);
  EXPECT_FALSE(fs::exists(dir_ / "data" / "Card" / "1.pb"));
  EXPECT_EQ(PhoneEntry("ME", 2).name, "Two");
  // Phone only, removed from the phone: the position is emptied and the record goes.
  const std::size_t size = store_.size();
  ASSERT_TRUE(store_.Remove(0, OnPhone, &link_));
  EXPECT_EQ(store_.size(), size - 1);
  EXPECT_NE(Written().find("AT+CPBW=2\r"), std::string::npos);
  EXPECT_EQ(PhoneEntry("ME", 2).state, PhonebookSlot::State::kEmpty);

  // A contact goes to the phone as a file of the contact folder, and away again.
  Read(kContactAddressBook);
  ContactRecord card;
  card.name = "张三";
  card.mobilePhone = "13912345678";
  ASSERT_TRUE(link_.ChangeFolder(kContactFolder, false));
  ASSERT_TRUE(store_.Save(card, OnPhone, &link_));
  EXPECT_EQ(card.phoneId, "3.vcf");
  const std::size_t index = store_.Append(card);
  ASSERT_TRUE(link_.ChangeFolder(kContactFolder, false));
  std::optional<std::string> text = link_.ReadContactFile("3.vcf");
  ASSERT_TRUE(text);
  EXPECT_EQ(ContactRecord::Parse(*text, kContactAddressBook).name, "张三");
  ASSERT_TRUE(store_.Remove(index, OnPhone, &link_));
  std::optional<FolderEntryList> left = link_.ListFolder(".vcf", false);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->size(), 3u);
}

TEST_F(ContactsPhoneTest, WithoutObexTheAddressBookFailsAndThePhonebookWorks) {
  StartPhone({}, "S35");
  ASSERT_TRUE(link_.Ping(1));
  store_.SetContactSource(kContactAddressBook);
  EXPECT_FALSE(OpenContactSide(link_, kContactAddressBook));
  Read(kContactPhonebook);
  EXPECT_TRUE(read_.phone_memory && read_.sim_card);
  EXPECT_TRUE(Find("Li VIP"));
  EXPECT_EQ(store_[*Find("Li VIP")].vip, 1);
}

}  // namespace
}  // namespace phonaria
