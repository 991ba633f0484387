#include "app/frame_ids.h"

#include <nlohmann/json.hpp>

#include "app/modal.h"

namespace phonaria {

std::string FrameTableJson(PageTable pages) {
  nlohmann::json commands = {
      {"pageFirst", kCmdPageFirst}, {"autoCheckFirst", kCmdAutoCheckFirst}, {"copy", kCmdCopy},
      {"selectAll", kCmdSelectAll}, {"refresh", kCmdRefresh},           {"print", kCmdPrint},
      {"help", kCmdHelp},           {"exit", kCmdExit},                 {"toolbar", kCmdToolbar},
      {"statusBar", kCmdStatusBar}, {"disconnect", kCmdDisconnect},     {"checkNow", kCmdCheckNow},
      {"close", kCmdClose},
  };
  nlohmann::json panes = {{"work", kPaneWork}, {"phone", kPanePhone}, {"port", kPanePort}, {"speed", kPaneSpeed}};
  nlohmann::json tray = {{"none", kTrayNone},       {"program", kTrayProgram}, {"checking", kTrayChecking},
                         {"noPhone", kTrayNoPhone}, {"idle", kTrayIdle}};
  nlohmann::json tray_pictures = {{std::to_string(kTrayProgram), "/res/icons/tray-program.svg"},
                                  {std::to_string(kTrayChecking), "/res/icons/tray-checking.svg"},
                                  {std::to_string(kTrayNoPhone), "/res/icons/tray-no-phone.svg"},
                                  {std::to_string(kTrayIdle), "/res/icons/tray-idle.svg"}};
  nlohmann::json toolbar_icons = {{"disconnect", "/res/" + std::string(kToolbarDisconnect)}};
  nlohmann::json toolbar = nlohmann::json::array();
  nlohmann::json page_ids = nlohmann::json::object();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageEntry& page = pages[i];
    if (!page.toolbar_text.empty()) {
      toolbar.push_back({{"id", kCmdPageFirst + static_cast<int>(i)},
                         {"text", std::string(page.toolbar_text)},
                         {"prompt", std::string(page.toolbar_prompt)},
                         {"icon", "/res/" + std::string(page.toolbar_icon)}});
    }
    if (!page.ids.empty()) {
      nlohmann::json ids = nlohmann::json::object();
      for (const NamedId& id : page.ids) ids[std::string(id.name)] = id.id;
      page_ids[std::string(page.key)] = std::move(ids);
    }
  }
  return JsonText({{"commands", commands}, {"panes", panes}, {"trayIcons", tray}, {"trayPictures", tray_pictures},
                   {"toolbarIcons", toolbar_icons}, {"toolbar", toolbar}, {"pages", page_ids}});
}

}  // namespace phonaria
