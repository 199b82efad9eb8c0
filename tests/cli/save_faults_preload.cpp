// Loaded into bytally-sum with LD_PRELOAD: fails the system calls a save
// makes on one report file, one chosen call at a time, with a chosen error.
//
//   BYTALLY_FAULT_PATH   the report's path, as the program passes it
//   BYTALLY_FAULTS       call:nth:errno[:short],...  fail the nth such call
//                        on the report; "short" makes a write put in half
//                        of its bytes and the next write fail
//   BYTALLY_FAULT_COUNT  a file that gets "call count" lines on exit: the
//                        calls made on the report, for a test to go through
//   BYTALLY_FAULT_HOLD   a file made right after the report is created, in
//                        the gap before the lock; the program waits there
//                        until the test removes it (10 s at most)
//   BYTALLY_FAULT_SLOW_READ  milliseconds each read() of the report takes
//                        longer; BYTALLY_FAULT_SIGNAL, a file made at the first
//   BYTALLY_THREADS_ALLOWED  threads that may start; pthread_create refuses
//                        every one after them with EAGAIN
//
// Calls: open, flock, fstat (and statx of an open report), stat, pread, write, fsync, ftruncate, close,
// unlink, link and rename (to the path), fcntl; timer_settime counts every call, on any file.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>

