#include "check/os/os_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif
#include <unistd.h>
#ifdef __linux__
#include <linux/close_range.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <time.h>
#endif

#include <algorithm>
#include <thread>
#include <utility>

#include "check/os/os_file_detail.h"
#include "check/text/text_encoding.h"

namespace bytally {

using os_detail::Failure;
using os_detail::IgnoreFileSizeSignal;

void os_detail::IgnoreFileSizeSignal() {
  static const bool ignored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)ignored;
}
using os_detail::kReportLockWait;
using os_detail::RetryWhileBusy;

namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

[[maybe_unused]] constexpr std::uint64_t kSequentialAdviceFrom = 1 << 20;

FileFailure FromErrno(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR: return Failure(FailureKind::Missing, code);
    case EACCES:
    case EPERM: return Failure(FailureKind::NoAccess, code);
    case EISDIR:
    case ENXIO:
    case ENODEV: return Failure(FailureKind::NotRegularFile, code);
    case EWOULDBLOCK: return Failure(FailureKind::HeldByOther, code);
    default: return Failure(FailureKind::System, code);
  }
}

FileFailure LastError() { return FromErrno(errno); }

std::int64_t Nanoseconds(const timespec& time) {
  constexpr std::int64_t kPerSecond = 1'000'000'000;
  return static_cast<std::int64_t>(time.tv_sec) * kPerSecond + time.tv_nsec;
}

FileStatus StatusOf(const struct stat& info) {
#ifdef __APPLE__
  return FileStatus{static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtimespec),
                    Nanoseconds(info.st_ctimespec)};
#else
  return FileStatus{static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
#endif
}

// A call that a signal cut short, to be made again.
bool Interrupted() { return errno == EINTR; }

#ifdef __linux__

// Whether a file system of this type (linux/magic.h) is one that other
// machines or processes reach through their own clients, each of which
// caches attributes and pages: FUSE (bindfs, sshfs, GlusterFS, virtiofs),
// NFS, SMB (old and new), CIFS, 9p, Ceph, AFS (both), Coda, Lustre,
// OrangeFS, GFS2, OCFS2. A lease there sees this client's opens alone.
bool IsSharedFileSystem(unsigned long type) {
  constexpr unsigned long kShared[] = {0x65735546, 0x6969,     0x517b,     0xff534d42, 0xfe534d42,
                                       0x01021997, 0x00c36400, 0x5346414f, 0x6b414653, 0x73757245,
                                       0x0bd00bd0, 0x20030528, 0x01161970, 0x7461636f};
  return std::find(std::begin(kShared), std::end(kShared), type) != std::end(kShared);
}

FileStatus StatusOf(const struct statx& info) {
  auto nanoseconds = [](const statx_timestamp& t) { return Nanoseconds(timespec{t.tv_sec, t.tv_nsec}); };
  return FileStatus{info.stx_size, nanoseconds(info.stx_mtime), nanoseconds(info.stx_ctime)};
}

// The status as the file's server has it now (the client's cache is not
// asked); 0 or the errno.
int ServerStatus(int fd, FileStatus& status) {
  struct statx info {};
  constexpr unsigned kWanted = STATX_SIZE | STATX_MTIME | STATX_CTIME;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, kWanted, &info) != 0) return errno;
  status = StatusOf(info);
  return 0;
}

// A mount's id that the system never gives another mount while it runs (Linux 6.8).
constexpr unsigned kUniqueMountId = 0x4000U;

// Whether fd's file system is shared, asked of fstatfs once per mount of
// the last few a thread met (mount: its unique id; 0, asked every time).
bool OnSharedFileSystem(int fd, std::uint64_t mount) {
  struct Known {
    std::uint64_t Mount = 0;
    bool Shared = false;
  };
  static thread_local Known known[4];
  static thread_local unsigned next = 0;
  for (const Known& seen : known) {
    if (mount != 0 && seen.Mount == mount) return seen.Shared;
  }
  struct statfs system {};
  if (::fstatfs(fd, &system) != 0) return false;
  bool shared = IsSharedFileSystem(static_cast<unsigned long>(system.f_type));
  if (mount != 0) known[next++ % std::size(known)] = Known{mount, shared};
  return shared;
}

