#include "tests/support/bind_mounts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/run_process.h"

namespace bytally::testing {

namespace {

// The paths of mounting programs, wherever Debian puts them.
std::string Found(const char* program) {
  for (const char* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
    std::string path = std::string(folder) + program;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

}  // namespace

TwoViews::TwoViews() {
  int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) {
    skip_ = "/dev/fuse is not usable here, so two mounts of one folder can't be made";
    return;
  }
  ::close(fuse);
  std::string bindfs = Found("bindfs");
  if (bindfs.empty()) {
    skip_ = "bindfs is not installed (scripts/install-deps.sh installs it)";
    return;
  }
  std::filesystem::create_directories(Real());
  for (int which = 0; which < 2; ++which) {
    std::filesystem::create_directories(View(which));
    ProcessResult run = RunProcess(bindfs, {Real().string(), View(which).string()});
    if (run.ExitCode != 0) {
      skip_ = "bindfs could not mount a view: " + run.Err;
      return;
    }
    ++mounted_;
  }
}

TwoViews::~TwoViews() {
  std::string fusermount = Found("fusermount3");
  if (fusermount.empty()) fusermount = Found("fusermount");
  for (int which = mounted_ - 1; which >= 0; --which) {
    ProcessResult run = RunProcess(fusermount, {"-u", View(which).string()});
    // A view still busy goes once its last user lets go.
    if (run.ExitCode != 0) (void)RunProcess(fusermount, {"-u", "-z", View(which).string()});
  }
}

}  // namespace bytally::testing
