// Interposes close() for the whole test program, so a failure on closing is
// injected where it happens: in the file layer's own call.
#include "tests/close_fault.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> failNext{false};

}  // namespace

namespace bytally::testing {

void FailNextClose() { failNext = true; }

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
