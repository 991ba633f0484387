// The phone's folder of a media kind ("\Bitmap", "\Ringing tone") as the pictures and
// ringtones pages use it: its files listed, a send's progress in the status bar, and the
// folder's summary on the page.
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

// The files (not folders) of the phone's `folder` with `extension` (".bmp"), or nullopt
// when the folder cannot be opened or listed.
std::optional<std::vector<std::string>> PhoneFolderFiles(PhoneLink& link, std::string_view folder,
                                                         std::string_view extension);

// The phone task that lists the phone's `folder` (PhoneFolderFiles) and hands the names to
// `take` (on the worker thread), the page then redrawn; when the folder cannot be listed,
// `failure` in the status bar and the page kept.
Reply PhoneFolderTask(std::string folder, std::string extension, std::string failure,
                      std::function<void(std::vector<std::string>)> take);

// Progress of a send to the phone as "保存<noun> <n>%..." in the status bar.
TransferProgress SavingProgress(std::string noun);

// The bytes of a text (a file read whole) as the phone link sends them.
std::span<const std::uint8_t> TextBytes(std::string_view text);

// The folder's summary: its name linking to `page_key`'s "target=folder", "共有<n><unit>",
// the first ten names (escaped) and "..." beyond, and a link to it in the file manager.
std::string PhoneFolderHtml(std::string_view page_key, std::string_view folder, std::string_view unit,
                            const std::vector<std::string>& names);

}  // namespace phonaria