// Sent to the reading thread when a writer opens a file under its lease;
// the handler gives the lease back at once, so that the writer's open goes
// on, and the watch's end finds it gone.
const int kLeaseBreakSignal = SIGRTMIN + 8;

void InstallLeaseBreakHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = [](int, siginfo_t* info, void*) {
      int saved = errno;
      ::fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
      errno = saved;
    };
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(kLeaseBreakSignal, &action, nullptr);
    return true;
  }();
  (void)installed;
}

#endif

// Opens with O_NONBLOCK so a FIFO or a device can never hang the open; a
// report clears the flag again once it is known to be a file we accept.
Result<int> OpenNonBlocking(const std::u16string& path, int flags) {
  std::string name = ToPosixName(path);
  int fd = -1;
  // An open for writing of a file whose reader holds a lease (a check's,
  // see WatchForWriters, or a file server's) fails so while the lease is
  // being given back: a check gives it back at once.
  bool writing = (flags & O_ACCMODE) != O_RDONLY;
  bool settled = RetryWhileBusy([&] {
    do {
      fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
      // Network and user-space file systems may be interrupted by a signal.
    } while (fd < 0 && Interrupted());
    return fd >= 0 || !writing || errno != EWOULDBLOCK;
  });
  if (!settled) errno = EWOULDBLOCK;
  if (fd < 0) return LastError();
  return fd;
}

// Tries the lock until it is free or the wait runs out. Returns 0 or the errno.
int LockExclusiveByPolling(int fd) {
  int error = 0;
  bool settled = RetryWhileBusy([&] {
    error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    return error != EWOULDBLOCK && error != EINTR;
  });
  return settled ? error : EWOULDBLOCK;
}

#ifdef __linux__

// Sent by the lock timer to interrupt a waiting flock; its handler does
// nothing, and it is installed without SA_RESTART so the wait ends with EINTR.
const int kLockTimeoutSignal = SIGRTMIN + 7;

void InstallLockTimeoutHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    ::sigaction(kLockTimeoutSignal, &action, nullptr);
    return true;
  }();
  (void)installed;
}

// Waits in the kernel's queue for the lock, so that writers take turns in
// the order they came, and gives up after wait: a one-shot timer aimed at
// this thread alone interrupts the wait. Returns 0 or the errno.
int LockExclusiveWithin(int fd, std::chrono::milliseconds wait) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  // A signal in that moment is no other writer: the wait below takes it up.
  if (errno != EWOULDBLOCK && errno != EINTR) return errno;
  InstallLockTimeoutHandler();
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = kLockTimeoutSignal;
  event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
  timer_t timer;
  // Without a timer nothing would end the wait below: poll instead.
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return LockExclusiveByPolling(fd);
  itimerspec expiry{};
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  expiry.it_value.tv_sec = seconds.count();
  expiry.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds).count();
  auto deadline = std::chrono::steady_clock::now() + wait;
  if (::timer_settime(timer, 0, &expiry, nullptr) != 0) {
    ::timer_delete(timer);
    return LockExclusiveByPolling(fd);
  }
  int error = 0;
  // Another signal may interrupt the wait too; only the deadline ends it.
  do {
    error = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
  } while (error == EINTR && std::chrono::steady_clock::now() < deadline);
  ::timer_delete(timer);
  return error;
}

#else

int LockExclusiveWithin(int fd, std::chrono::milliseconds) { return LockExclusiveByPolling(fd); }

#endif

