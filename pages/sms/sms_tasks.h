// The worker bodies of the short-message page: reads of the phone's storage and of its "\SMS"
// folder, deletions, marking read, sending from storage and the background count. Each is a
// function of the values the command took and of the connected link; what it changes in the
// page's list is handed back as a value for the UI thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pages/sms/sms_list.h"

namespace phonaria {

class PhoneLink;

// The folder of the phone's message files.
inline constexpr std::string_view kPhoneSmsFolder = "\\SMS";

// Reads the phone's storage ("ME" with `phone_memory`, else "SM"): a list of source
// kPhoneStorage (empty when the storage cannot be selected, is empty or cannot be listed,
// each said in the status bar).
SmsList ReadStorage(PhoneLink& link, bool phone_memory);

// Reads the message files of the phone's "\SMS" folder (empty files skipped): a list of
// source kPhoneSmsFolder; a folder that cannot be opened or listed says so in the status bar.
SmsList ReadSmsFolder(PhoneLink& link);

// Selects the storage a list was read from before a command on one of its indexes.
bool SelectListStorage(PhoneLink& link, bool phone_memory);

// Deletes one message: by storage index, or by file name in the "\SMS" folder. Says how it
// went in the status bar.
bool DeleteOne(PhoneLink& link, const SmsList& list, int index);

// Deletes every message of the list (storage or "\SMS" folder); the positions (in
// list.messages()) of those deleted.
std::vector<std::size_t> DeleteEvery(PhoneLink& link, const SmsList& list);

// The number of received-unread messages the phone lists; 0 without a phone.
int CountUnread(PhoneLink* link);

}  // namespace phonaria
