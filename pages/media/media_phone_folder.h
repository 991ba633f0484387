// The phone's folder of a media kind ("\Bitmap", "\Ringing tone") as the pictures and
// ringtones pages use it: its files listed, a file sent into it with its progress in the
// status bar, and the folder's summary on the page.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_module.h"
#include "phone/transfer_progress.h"

namespace phonaria {

class PhoneLink;

// The phone's folder of a media kind: where it is, the files of it a page deals with, and
// what the status bar calls them. The texts are the program's constants.
struct PhoneMediaFolder {
  std::string_view path;       // "\Bitmap"
  std::string_view extension;  // ".bmp": the files listed and sent
  std::string_view noun;       // "图片"
};

// The files (not folders) of the phone's `folder` with its extension, or nullopt when the
// folder cannot be opened or listed.
std::optional<std::vector<std::string>> PhoneFolderFiles(PhoneLink& link, const PhoneMediaFolder& folder);

// The phone task that lists the phone's `folder` (PhoneFolderFiles) and hands the names to
// `take` on the UI thread, the page then redrawn; when the folder cannot be listed,
// `failure` in the status bar and the page kept.
Reply PhoneFolderTask(const PhoneMediaFolder& folder, std::string failure,
                      std::function<void(std::vector<std::string>)> take);

// Progress of a send to the phone as "保存<noun> <n>%..." in the status bar.
TransferProgress SavingProgress(std::string_view noun);

// What a send to the phone did: whether it went through, and the phone's folder as listed
// after a send into it (nullopt for any other send, or when it could not be listed).
struct PhoneSend {
  bool sent = false;
  std::optional<std::vector<std::string>> folder_files = {};
};

// Sends `bytes` into the phone's `folder` as the file named after `address` (its title made
// a phone name, with the folder's extension), its progress in the status bar
// (SavingProgress), then lists the folder again, whether the send went through or not.
// Nothing is tried when the title makes no phone name.
PhoneSend PutIntoPhoneFolder(PhoneLink& link, const PhoneMediaFolder& folder, std::string_view address,
                             std::string_view bytes);

// The folder's summary: its name linking to `page_key`'s "target=folder", "共有<n><unit>",
// the first ten names (escaped) and "..." beyond, and a link to it in the file manager.
std::string PhoneFolderHtml(std::string_view page_key, std::string_view folder, std::string_view unit,
                            const std::vector<std::string>& names);

}  // namespace phonaria
