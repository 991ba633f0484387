/*
 * Ties two File menu entries to the functions that start a backup or a restore. The same two keys
 * stand in the menu table and in the page's command list, so a rename has to touch both.
 */
#include "pages/archive/archive_page.h"

#include <array>

#include "pages/archive/backup_command.h"
#include "pages/archive/restore_command.h"

namespace phonaria {

namespace {

constexpr auto kFileMenu = std::to_array<FileMenuCommand>({
    {.command = "backup", .text = "备份手机..."},
    {.command = "restore", .text = "恢复到手机..."},
});

class ArchivePage : public PageModule {
 public:
  ArchivePage() {
    SetCommands({
        {"backup", "", [](std::string_view) { return StartPhoneBackup(); }},
        {"restore", "", [](std::string_view) { return StartPhoneRestore(); }},
    });
  }
  // Never shown: the dialogs are all it draws.
  std::string Document() const override { return {}; }
};

}  // namespace

std::unique_ptr<PageModule> MakeArchivePage() { return std::make_unique<ArchivePage>(); }

// The span views a constant with static storage, so callers may keep it.
std::span<const FileMenuCommand> ArchiveFileMenu() { return kFileMenu; }

}  // namespace phonaria
