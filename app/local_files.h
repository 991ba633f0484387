// Local files shown in pages (pictures, the player's sound): a page registers the folders
// whose files it shows, and links to them by their local address; the shell serves such an
// address only for a file inside a registered folder (app/util/local_path.h), with the
// content type its bytes have.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace phonaria {

// The folders (absolute, ending with "/") whose files the page `owner` shows; replaces what
// the page registered before. Any thread.
void ServeLocalFolders(std::string_view owner, std::vector<std::string> folders);
// Every registered folder of every page.
std::vector<std::string> ServedLocalFolders();

// The address of the local file `path` as a page links to it: its request path and a
// version query made of the file's size and write time, so that a rewritten file (a
// picture read again) is fetched anew rather than shown from the browser's cache.
std::string LocalFileAddress(const std::string& path);

// Installs GET /local/...: the resolver's file, or 404 with the refusal's reason.
void InstallLocalFileRoute(httplib::Server& server);

}  // namespace phonaria
