// The HTTP routes of the file list pane: its actions, the icons of file types,
// files opened from the pane, the drag-out copies and the upload of dropped files.
#pragma once

namespace httplib {
class Server;
}

namespace phonaria {

void InstallFilePaneRoutes(httplib::Server& server);

}  // namespace phonaria
