/*
 * Hands a start address to the desktop's browser through a small HTML page that redirects to it.
 * The page is written first, its path is turned into a file URI, and a forked child starts
 * xdg-open on that; the returned path lets the caller delete the page later.
 */
#include "app/browser_launch.h"

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>

#include <memory>

#include "app/util/html_escape.h"
#include "app/util/random_token.h"

namespace phonaria {

std::optional<std::string> OpenInBrowser(const std::string& private_folder, const std::string& start_address) {
  const std::string path = private_folder + "/phonaria-open-" + RandomToken(8) + ".html";
  // O_EXCL makes the open fail if the name already exists, so no existing file or link is ever
  // written through; mode 0600 leaves the address readable by its owner alone.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  const std::string address = HtmlEscape(start_address);
  const std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"0;url=" +
                           address + "\"><title>Phonaria</title></head><body><a href=\"" + address +
                           "\">Phonaria</a></body></html>\n";
  const bool written = ::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size());
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  std::unique_ptr<gchar, decltype(&g_free)> escaped(g_filename_to_uri(path.c_str(), nullptr, nullptr), g_free);
  if (!escaped) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  // Built before the fork so that the child need not allocate: another thread may hold the heap's
  // lock at that moment.
  const std::string uri = escaped.get();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execlp("xdg-open", "xdg-open", uri.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The child is not waited for; SIGCHLD is ignored so it leaves no zombie.
  return path;
}

}  // namespace phonaria
