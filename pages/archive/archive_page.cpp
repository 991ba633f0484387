#include "pages/archive/archive_page.h"

#include <array>
#include <vector>

#include "pages/archive/backup_command.h"
#ifdef PHONARIA_RESTORE_ENGINE
#include "pages/archive/restore_command.h"
#endif

namespace phonaria {

namespace {

// The restore's commands join when the program is built with the restore engine.
#ifdef PHONARIA_RESTORE_ENGINE
constexpr auto kFileMenu = std::to_array<FileMenuCommand>({
    {.command = "backup", .text = "备份手机..."},
    {.command = "restore", .text = "恢复到手机..."},
});
#else
constexpr auto kFileMenu = std::to_array<FileMenuCommand>({
    {.command = "backup", .text = "备份手机..."},
});
#endif

class ArchivePage : public PageModule {
 public:
  ArchivePage() {
    std::vector<PageCommand> commands = {
        {"backup", "", [](std::string_view) { return StartPhoneBackup(); }},
    };
#ifdef PHONARIA_RESTORE_ENGINE
    commands.push_back({"restore", "", [](std::string_view) { return StartPhoneRestore(); }});
#endif
    SetCommands(std::move(commands));
  }
  // Never shown: the dialogs are all it draws.
  std::string Document() const override { return {}; }
};

}  // namespace

std::unique_ptr<PageModule> MakeArchivePage() { return std::make_unique<ArchivePage>(); }

std::span<const FileMenuCommand> ArchiveFileMenu() { return kFileMenu; }

}  // namespace phonaria
