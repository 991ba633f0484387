// A file sent into the phone's folder of a media kind, against the simulated phone: named
// after its address's title with the folder's extension, the folder listed afresh; a title
// that makes no phone name sends nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pages/media/media_phone_folder.h"
#include "phone/phone_link.h"
#include "tests/support/sim_image.h"

namespace phonaria {
namespace {

constexpr PhoneMediaFolder kPictures = {"\\Bitmap", ".bmp", "图片"};
constexpr PhoneMediaFolder kNewFolder = {"\\Fresh", ".mid", "铃声"};

class MediaPhoneFolder : public test::PhoneOnImageCopyTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseImageCopy("media-phone-folder", "demo-s55"));
    ASSERT_TRUE(StartPhoneOnCopy());
  }
};

TEST_F(MediaPhoneFolder, LandsUnderItsTitleAndTheFolderIsListedAfresh) {
  struct Case {
    PhoneMediaFolder folder;
    const char* address;
    const char* file;                 // as the phone keeps it
    std::vector<std::string> listed;  // the folder after the send
  } cases[] = {
      {kPictures, "file:///p/%E6%97%A5%E8%90%BD%20a%2Fb.gif", "日落 a_b.bmp", {"Sunset.bmp", "小图.bmp", "日落 a_b.bmp"}},
      {kNewFolder, "http://h/y/tune.mid?x=1", "tune.mid", {"tune.mid"}},  // the folder is made first
  };
  for (const Case& c : cases) {
    const std::string bytes = "BM tune " + std::string(c.file);
    PhoneSend send = PutIntoPhoneFolder(link_, c.folder, c.address, bytes);
    EXPECT_TRUE(send.sent) << c.address;
    ASSERT_TRUE(send.folder_files) << c.address;
    std::vector<std::string> listed = *send.folder_files;
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = c.listed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << c.address;
    ASSERT_TRUE(link_.ChangeFolder(c.folder.path, false));
    const auto on_phone = link_.GetFile(c.file, 1000);
    ASSERT_TRUE(on_phone) << c.file;
    EXPECT_EQ(std::string(on_phone->begin(), on_phone->end()), bytes);
  }
}

TEST_F(MediaPhoneFolder, ATitleThatNamesNoFileSendsNothing) {
  for (const char* address : {"file:///p/...bmp", "http://h/%20%20.mid", "file:///p/.gif"}) {
    PhoneSend send = PutIntoPhoneFolder(link_, kNewFolder, address, "x");
    EXPECT_FALSE(send.sent) << address;
    EXPECT_FALSE(send.folder_files) << address;
  }
  // Not even the folder was made.
  EXPECT_FALSE(link_.ChangeFolder(kNewFolder.path, false));
}

}  // namespace
}  // namespace phonaria