// What flock fails with where the file system has no locks at all.
bool LocksUnsupported(int error) {
  return error == ENOLCK || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

OsFile::~OsFile() { (void)Close(); }

namespace {

bool IsStreamMode(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode); }

// The stream a descriptor opened without blocking is, made to block: a FIFO
// first waits for a writer, as a blocking open would. (poll tells no end on
// a FIFO that never had a writer; read would.)
Done ReadAsStream(int fd, bool fifo) {
  if (fifo) {
    pollfd ready{fd, POLLIN, 0};
    while (::poll(&ready, 1, -1) < 0) {
      if (!Interrupted()) return LastError();
    }
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return LastError();
  return {};
}

}  // namespace

namespace {

// What a check's open needs of its new descriptor: the file's type, its
// status, and whether its file system is shared (regular files alone).
struct Looked {
  mode_t Mode = 0;
  FileStatus Status;
  bool Shared = false;
};

Result<Looked> LookAtOpened(int fd) {
#ifdef __linux__
  // As cheap as fstat, and it names the mount, so that a file system's type is asked once.
  struct statx extended {};
  constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | kUniqueMountId;
  if (::statx(fd, "", AT_EMPTY_PATH, kWanted, &extended) == 0) {
    Looked looked{static_cast<mode_t>(extended.stx_mode), StatusOf(extended)};
    std::uint64_t mount = (extended.stx_mask & kUniqueMountId) != 0 ? extended.stx_mnt_id : 0;
    if (S_ISREG(looked.Mode)) looked.Shared = OnSharedFileSystem(fd, mount);
    return looked;
  }
  // Old kernels, and filters that refuse the call.
  if (errno != ENOSYS && errno != EPERM) return LastError();
#endif
  struct stat info {};
  if (::fstat(fd, &info) != 0) return LastError();
  return Looked{info.st_mode, StatusOf(info)};
}

}  // namespace

Result<OsFile> OsFile::OpenForCheck(const std::u16string& path, Streams streams) {
  // O_NONBLOCK stays: reads of a regular file never wait on it, and clearing
  // it would cost two system calls a file.
  BYTALLY_TRY(opened, OpenNonBlocking(path, O_RDONLY));
  OsFile file;
  file.handle_ = opened;
  int fd = opened;
  BYTALLY_TRY(looked, LookAtOpened(fd));
  if (!S_ISREG(looked.Mode)) {
    if (streams == Streams::Refused || !IsStreamMode(looked.Mode)) return Failure(FailureKind::NotRegularFile);
    BYTALLY_TRY_DONE(ReadAsStream(fd, S_ISFIFO(looked.Mode)));
    file.stream_ = true;
    return file;
  }
  file.statusAtOpen_ = looked.Status;
  file.shared_ = looked.Shared;
  // The client's cache may hold the status of an older state.
  if (file.shared_) {
    BYTALLY_TRY(status, file.Status());
    file.statusAtOpen_ = status;
  }
  file.lengthAtOpen_ = file.statusAtOpen_.Length;
  // Readers share the lock; a writer holding an exclusive one keeps us out.
  // A file system without locks (some network shares) is read without one.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && !LocksUnsupported(errno)) return LastError();
#ifdef POSIX_FADV_SEQUENTIAL  // not on macOS
  // Small files fit the kernel's read-ahead anyway; the advice would be one more call.
  if (file.lengthAtOpen_ > kSequentialAdviceFrom) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  return file;
}

Done OsFile::LetWritersIn(const std::u16string&) {
  if (::flock(Fd(handle_), LOCK_UN) != 0 && !LocksUnsupported(errno)) return LastError();
  return {};
}

OsFile OsFile::StandardInput() {
  OsFile file;
  file.handle_ = STDIN_FILENO;
  file.owned_ = false;
  return file;
}

bool OsFile::IsStreamAt(const std::u16string& path) {
  struct stat info {};
  return ::stat(ToPosixName(path).c_str(), &info) == 0 && IsStreamMode(info.st_mode);
}

namespace {

// A name that is a symbolic link to nothing: opening it fails as missing,
// and creating it fails as existing.
bool IsDanglingLink(const std::u16string& path) {
  std::string name = ToPosixName(path);
  struct stat link {
  }, target{};
  return ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::stat(name.c_str(), &target) != 0;
}

}  // namespace

Result<OsFile> OsFile::OpenForAppend(const std::u16string& path, WhenMissing missing) {
  IgnoreFileSizeSignal();
  for (int attempt = 0; attempt < os_detail::kReopenAttempts; ++attempt) {
    // Created here only when missing, so that a failed first save knows the file may be its own to remove.
    bool created = false;
    Result<int> opened = OpenNonBlocking(path, O_RDWR | O_APPEND);
    if (!opened.Ok() && opened.Failure().Kind == FailureKind::Missing && missing == WhenMissing::Create) {
      opened = OpenNonBlocking(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL);
      if (!opened.Ok() && opened.Failure().SystemError == EEXIST) {
        if (IsDanglingLink(path)) return Failure(FailureKind::DanglingLink);
        continue;  // another writer made it first
      }
      created = opened.Ok();
    }
    if (!opened.Ok()) return opened.Failure();
    OsFile file;
    file.handle_ = opened.Value();
    file.created_ = created;
    int fd = opened.Value();
    // A file made by this open goes again when the open fails after all (if it is still empty).
    auto failed = [&](FileFailure failure) {
      (void)file.RemoveCreated(path);
      return failure;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed(LastError());
    // A FIFO or socket could block a writer or swallow the record.
    if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) return Failure(FailureKind::NotRegularFile);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return failed(LastError());
    int error = LockExclusiveWithin(fd, kReportLockWait);
    // Still held when the wait ran out.
    if (error == EINTR) error = EWOULDBLOCK;
    if (LocksUnsupported(error)) return failed(Failure(FailureKind::LockUnsupported));
    if (error != 0) return failed(FromErrno(error));
    file.locked_ = true;
    // The writer before us may have removed the file it created: then the
    // name is opened again, and no record lands in a removed file.
    if (!file.IsSameFileAs(path)) continue;
    return file;
  }
  return Failure(FailureKind::HeldByOther);
}

Done OsFile::RemoveCreated(const std::u16string& path) {
  if (!created_) return {};
  // Between the create and the lock another writer may have opened the new
  // name and put its record in: only an empty file, seen under the lock, goes.
  if (!locked_) {
    if (::flock(Fd(handle_), LOCK_EX | LOCK_NB) != 0) return {};
    locked_ = true;
  }
  Result<std::uint64_t> length = Length();
  if (!length.Ok() || length.Value() != 0 || !IsSameFileAs(path)) return {};
  if (::unlink(ToPosixName(path).c_str()) != 0) return LastError();
  return {};
}

Result<std::uint64_t> OsFile::Length() const {
  struct stat info {};
  if (::fstat(Fd(handle_), &info) != 0) return LastError();
  return static_cast<std::uint64_t>(info.st_size);
}

Result<FileStatus> OsFile::Status() const {
#ifdef __linux__
  // Local file systems answer from the inode either way; fstat is the cheaper call.
  if (shared_) {
    FileStatus status;
    int error = ServerStatus(Fd(handle_), status);
    if (error == 0) return status;
    if (error != ENOSYS) return FromErrno(error);
  }
#endif
  struct stat info {};
  if (::fstat(Fd(handle_), &info) != 0) return LastError();
  return StatusOf(info);
}

OsFile::Writers OsFile::WatchForWriters() {
#ifdef __linux__
  if (shared_ || stream_ || handle_ == -1) return Writers::Untold;
  int fd = Fd(handle_);
  InstallLeaseBreakHandler();
  // The break goes to this thread, whose table of files holds fd (see UseOwnFileTable).
  if (::fcntl(fd, F_SETSIG, kLeaseBreakSignal) != 0) return Writers::Untold;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    // Refused to others than the owner (EACCES) and where leases are off or unknown (EINVAL).
    return errno == EAGAIN ? Writers::Open : Writers::Untold;
  }
  watched_ = true;
  // The lease made the process the owner; the break goes to this thread,
  // whose table of files holds fd (see UseOwnFileTable). Should that fail,
  // a writer's open waits at most until EndWatch.
  static thread_local const pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
  f_owner_ex owner{F_OWNER_TID, thread};
  ::fcntl(fd, F_SETOWN_EX, &owner);
  return Writers::Away;
#else
  return Writers::Untold;
#endif
}

