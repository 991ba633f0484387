// The frame table the shell page reads as /frame.js: every number the page uses is there by
// name, with the pages' toolbar buttons and ids taken from the page table.
#include "app/frame_ids.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <string>

namespace phonaria {
namespace {

constexpr NamedId kListIds[] = {{"open", 4200}, {"delete", 4201}};

TEST(FrameTable, NamesEveryNumberTheShellPageUses) {
  const std::array<PageEntry, 2> pages = {{
      {.key = "first", .title = "甲", .toolbar_text = "甲", .toolbar_prompt = "甲页", .toolbar_icon = "toolbar/info.svg"},
      {.key = "list", .title = "乙", .ids = kListIds},
  }};
  const nlohmann::json table = nlohmann::json::parse(FrameTableJson(pages));

  const std::pair<const char*, int> commands[] = {
      {"pageFirst", kCmdPageFirst}, {"copy", kCmdCopy},       {"selectAll", kCmdSelectAll}, {"refresh", kCmdRefresh},
      {"print", kCmdPrint},         {"exit", kCmdExit},       {"toolbar", kCmdToolbar},     {"statusBar", kCmdStatusBar},
      {"help", kCmdHelp},           {"disconnect", kCmdDisconnect},
  };
  for (const auto& [name, id] : commands) EXPECT_EQ(table["commands"][name], id) << name;
  const std::pair<const char*, int> panes[] = {
      {"work", kPaneWork}, {"phone", kPanePhone}, {"port", kPanePort}, {"speed", kPaneSpeed}};
  for (const auto& [name, id] : panes) EXPECT_EQ(table["panes"][name], id) << name;
  const std::pair<const char*, int> tray[] = {
      {"program", kTrayProgram}, {"checking", kTrayChecking}, {"idle", kTrayIdle}, {"noPhone", kTrayNoPhone}};
  for (const auto& [name, id] : tray) EXPECT_EQ(table["trayIcons"][name], id) << name;
  EXPECT_EQ(table["toolbarIcons"]["disconnect"], "/res/toolbar/disconnect.svg");
  // Every tray picture the frame may show names a file that is there.
  for (int id : {kTrayProgram, kTrayChecking, kTrayNoPhone, kTrayIdle}) {
    const std::string address = table["trayPictures"][std::to_string(id)];
    EXPECT_TRUE(std::filesystem::exists(std::string(PHONARIA_TEST_SOURCE_DIR) + address)) << address;
  }

  // Only a page with a toolbar caption has a button; its command is its place in the table.
  ASSERT_EQ(table["toolbar"].size(), 1u);
  EXPECT_EQ(table["toolbar"][0]["id"], kCmdPageFirst);
  EXPECT_EQ(table["toolbar"][0]["prompt"], "甲页");
  EXPECT_EQ(table["toolbar"][0]["icon"], "/res/toolbar/info.svg");
  EXPECT_EQ(table["pages"], nlohmann::json::parse(R"({"list": {"open": 4200, "delete": 4201}})"));
}

}  // namespace
}  // namespace phonaria
