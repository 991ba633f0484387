// Sub-command families of phonaria-tool. Each returns the exit status, or
// kNotMine when the first argument is not one of its commands.
#pragma once

#include <string>
#include <vector>

namespace phonaria {
class PhoneLink;
}

namespace phonaria::tool {

inline constexpr int kNotMine = -1;
// Exit statuses: done, failed, and (backup, verify) whole so far but not complete, (restore)
// written in part.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kIncomplete = 3;

// pdu, sms-file, vcard, vcal, csv
int RunTextFormatCommand(const std::vector<std::string>& args);

// image, ebook
int RunMediaFormatCommand(const std::vector<std::string>& args);

// info, pb, sms, fs, obj, backup, restore (with --device/--port/--baud/--no-bfb before the command)
int RunPhoneCommand(const std::vector<std::string>& args);

// backup DIR on a connected link (args from "backup" on).
int RunBackupCommand(PhoneLink& link, const std::vector<std::string>& args);

// restore DIR [--only AREA,...] [--yes] on a connected link (args from "restore" on).
int RunRestoreCommand(PhoneLink& link, const std::vector<std::string>& args);
// What is wrong with restore's arguments, "" when nothing: checked before the phone is opened.
std::string RestoreArgumentsProblem(const std::vector<std::string>& args);

// archive verify DIR
int RunArchiveCommand(const std::vector<std::string>& args);

}  // namespace phonaria::tool
