// The frame table the shell page reads as /frame.js: the page learns the pictures and the
// toolbar from it, and names the commands it sends; no command number reaches the page.
#include "app/frame_ids.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <string>

namespace phonaria {
namespace {

constexpr FileMenuCommand kListMenu[] = {{.command = "save", .text = "保存..."}, {.command = "load", .text = "读取..."}};

TEST(FrameTable, ToolbarByPageKeyAndPicturesByName) {
  const std::array<PageEntry, 2> pages = {{
      {.key = "first", .title = "甲", .toolbar_text = "甲", .toolbar_prompt = "甲页", .toolbar_icon = "toolbar/info.svg"},
      {.key = "list", .title = "乙", .hidden = true, .file_menu = kListMenu},
  }};
  const nlohmann::json table = nlohmann::json::parse(FrameTableJson(pages));

  EXPECT_EQ(table["toolbarIcons"]["disconnect"], "/res/toolbar/disconnect.svg");
  // Every tray picture the frame may show names a file that is there; "none" shows none.
  for (TrayIcon icon : {TrayIcon::Program, TrayIcon::Checking, TrayIcon::NoPhone, TrayIcon::Idle}) {
    const std::string address = table["trayPictures"][std::string(TrayIconName(icon))];
    EXPECT_TRUE(std::filesystem::exists(std::string(PHONARIA_TEST_SOURCE_DIR) + address)) << address;
  }
  EXPECT_FALSE(table["trayPictures"].contains("none"));
  EXPECT_EQ(TrayIconName(TrayIcon::NoPhone), "noPhone");

  // Only a page with a toolbar caption has a button; it names its page by key.
  ASSERT_EQ(table["toolbar"].size(), 1u);
  EXPECT_EQ(table["toolbar"][0]["page"], "first");
  EXPECT_EQ(table["toolbar"][0]["prompt"], "甲页");
  EXPECT_EQ(table["toolbar"][0]["icon"], "/res/toolbar/info.svg");
  // The File menu's page commands in table order, each named by its page's key.
  EXPECT_EQ(table["fileMenu"], nlohmann::json::parse(R"([{"page": "list", "command": "save", "text": "保存..."},
                                                         {"page": "list", "command": "load", "text": "读取..."}])"));
  EXPECT_EQ(table.size(), 4u) << table.dump();
}

TEST(FrameTable, CommandsTheShellPageNames) {
  const std::pair<const char*, FrameCommand> named[] = {
      {"copy", kCmdCopy}, {"selectAll", kCmdSelectAll}, {"refresh", kCmdRefresh},      {"print", kCmdPrint},
      {"help", kCmdHelp}, {"exit", kCmdExit},           {"disconnect", kCmdDisconnect},
  };
  for (const auto& [name, command] : named) EXPECT_EQ(FrameCommandNamed(name), command) << name;
  // The tray menu's own commands come back as menu ids, never by name; numbers are no names.
  for (const char* other : {"checkNow", "close", "toolbar", "", "57665", "Exit"})
    EXPECT_EQ(FrameCommandNamed(other), std::nullopt) << other;
  // The frame's commands stay clear of the pages' popup-menu range.
  for (const auto& [name, command] : named) EXPECT_TRUE(command < kCmdPageMenuFirst) << name;
}

}  // namespace
}  // namespace phonaria
