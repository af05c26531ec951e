/*
 * Fills a buffer with random bytes from one successful read, which may be short, so callers must
 * compare the returned count.
 */
#include "Common/RandomBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::size_t readRandomBytes(void* buffer, std::size_t count) {
  if (!buffer || count == 0) return 0;
  int fd = ::open("/dev/random", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n;
  do {
    n = ::read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n > 0 ? std::size_t(n) : 0;
}
