// The labels the status bar shows for the pictures and ringtones pages' addresses: only
// their exact commands (or a "key=" prefix) are commands; the slot commands of the pictures
// page have no label while the folder is the target, which never happens at start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/settings/settings.h"
#include "pages/pictures/pictures_page.h"
#include "pages/ringtones/ringtone_page.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

class MediaLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("media-labels-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    SetSystemFolder(folder_.string() + "/");
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

struct Case {
  const char* command;
  std::optional<std::string> label;
};

TEST_F(MediaLabels, PicturesPage) {
  const Case cases[] = {
      {"target=logo", "设置当前图片为待机画面"},
      {"target=screensaver", "设置当前图片为屏幕保护"},
      {"target=browser", "选中的图片直接发送到手机图片浏览器"},
      {"target=folder", "手机图片文件夹"},
      {"target=other", std::nullopt},
      {"class=0", "选择图片来源"},
      {"page=first", "显示第一页"},
      {"page=prev", "显示前一页"},
      {"page=next", "显示下一页"},
      {"page=last", "显示最后一页"},
      {"page=9", std::nullopt},
      {"write=file%3A%2F%2F%2Fa.bmp", "更换手机图片为选中图片"},
      {"refresh", "从手机更新图片"},
      {"save=file", "保存当前的图片到文件"},
      {"delete", "删除当前图片"},
      {"help", "操作说明"},
      {"showfilename", "显示文件名"},
      {"download=page", "下载当前页的图片"},
      {"download=all", "下载当前类别的全部图片"},
      {"download=", std::nullopt},
      {"Refresh", std::nullopt},
  };
  PicturesPage page;
  for (const Case& c : cases) EXPECT_EQ(page.Label(c.command), c.label) << c.command;
  // The page keeps its pictures in the data folder's "Logo/".
  EXPECT_TRUE(fs::is_directory(folder_ / "Logo"));
  EXPECT_EQ(PicturesPage::CacheFile(PictureTarget::kScreenSaver), (folder_ / "Logo" / "1.logo").string());
}

TEST_F(MediaLabels, RingtonesPage) {
  const Case cases[] = {
      {"target=current", "当前铃声"},
      {"target=folder", "手机铃声文件夹"},
      {"onoff", "听取铃声"},
      {"class=0", "选择铃声来源"},
      {"page=next", "显示下一页"},
      {"save", "保存当前的铃声到文件"},
      {"save=file", std::nullopt},
      {"delete", "删除当前铃声"},
      {"write=file%3A%2F%2F%2Fa.mid", "上传铃声为当前铃声"},
      {"help=1", "操作说明"},
      {"play=0", "试听"},
      {"play", std::nullopt},
      {"download=page", "下载当前页的铃声"},
      {"download=all", "下载当前类别的全部铃声"},
      {"download=", std::nullopt},
  };
  RingtonePage page;
  for (const Case& c : cases) EXPECT_EQ(page.Label(c.command), c.label) << c.command;
}

}  // namespace
}  // namespace phonaria
