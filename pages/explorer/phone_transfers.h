// The file manager's transfers between the phone and the PC, usable on any link: the
// recursive copy and delete of files and folder trees (on the walk of phone/folder_walk.h),
// putting one PC file, and writing a local file whole. A step that fails asks Abort/Retry/Ignore.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/util/files.h"
#include "phone/folder_walk.h"
#include "phone/link_host.h"

namespace phonaria {

class PhoneLink;
class ProgressDialog;

// Deletes a file, or a folder with everything in it, inside the link's current folder
// (`folder_path` is that folder's absolute phone path ending with "\").
int DeletePhoneItem(PhoneLink* link, ProgressDialog* dialog, const std::string& folder_path,
                    const std::string& name, bool folder);
// Copies a phone file or folder tree of the current phone folder (`phone_folder`, ending
// with "\") into the local folder `pc_folder` (ending with "/"). A file that cannot be read,
// or is too large by its listed size (`listed_size`, -1 when unknown), leaves no local file
// behind and asks Abort/Retry/Ignore.
int CopyPhoneItemToPc(PhoneLink* link, ProgressDialog* dialog, const std::string& phone_folder,
                      const std::string& pc_folder, const std::string& name, bool folder,
                      long long listed_size = -1);
// Copies a local file or folder tree into the phone folder `phone_folder` (nullptr: the
// link's current folder).
int CopyPcItemToPhone(PhoneLink* link, ProgressDialog* dialog, const std::string* phone_folder,
                      const std::string& pc_folder, const std::string& name, bool directory);

// Puts the local file `pc_folder` + `name` into the link's current folder under `name`: the
// one upload path of every way files reach the phone. An empty file is put as an empty
// file. When the file cannot be read or the phone refuses it, asks Abort/Retry/Ignore:
// returns 1 when put or ignored, 0 on Abort.
int PutPcFile(PhoneLink& link, const std::string& pc_folder, const std::string& name);

// The Abort/Retry/Ignore question of the transfers (a warning box); replaceable for tests.
using JobQuestion = std::function<MessageAnswer(std::string_view text)>;
void SetJobQuestion(JobQuestion question);

}  // namespace phonaria
