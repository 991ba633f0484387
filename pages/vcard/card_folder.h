// The local contact folder as the help shows it: opened in the desktop's file manager when
// there is a desktop, otherwise listed read-only by the program at /card-folder/ (the folder's
// own files only, as plain text).
#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace phonaria {

// True when a graphical session is there to open folders in.
bool HasDesktop();

// Opens `folder` with the desktop's default handler; false when none took it.
bool OpenFolderOnDesktop(const std::string& folder);

// GET /card-folder/ (the listing) and /card-folder/<name> (one file of the folder).
void InstallCardFolderRoutes(httplib::Server& server);

}  // namespace phonaria
