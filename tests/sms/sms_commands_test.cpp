// The labels the status bar shows for the page's addresses, and what the page starts with.
#include <gtest/gtest.h>

#include "pages/sms/sms_page.h"

namespace phonaria {
namespace {

TEST(SmsCommands, LabelsAndCommands) {
  struct Case {
    const char* command;
    std::optional<std::string> label;
  } cases[] = {
      {"read=sim", "读取SIM卡短消息"},
      {"read=mobile", "读取手机短消息"},
      {"read=smsfolder", "从手机SMS文件夹读取短消息"},
      {"read=folder", "从文件夹读取短消息(SMI/SMO文件)"},
      {"read=file", "从文件读取短消息"},
      {"new", "创建新的短消息"},
      {"write=file", "保存当前的短消息到文件"},
      {"setting", "设置"},
      {"id=12", "发送/删除/编辑短消息"},
      {"delete=all", "删除全部短消息"},
      {"help", "操作说明"},
      {"sort=2", "按该列排序"},
      {"read=other", std::nullopt},
      {"delete=1", std::nullopt},
  };
  SmsPage page;
  for (const Case& c : cases) EXPECT_EQ(page.Label(c.command), c.label) << c.command;
  for (const char* known : {"id=", "id=x", ""}) EXPECT_TRUE(page.Knows(known)) << known;
  // The background check runs only from the frame, never as an address that would switch pages.
  for (const char* unknown : {"read=check", "READ=CHECK", "read", "settings", "delete=al"})
    EXPECT_FALSE(page.Knows(unknown)) << unknown;
  // A new page: an empty list of files, sorted by time ascending, reports listed, names looked up.
  EXPECT_TRUE(page.list().empty());
  EXPECT_EQ(page.list().source, SmsSource::kLocalFiles);
  EXPECT_EQ(page.sort_column(), kColumnTime);
  EXPECT_TRUE(page.sort_ascending());
  EXPECT_TRUE(page.options().show_status_report);
  EXPECT_TRUE(page.options().show_name);
  EXPECT_FALSE(page.options().show_id);
}

}  // namespace
}  // namespace phonaria
