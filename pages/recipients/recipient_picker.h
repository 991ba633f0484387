// The recipient picker: a tree of the contact store's address book and phonebook (names
// with their numbers) and of the saved groups, and the list of chosen recipients, unique by
// number. Groups are saved and deleted here.
#pragma once

#include <optional>
#include <string>

namespace phonaria {

// Shows the picker over `recipients`, the text of the compose dialog's recipients field: the
// chosen numbers joined by "; " when OK closed it, else nullopt.
std::optional<std::string> PickRecipients(const std::string& recipients);

}  // namespace phonaria