namespace {

enum Call {
  kOpen,
  kFlock,
  kFstat,
  kStat,
  kPread,
  kWrite,
  kFsync,
  kFtruncate,
  kClose,
  kUnlink,
  kLink,
  kRename,
  kFcntl,
  kTimerSettime,
  kCalls
};
const char* const kNames[kCalls] = {"open",      "flock", "fstat",  "stat", "pread",  "write", "fsync",
                                    "ftruncate", "close", "unlink", "link", "rename", "fcntl", "timer_settime"};

struct Fault {
  int Call = -1;
  int Nth = 0;
  int Error = 0;
  bool Short = false;
};

constexpr int kMaxFaults = 4;
constexpr int kMaxFd = 4096;

Fault faults[kMaxFaults];
int faultCount = 0;
int counts[kCalls] = {};
bool reportFd[kMaxFd] = {};
bool failNextWrite = false;
int failNextWriteError = 0;
const char* reportPath = nullptr;

void Configure() {
  static bool done = false;
  if (done) return;
  done = true;
  reportPath = std::getenv("BYTALLY_FAULT_PATH");
  const char* faultList = std::getenv("BYTALLY_FAULTS");
  while (faultList && *faultList && faultCount < kMaxFaults) {
    char name[16] = {};
    int nth = 0, error = 0, used = 0;
    char mode[8] = {};
    if (std::sscanf(faultList, "%15[a-z_]:%d:%d%n", name, &nth, &error, &used) < 3) break;
    faultList += used;
    if (std::sscanf(faultList, ":%7[a-z]%n", mode, &used) == 1) faultList += used;
    for (int c = 0; c < kCalls; ++c) {
      if (std::strcmp(name, kNames[c]) == 0)
        faults[faultCount++] = Fault{c, nth, error, std::strcmp(mode, "short") == 0};
    }
    if (*faultList == ',') ++faultList;
  }
}

// The report's path, or a name the program writes a file under before
// linking it there: "." and the last part, "." and 16 hex digits, in the same folder.
bool IsReport(const char* path) {
  Configure();
  if (!reportPath || !path) return false;
  if (std::strcmp(path, reportPath) == 0) return true;
  const char* slash = std::strrchr(reportPath, '/');
  std::size_t folder = slash ? static_cast<std::size_t>(slash - reportPath) + 1 : 0;
  const char* last = reportPath + folder;
  std::size_t lastLength = std::strlen(last);
  if (std::strncmp(path, reportPath, folder) != 0 || path[folder] != '.' ||
      std::strncmp(path + folder + 1, last, lastLength) != 0 || path[folder + 1 + lastLength] != '.') {
    return false;
  }
  const char* tag = path + folder + 2 + lastLength;
  return std::strlen(tag) == 16 && std::strspn(tag, "0123456789ABCDEF") == 16;
}
bool IsReportFd(int fd) {
  Configure();
  return fd >= 0 && fd < kMaxFd && reportFd[fd];
}

// Counts the call and gives the fault to inject now, if any.
const Fault* Due(Call call) {
  int n = ++counts[call];
  for (int i = 0; i < faultCount; ++i) {
    if (faults[i].Call == call && faults[i].Nth == n) return &faults[i];
  }
  return nullptr;
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void WriteCounts() {
  const char* file = std::getenv("BYTALLY_FAULT_COUNT");
  if (!file) return;
  if (FILE* out = std::fopen(file, "w")) {
    for (int c = 0; c < kCalls; ++c) std::fprintf(out, "%s %d\n", kNames[c], counts[c]);
    std::fclose(out);
  }
}

// Makes the file at path, empty.
void Touch(const char* path) {
  static const auto realOpen = Real<int (*)(const char*, int, ...)>("open");
  static const auto realClose = Real<int (*)(int)>("close");
  int fd = realOpen(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) realClose(fd);
}

// Holds the program in the gap between creating the report and locking it,
// until the test removes the hold file.
void HoldAfterCreate() {
  const char* hold = std::getenv("BYTALLY_FAULT_HOLD");
  if (!hold) return;
  Touch(hold);
  for (int waited = 0; waited < 10000 && ::access(hold, F_OK) == 0; ++waited) ::usleep(1000);
}

int OpenReport(const char* name, const char* path, int flags, mode_t mode) {
  using Open = int (*)(const char*, int, ...);
  static const auto realOpen = Real<Open>(name);
  if (!IsReport(path)) return realOpen(path, flags, mode);
  if (const Fault* fault = Due(kOpen)) {
    errno = fault->Error;
    return -1;
  }
  int fd = realOpen(path, flags, mode);
  if (fd >= 0 && fd < kMaxFd) reportFd[fd] = true;
  if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) HoldAfterCreate();
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return OpenReport("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return OpenReport("open64", path, flags, mode);
}

int flock(int fd, int operation) {
  static const auto real = Real<int (*)(int, int)>("flock");
  if (IsReportFd(fd)) {
    if (const Fault* fault = Due(kFlock)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(fd, operation);
}

int fstat(int fd, struct stat* info) {
  static const auto real = Real<int (*)(int, struct stat*)>("fstat");
  if (IsReportFd(fd)) {
    if (const Fault* fault = Due(kFstat)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(fd, info);
}

// The status of an open report asked of its server is its status too: counted and failed as fstat.
int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* info) {
  static const auto real = Real<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
  if ((flags & AT_EMPTY_PATH) != 0 && path[0] == '\0' && IsReportFd(dirfd)) {
    if (const Fault* fault = Due(kFstat)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(dirfd, path, flags, mask, info);
}

int stat(const char* path, struct stat* info) {
  static const auto real = Real<int (*)(const char*, struct stat*)>("stat");
  if (IsReport(path)) {
    if (const Fault* fault = Due(kStat)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(path, info);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static const auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (IsReportFd(fd)) {
    if (const Fault* fault = Due(kPread)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) { return pread(fd, buffer, count, offset); }

ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  if (IsReportFd(fd)) {
    const Fault* fault = Due(kWrite);
    if (failNextWrite) {
      failNextWrite = false;
      errno = failNextWriteError;
      return -1;
    }
    if (fault && fault->Short && count > 1) {
      // A disk that fills up part way: half goes in, the rest fails.
      failNextWrite = true;
      failNextWriteError = fault->Error;
      return real(fd, buffer, count / 2);
    }
    if (fault) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(fd, buffer, count);
}

int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  if (IsReportFd(fd)) {
    if (const Fault* fault = Due(kFsync)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(fd);
}

int ftruncate(int fd, off_t length) {
  static const auto real = Real<int (*)(int, off_t)>("ftruncate");
  if (IsReportFd(fd)) {
    if (const Fault* fault = Due(kFtruncate)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(fd, length);
}

int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

int close(int fd) {
  static const auto real = Real<int (*)(int)>("close");
  if (!IsReportFd(fd)) return real(fd);
  reportFd[fd] = false;
  const Fault* fault = Due(kClose);
  // The descriptor is gone whatever close reports, as on Linux.
  int result = real(fd);
  if (fault) {
    errno = fault->Error;
    return -1;
  }
  return result;
}

int fcntl(int fd, int command, ...) {
  static const auto real = Real<int (*)(int, int, ...)>("fcntl");
  va_list args;
  va_start(args, command);
  long argument = va_arg(args, long);  // every command the program uses takes an int or nothing
  va_end(args);
  if (IsReportFd(fd)) {
    if (const Fault* fault = Due(kFcntl)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  long argument = va_arg(args, long);
  va_end(args);
  return fcntl(fd, command, argument);
}

int timer_settime(timer_t timer, int flags, const struct itimerspec* value, struct itimerspec* old) {
  static const auto real = Real<int (*)(timer_t, int, const struct itimerspec*, struct itimerspec*)>("timer_settime");
  Configure();
  if (const Fault* fault = Due(kTimerSettime)) {
    errno = fault->Error;
    return -1;
  }
  return real(timer, flags, value, old);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
  static const char* slow = std::getenv("BYTALLY_FAULT_SLOW_READ");
  if (slow && IsReportFd(fd)) {
    static std::atomic<bool> signalled{false};
    if (const char* signal = std::getenv("BYTALLY_FAULT_SIGNAL"); signal && !signalled.exchange(true)) Touch(signal);
    ::usleep(static_cast<useconds_t>(std::atoi(slow)) * 1000);
  }
  return real(fd, buffer, count);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  static const auto real = Real<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  static const char* allowed = std::getenv("BYTALLY_THREADS_ALLOWED");
  static std::atomic<int> started{0};
  if (allowed && started.fetch_add(1) >= std::atoi(allowed)) return EAGAIN;
  return real(thread, attributes, start, argument);
}

int unlink(const char* path) {
  static const auto real = Real<int (*)(const char*)>("unlink");
  if (IsReport(path)) {
    if (const Fault* fault = Due(kUnlink)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(path);
}

// A link or a rename to the path: how a lock file is put in place.
int link(const char* from, const char* to) {
  static const auto real = Real<int (*)(const char*, const char*)>("link");
  if (IsReport(to) && std::strcmp(to, reportPath) == 0) {
    if (const Fault* fault = Due(kLink)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  if (IsReport(to) && std::strcmp(to, reportPath) == 0) {
    if (const Fault* fault = Due(kRename)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(fromDir, from, toDir, to, flags);
}

int rename(const char* from, const char* to) {
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  if (IsReport(to) && std::strcmp(to, reportPath) == 0) {
    if (const Fault* fault = Due(kRename)) {
      errno = fault->Error;
      return -1;
    }
  }
  return real(from, to);
}

}  // extern "C"
