/*
 * Fills a buffer from the kernel's random generator and spells it in hex, two digits a byte with
 * the high half first.
 */
#include "app/util/random_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <vector>

namespace phonaria {

std::string RandomToken(std::size_t bytes) {
  std::vector<unsigned char> random(bytes);
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked, so each round goes on at `got`.
  while (got < bytes) {
    const ssize_t n = ::getrandom(random.data() + got, bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fputs("phonaria: no random bytes for a token\n", stderr);
      std::terminate();
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes * 2);
  for (unsigned char b : random) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

}  // namespace phonaria
