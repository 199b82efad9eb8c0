// Interposes close() and ftruncate() for the whole test program, so a
// failure is injected where it happens: in the file layer's own call.
#include "tests/syscall_faults.h"

#include <sys/types.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> failNext{false};
std::atomic<bool> failNextTruncate{false};

}  // namespace

namespace bytally::testing {

void FailNextClose() { failNext = true; }
void FailNextTruncate() { failNextTruncate = true; }

}  // namespace bytally::testing

extern "C" int close(int fd) {
  using CloseFunction = int (*)(int);
  static const auto realClose = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "close"));
  int result = realClose(fd);
  if (failNext.exchange(false)) {
    errno = EIO;
    return -1;
  }
  return result;
}

extern "C" int ftruncate(int fd, off_t length) {
  using TruncateFunction = int (*)(int, off_t);
  static const auto realTruncate = reinterpret_cast<TruncateFunction>(dlsym(RTLD_NEXT, "ftruncate"));
  if (failNextTruncate.exchange(false)) {
    errno = EIO;
    return -1;
  }
  return realTruncate(fd, length);
}
