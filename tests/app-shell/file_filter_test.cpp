// The file dialog's type list, read from the filter strings the pages write: the shell page
// gets each entry's text and patterns by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_dialog.h"

namespace phonaria {
namespace {

using Filters = std::vector<Ui::FileFilter>;

TEST(FileFilter, PairsOfTextAndPatternsUpToAnEmptyText) {
  const Ui::FileFilter all{"所有文件(*.*)", {"*.*"}};
  const std::pair<std::string, Filters> cases[] = {
      {"BMP图片(*.bmp)|*.bmp||", {{"BMP图片(*.bmp)", {"*.bmp"}}}},
      {"文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||", {{"文本文件(*.txt)", {"*.txt"}}, all}},
      // Several patterns, spaces around them and empty ones dropped.
      {"图片| *.bmp ; *.gif;;*.png |", {{"图片", {"*.bmp", "*.gif", "*.png"}}}},
      // Nothing after the empty text counts; a text without its patterns is no entry.
      {"甲|*.a||乙|*.b||", {{"甲", {"*.a"}}}},
      {"甲|*.a|乙", {{"甲", {"*.a"}}}},
      // No entry at all: every file.
      {"", {all}},
      {"||", {all}},
      {"只有文字", {all}},
  };
  for (const auto& [filter, expected] : cases) EXPECT_EQ(ParseFileFilter(filter), expected) << filter;
}

}  // namespace
}  // namespace phonaria
