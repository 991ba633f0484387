/*
 * Lists the phone's folder of a media kind, sends files into it and renders its summary.
 * PhoneFolderFiles does the listing both for the background task and after a send, so the page
 * gets its names the same way in either case. The functions taking a PhoneLink change the phone's
 * current folder and do not restore it.
 */
#include "pages/media/media_phone_folder.h"

#include <utility>

#include "app/ui.h"
#include "app/util/html_escape.h"
#include "app/util/safe_names.h"
#include "app/util/url.h"
#include "formats/byte_view.h"
#include "pages/media/media_sources.h"
#include "phone/phone_link.h"

namespace phonaria {

std::optional<std::vector<std::string>> PhoneFolderFiles(PhoneLink& link, const PhoneMediaFolder& folder) {
  // ListFolder is given no path, so the folder has to be entered first.
  if (!link.ChangeFolder(folder.path, true)) return std::nullopt;
  std::optional<FolderEntryList> entries = link.ListFolder(folder.extension, false);
  if (!entries) return std::nullopt;
  std::vector<std::string> names;
  for (const FolderEntry& entry : *entries)
    if (!entry.is_folder) names.push_back(entry.name);
  return names;
}

Reply PhoneFolderTask(const PhoneMediaFolder& folder, std::string failure,
                      std::function<void(std::vector<std::string>)> take) {
  return Reply::PhoneWork(
      [folder, failure = std::move(failure)](PhoneLink& link) {
        std::optional<std::vector<std::string>> names = PhoneFolderFiles(link, folder);
        // Success clears the status bar, and failure leaves its text there while the page keeps
        // its old names.
        SetStatusText(names ? std::string() : failure);
        return names;
      },
      [take = std::move(take)](std::optional<std::vector<std::string>> names) {
        if (!names) return Outcome::kKeep;
        take(std::move(*names));
        return Outcome::kRedraw;
      });
}

TransferProgress SavingProgress(std::string_view noun) {
  return [noun = std::string(noun)](int part, int parts) {
    // Whole percent, rounded down: part 3 of 8 shows 37. With no parts it shows 0 instead of
    // dividing by zero.
    SetStatusText("保存" + noun + " " + std::to_string(parts > 0 ? part * 100 / parts : 0) + "%...");
  };
}

PhoneSend PutIntoPhoneFolder(PhoneLink& link, const PhoneMediaFolder& folder, std::string_view address,
                             std::string_view bytes) {
  // The address's own extension is dropped and the folder's added, so "Sun.gif" sent to a ".bmp"
  // folder is stored as "Sun.bmp"; the bytes are not converted.
  const std::optional<std::string> name = PhoneNameFor(AddressTitle(address));
  if (!name) return {};
  PhoneSend send;
  // The file is put only once the folder has been entered; otherwise it could land in whichever
  // folder was current.
  send.sent = link.ChangeFolder(folder.path, true) &&
              link.PutFile(*name + std::string(folder.extension), BytesOf(bytes), SavingProgress(folder.noun));
  send.folder_files = PhoneFolderFiles(link, folder);
  return send;
}

std::string PhoneFolderHtml(std::string_view page_key, std::string_view folder, std::string_view unit,
                            const std::vector<std::string>& names) {
  std::string html = "<b><a href=\"/" + std::string(page_key) + "/target=folder\">" + std::string(folder) +
                     "</a></b><br><br>共有" + std::to_string(names.size()) + std::string(unit) + "<br>";
  // With 12 names, ten are shown and the dots follow, while the count above still says 12.
  for (std::size_t i = 0; i < names.size() && i < 10; ++i) html += "&nbsp;&nbsp;" + HtmlEscape(names[i]) + "<br>";
  if (names.size() > 10) html += "&nbsp;&nbsp;...<br>";
  html += "<hr><a href=\"/explorer/create=" + EscapeAddressPart(folder) + "\">文件管理</a>";
  return html;
}

}  // namespace phonaria
