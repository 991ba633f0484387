/*
 * Translates between the program's enum values and the names the shell page uses, and builds the
 * JSON table describing tray pictures, toolbar and File menu. The lookups run over constant
 * tables; FrameTableJson adds what the page table supplies and takes its tray keys from
 * TrayIconName, so both use the same names.
 */
#include "app/frame_ids.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "app/modal.h"

namespace phonaria {

namespace {

// Only commands listed here can be reached by name; kCmdCheckNow and kCmdClose are absent, so
// FrameCommandNamed has no name for them.
constexpr std::pair<std::string_view, FrameCommand> kCommandNames[] = {
    {"copy", kCmdCopy}, {"selectAll", kCmdSelectAll}, {"refresh", kCmdRefresh},      {"print", kCmdPrint},
    {"help", kCmdHelp}, {"exit", kCmdExit},           {"disconnect", kCmdDisconnect},
};

// The tray pictures with their files under res/icons/.
constexpr std::pair<TrayIcon, std::string_view> kTrayPictures[] = {
    {TrayIcon::Program, "tray-program.svg"},
    {TrayIcon::Checking, "tray-checking.svg"},
    {TrayIcon::NoPhone, "tray-no-phone.svg"},
    {TrayIcon::Idle, "tray-idle.svg"},
};

}  // namespace

std::optional<FrameCommand> FrameCommandNamed(std::string_view name) {
  for (const auto& [known, command] : kCommandNames)
    if (known == name) return command;
  return std::nullopt;
}

std::string_view TrayIconName(TrayIcon icon) {
  switch (icon) {
    case TrayIcon::None: return "none";
    case TrayIcon::Program: return "program";
    case TrayIcon::Checking: return "checking";
    case TrayIcon::NoPhone: return "noPhone";
    case TrayIcon::Idle: return "idle";
  }
  // Reached only for a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new icon lacks a name.
  return "none";
}

std::string FrameTableJson(PageTable pages) {
  nlohmann::json tray_pictures = nlohmann::json::object();
  for (const auto& [icon, file] : kTrayPictures)
    tray_pictures[std::string(TrayIconName(icon))] = "/res/icons/" + std::string(file);
  // The explicit std::string is needed because a string literal and a string_view cannot be joined
  // with +.
  nlohmann::json toolbar_icons = {{"disconnect", "/res/" + std::string(kToolbarDisconnect)}};
  nlohmann::json toolbar = nlohmann::json::array();
  for (const PageEntry& page : pages) {
    // A page with no toolbar text gets no button, yet its File menu commands are still listed by
    // the separate loop below.
    if (page.toolbar_text.empty()) continue;
    toolbar.push_back({{"page", std::string(page.key)},
                       {"text", std::string(page.toolbar_text)},
                       {"prompt", std::string(page.toolbar_prompt)},
                       {"icon", "/res/" + std::string(page.toolbar_icon)}});
  }
  nlohmann::json file_menu = nlohmann::json::array();
  for (const PageEntry& page : pages)
    for (const FileMenuCommand& item : page.file_menu)
      file_menu.push_back({{"page", std::string(page.key)},
                           {"command", std::string(item.command)},
                           {"text", std::string(item.text)}});
  return JsonText({{"trayPictures", tray_pictures},
                   {"toolbarIcons", toolbar_icons},
                   {"toolbar", toolbar},
                   {"fileMenu", file_menu}});
}

}  // namespace phonaria
