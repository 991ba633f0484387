// phonaria-tool's archive commands: "backup DIR" on the program's phone link, with a progress
// line per area on stderr, and "archive verify DIR" without a phone.
#include <cstdio>
#include <string>
#include <vector>

#include "pages/backup/archive_verify.h"
#include "pages/backup/phone_backup.h"
#include "tools/phonaria-tool/commands.h"
#include "tools/phonaria-tool/progress_lines.h"

namespace phonaria::tool {

// Turns the backup's outcome into an exit status. Only the archive folder goes to standard output,
// so a script can capture it; progress, counts and problems go to stderr.
int RunBackupCommand(PhoneLink& link, const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fputs("phonaria-tool: usage: backup DIR\n", stderr);
    return kFailed;
  }
  BackupResult result;
  {
    // The block ends the life of progress before any of the messages below are printed.
    ProgressLines progress;
    result = RunBackup(link, {args[1], LocalNow()}, &progress);
  }
  const std::string& folder = result.archive_folder;
  // Shared by the outcomes that leave an archive to go on with; it names the folder and gives
  // kIncomplete, which a script can tell from kFailed.
  auto resumable = [&](const char* what) {
    std::fprintf(stderr, "phonaria-tool: %s; the archive %s is incomplete: run the same backup again to resume\n",
                 what, folder.c_str());
    return kIncomplete;
  };
  // Pictures without a PNG copy do not fail the backup; they are named all the same.
  for (const std::string& path : result.not_converted) std::fprintf(stderr, "not converted: %s\n", path.c_str());
  switch (result.outcome) {
    case BackupOutcome::kComplete:
      std::printf("%s\n", folder.c_str());
      std::fprintf(stderr, "backup complete: %d files read (%lld bytes), %d already in the archive\n",
                   result.files_read, result.bytes_read, result.files_kept);
      return kOk;
    case BackupOutcome::kIncomplete:
      std::printf("%s\n", folder.c_str());
      for (const std::string& path : result.unreadable) std::fprintf(stderr, "unreadable: %s\n", path.c_str());
      return resumable((std::to_string(result.unreadable.size()) + " files or folders could not be read").c_str());
    case BackupOutcome::kCancelled:
      return resumable("backup cancelled");
    case BackupOutcome::kLinkLost:
      // Without a folder no archive was begun, so there is nothing to resume and the status is
      // kFailed, not kIncomplete.
      if (folder.empty()) {
        std::fputs("phonaria-tool: the phone stopped answering\n", stderr);
        return kFailed;
      }
      return resumable("the phone stopped answering");
    case BackupOutcome::kWriteFailed:
      // The folder may still be empty at this point; the message then names the directory the user
      // gave.
      std::fprintf(stderr, "phonaria-tool: cannot write the archive in %s\n",
                   (folder.empty() ? args[1] : folder).c_str());
      return kFailed;
    case BackupOutcome::kOtherPhone:
      std::fprintf(stderr, "phonaria-tool: %s holds the archive of another phone\n", folder.c_str());
      return kFailed;
    case BackupOutcome::kNoIdentity:
      std::fputs("phonaria-tool: the phone does not tell its model or IMEI\n", stderr);
      return kFailed;
  }
  // Reached only by an outcome that has no case above.
  return kFailed;
}

// Needs no link. Another first word gives kNotMine, so that main can ask the next family; a wrong
// form of "archive" is answered here with the usage line.
int RunArchiveCommand(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "archive") return kNotMine;
  if (args.size() != 3 || args[1] != "verify") {
    std::fputs("phonaria-tool: usage: archive verify DIR\n", stderr);
    return kFailed;
  }
  std::string folder = args[2];
  // VerifyArchive is given the folder with a closing slash: "old/phone" becomes "old/phone/", and
  // a name that has one is left alone.
  if (folder.empty() || folder.back() != '/') folder += '/';
  const VerifyReport report = VerifyArchive(folder);
  if (!report.manifest_read) {
    std::fprintf(stderr, "phonaria-tool: no readable manifest in %s\n", args[2].c_str());
    return kFailed;
  }
  // The paths go to standard output, one per line with their kind, while the summary goes to
  // stderr.
  for (const std::string& path : report.damaged) std::printf("damaged: %s\n", path.c_str());
  for (const std::string& path : report.missing) std::printf("missing: %s\n", path.c_str());
  for (const std::string& path : report.extra) std::printf("extra: %s\n", path.c_str());
  std::fprintf(stderr, "%d files intact, %zu damaged, %zu missing, %zu extra%s\n", report.checked,
               report.damaged.size(), report.missing.size(), report.extra.size(),
               report.complete ? "" : "; the backup is incomplete");
  // Damage outranks incompleteness: a report that is not Intact() gives 1 even when the backup was
  // also unfinished, and 3 is left for an unfinished archive with nothing else wrong.
  if (!report.Intact()) return kFailed;
  return report.complete ? kOk : kIncomplete;
}

}  // namespace phonaria::tool