bool OsFile::EndWatch() {
  if (!std::exchange(watched_, false)) return true;
#ifdef __linux__
  // A writer's open waits until the lease is gone, and writes only after:
  // a lease still there to give back (breaking or not) let no writer in.
  // One the handler gave back, or the system took at the end of
  // lease-break-time, is gone, and the call fails.
  return ::fcntl(Fd(handle_), F_SETLEASE, F_UNLCK) == 0;
#else
  return true;
#endif
}

Result<std::size_t> OsFile::ReadSome(std::span<unsigned char> buffer) {
  while (true) {
    ssize_t n = ::read(Fd(handle_), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (!Interrupted()) return LastError();
  }
}

Result<std::size_t> OsFile::ReadAt(std::span<unsigned char> buffer, std::uint64_t offset) const {
  while (true) {
    ssize_t n = ::pread(Fd(handle_), buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (!Interrupted()) return LastError();
  }
}

bool OsFile::IsKernelFile() const {
#ifdef __linux__
  // The magic numbers of linux/magic.h: sysfs, procfs, debugfs, tracefs, securityfs, configfs.
  constexpr unsigned long kKernelFileSystems[] = {0x62656572, 0x9fa0, 0x64626720, 0x74726163, 0x73636673, 0x62656570};
  struct statfs system {};
  if (::fstatfs(Fd(handle_), &system) != 0) return false;
  auto type = static_cast<unsigned long>(system.f_type);
  return std::find(std::begin(kKernelFileSystems), std::end(kKernelFileSystems), type) != std::end(kKernelFileSystems);
#else
  return false;
#endif
}

namespace {

FileIdentity IdentityIn(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOfName(const std::u16string& path) {
  struct stat info {};
  if (::stat(ToPosixName(path).c_str(), &info) != 0) return std::nullopt;
  return IdentityIn(info);
}

std::optional<FileIdentity> OsFile::Identity() const {
  struct stat info {};
  if (::fstat(Fd(handle_), &info) != 0) return std::nullopt;
  return IdentityIn(info);
}

bool OsFile::IsSameFileAs(const std::u16string& path) const {
  std::optional<FileIdentity> mine = Identity();
  std::optional<FileIdentity> theirs = mine ? IdentityOfName(path) : std::nullopt;
  return mine && theirs && *mine == *theirs;
}

Done OsFile::AppendAll(std::span<const char> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(Fd(handle_), bytes.data(), bytes.size());
    if (n < 0) {
      if (Interrupted()) continue;
      return LastError();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

Result<std::uint64_t> OsFile::Position() const {
  off_t at = ::lseek(Fd(handle_), 0, SEEK_CUR);
  if (at < 0) return LastError();
  return static_cast<std::uint64_t>(at);
}

Done OsFile::Flush() {
  while (::fsync(Fd(handle_)) != 0) {
    if (Interrupted()) continue;
    // Devices such as /dev/null cannot be synced, and need not be.
    if (errno == EINVAL || errno == EROFS) return {};
    return LastError();
  }
  return {};
}

namespace {

// What a save needs of the report's status: which file it is and its length.
struct Placed {
  FileIdentity Identity;
  std::uint64_t Length = 0;
};

// The status as the file's server has it now. A network or FUSE client
// gives the length it cached (for a second or so) unless told to ask: one
// that cached it before another client's records would put the record's
// line break, and a roll-back, at the old end. Local file systems answer
// as fstat does. 0 or the errno.
int PlacedNow(int fd, Placed& placed) {
#ifdef __linux__
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_INO, &info) == 0) {
    placed = Placed{{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino}, info.stx_size};
    return 0;
  }
  if (errno != ENOSYS) return errno;
#endif
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  placed = Placed{IdentityIn(status), static_cast<std::uint64_t>(status.st_size)};
  return 0;
}

}  // namespace

Result<std::uint64_t> OsFile::ServerLength() const {
  Placed placed;
  if (int error = PlacedNow(Fd(handle_), placed); error != 0) return FromErrno(error);
  return placed.Length;
}

Done OsFile::CutTo(std::uint64_t length) {
  if (::ftruncate(Fd(handle_), static_cast<off_t>(length)) != 0) return LastError();
  return {};
}

Done OsFile::Close() {
  int fd = Fd(std::exchange(handle_, -1));
  if (fd < 0 || !owned_) return {};
  // The descriptor is gone after close even when it reports an error.
  if (::close(fd) != 0 && errno != EINTR) return LastError();
  return {};
}

std::int64_t FileStampClock() {
  timespec now{};
#ifdef CLOCK_REALTIME_COARSE
  // Linux stamps writes from this clock, so a stamp is never ahead of it by a tick.
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
  ::clock_gettime(CLOCK_REALTIME, &now);
#endif
  return Nanoseconds(now);
}

bool FitsPathLimit(const std::u16string& path) { return ToPosixName(path).size() < PATH_MAX; }

unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t cpus;
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

void UseOwnFileTable() {
#if defined(__linux__) && defined(SYS_close_range)
  // One call unshares the table and closes every file but the standard three
  // in the copy, so that the copy holds on to no file (nor its lock) that
  // another thread closes later. On failure nothing has changed.
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_UNSHARE);
#endif
}

}  // namespace bytally
