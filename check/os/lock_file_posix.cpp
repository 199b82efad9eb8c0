#include "check/os/lock_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <optional>
#include <cstdlib>
#include <random>
#include <utility>

#include "check/base/hex_digits.h"
#include "check/os/os_file_detail.h"
#include "check/text/text_encoding.h"

namespace bytally {
namespace {

constexpr int kLockFileMode = 0644;
// A host name is at most 255 bytes.
constexpr std::size_t kHostBytes = 256;
// Enough for any of the system's one-line files read here.
constexpr std::size_t kSystemLine = 4096;
// Links followed to find a report's real name before giving up, as the kernel does.
constexpr int kMostLinks = 40;

// Whether no lock file can be made at a name for this error, nor made
// whole (a file system that neither links nor renames without replacing). A
// full disk is no such place: a writer that can't make its lock must not
// write unguarded.
bool CannotBeHere(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG || error == ENOENT ||
         error == ENOTDIR || error == EOPNOTSUPP;
}

// Whether the file system makes no hard links (FAT, some FUSE and SMB mounts).
bool LinksNoFiles(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EMLINK; }

// A name of its own beside the lock file at name, hidden: a kill between
// its making and its linking leaves no file a user sees among the reports.
std::string AsideName(const std::string& name) {
  static thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::size_t slash = name.rfind('/');
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, base) + "." + name.substr(base) + "." + WideHexAscii(random(), 16);
}

// The whole of a small file of the system's, its last line end taken off; "" when it can't be read.
std::string SystemLine(const char* name) {
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(kSystemLine, '\0');
  ssize_t n = ::read(fd, text.data(), text.size());
  ::close(fd);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Writes all of text to a new file at name; 0 or the system's error.
int WriteNewFile(const std::string& name, std::string_view text) {
  int fd = -1;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, kLockFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(name.c_str());
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    int error = errno;
    ::unlink(name.c_str());
    return error;
  }
  return 0;
}

// Puts the file at aside in the name target unless target exists: 0, or the
// system's error. A rename that never replaces does it in one step where
// the file system has one (it frees no file, where a link leaves a name to
// remove, the costlier half on ext4); else a link, which NFS has too.
int PutInPlace(const std::string& aside, const std::string& target) {
  int renamed = 0;
  do {
    renamed = ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  } while (renamed != 0 && errno == EINTR);
  if (renamed == 0 || (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)) return renamed == 0 ? 0 : errno;
  int linked = 0;
  do {
    linked = ::link(aside.c_str(), target.c_str());
  } while (linked != 0 && errno == EINTR);
  if (linked == 0) return 0;
  int error = errno;
  if (error == EEXIST) return error;
  if (LinksNoFiles(error)) return EOPNOTSUPP;
  // NFS may say a link failed that went in: the file's link count tells.
  struct stat info {};
  if (::stat(aside.c_str(), &info) == 0 && info.st_nlink == 2) return 0;
  return error;
}

LockFile::NotMade Refused(int error) {
  if (error == EEXIST) return {LockFile::Refusal::Exists, error};
  return {CannotBeHere(error) ? LockFile::Refusal::CannotBeHere : LockFile::Refusal::Failed, error};
}

}  // namespace

Result<LockFile, LockFile::NotMade> LockFile::Create(const std::u16string& path, std::string_view text) {
  // Writing past RLIMIT_FSIZE must fail with EFBIG, not end the process.
  os_detail::IgnoreFileSizeSignal();
  std::string name = ToPosixName(path);
  std::string aside = AsideName(name);
  if (int error = WriteNewFile(aside, text); error != 0) return Refused(error);
  int error = PutInPlace(aside, name);
  // Renamed, the file is gone from aside already; linked, its second name goes.
  ::unlink(aside.c_str());
  if (error != 0) return Refused(error);
  return Held(path, text);
}

Result<LockFile, LockFile::NotMade> LockFile::TakeOver(const std::u16string& path, std::string_view said,
                                                       std::string_view text) {
  os_detail::IgnoreFileSizeSignal();
  std::string name = ToPosixName(path);
  std::string aside = AsideName(name);
  if (int error = WriteNewFile(aside, text); error != 0) return Refused(error);
  // Anything else there now, or nothing, is no lock judged gone: the caller looks again.
  Result<std::string> now = ReadLockFile(path, said.size() + 1);
  int error = !now.Ok() || now.Value() != said ? EEXIST : 0;
  if (error == 0 && ::rename(aside.c_str(), name.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(aside.c_str());
    return Refused(error);
  }
  return Held(path, text);
}

namespace {

// Writes over the part of the lock file at name that changes from was to
// text, in place, where both are as long and differ only in their last line
// (what a holder changes while it runs, and a reader uses only once it is
// gone): a rename over the file would make ext4 flush it, milliseconds a
// batch. 0, the system's error, or -1 where the texts don't allow it.
int WriteOverInPlace(const std::string& name, std::string_view was, std::string_view text) {
  std::size_t lastLine = was.rfind('\n', was.size() >= 2 ? was.size() - 2 : 0);
  std::size_t from = lastLine == std::string_view::npos ? 0 : lastLine + 1;
  if (was.size() != text.size() || was.substr(0, from) != text.substr(0, from)) return -1;
  int fd = -1;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  std::string_view part = text.substr(from);
  ssize_t n = 0;
  do {
    n = ::pwrite(fd, part.data(), part.size(), static_cast<off_t>(from));
  } while (n < 0 && errno == EINTR);
  int error = n < 0 ? errno : (static_cast<std::size_t>(n) != part.size() ? ENOSPC : 0);
  ::close(fd);
  return error;
}

}  // namespace

Done LockFile::Rewrite(std::string_view text) {
  if (!held_) return FileFailure{FailureKind::LockNotMade, 0};
  std::string name = ToPosixName(path_);
  if (int error = WriteOverInPlace(name, text_, text); error >= 0) {
    if (error != 0) return FileFailure{FailureKind::LockNotMade, error};
    text_ = std::string(text);
    return {};
  }
  std::string aside = AsideName(name);
  if (int error = WriteNewFile(aside, text); error != 0) return FileFailure{FailureKind::LockNotMade, error};
  if (::rename(aside.c_str(), name.c_str()) != 0) {
    int error = errno;
    ::unlink(aside.c_str());
    return FileFailure{FailureKind::LockNotMade, error};
  }
  text_ = std::string(text);
  return {};
}

Done LockFile::Remove() {
  if (!std::exchange(held_, false)) return {};
  Result<std::string> now = ReadLockFile(path_, text_.size() + 1);
  if (!now.Ok()) {
    return now.Failure().Kind == FailureKind::Missing
               ? Done{}
               : Done{FileFailure{FailureKind::System, now.Failure().SystemError}};
  }
  if (now.Value() != text_) return {};
  if (::unlink(ToPosixName(path_).c_str()) != 0 && errno != ENOENT) return FileFailure{FailureKind::System, errno};
  return {};
}

Result<std::string> ReadLockFile(const std::u16string& path, std::size_t maxBytes) {
  int fd = -1;
  do {
    fd = ::open(ToPosixName(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileFailure{errno == ENOENT ? FailureKind::Missing : FailureKind::System, errno};
  std::string text(maxBytes, '\0');
  std::size_t got = 0;
  int error = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (error != 0) return FileFailure{FailureKind::System, error};
  text.resize(got);
  return text;
}

void RemoveLockFile(const std::u16string& path) { ::unlink(ToPosixName(path).c_str()); }

namespace {

// A piece of the system's words as a lock file may hold it: no blanks, no
// line ends, nothing but printable ASCII.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (c <= ' ' || c > '~' || c == '=') c = '?';
  }
  return text;
}

std::string HostName() {
  std::array<char, kHostBytes + 1> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') return "?";
  return Printable(name.data());
}

// The number inside "pid:[4026531836]".
std::string PidSpace() {
  std::array<char, PATH_MAX> link{};
  ssize_t n = ::readlink("/proc/self/ns/pid", link.data(), link.size() - 1);
  if (n <= 0) return {};
  std::string_view text(link.data(), static_cast<std::size_t>(n));
  std::size_t open = text.find('['), close = text.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return Printable(std::string(text.substr(open + 1, close - open - 1)));
}

// Field 22 of /proc/PID/stat (the start, in clock ticks since boot) and
// field 3 (the state), read after the command's name, which may hold anything.
struct ProcStat {
  char State = '?';
  std::uint64_t Start = 0;
};
std::optional<ProcStat> ReadProcStat(const std::string& name, int* error) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return std::nullopt;
  }
  std::string text(kSystemLine, '\0');
  ssize_t n = ::read(fd, text.data(), text.size());
  *error = n < 0 ? errno : 0;
  ::close(fd);
  if (n <= 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(n));
  std::size_t at = text.rfind(')');
  if (at == std::string::npos || at + 2 >= text.size()) return std::nullopt;
  ProcStat stat;
  stat.State = text[at + 2];
  // Fields 3 to 21 come before the start: skip 19 blanks.
  std::size_t pos = at + 2;
  for (int field = 3; field < 22 && pos != std::string::npos; ++field) pos = text.find(' ', pos + 1);
  if (pos == std::string::npos) return std::nullopt;
  auto [end, failed] = std::from_chars(text.data() + pos + 1, text.data() + text.size(), stat.Start);
  if (failed != std::errc()) return std::nullopt;
  return stat;
}

ProcessStamp MakeStamp() {
  ProcessStamp stamp;
#ifdef __linux__
  stamp.System = "linux";
  stamp.Machine = Printable(SystemLine("/etc/machine-id"));
  stamp.Boot = Printable(SystemLine("/proc/sys/kernel/random/boot_id"));
  stamp.Space = PidSpace();
  int error = 0;
  if (std::optional<ProcStat> self = ReadProcStat("/proc/self/stat", &error)) stamp.Start = self->Start;
#else
  stamp.System = "posix";
#endif
  stamp.Host = HostName();
  stamp.Pid = static_cast<std::uint64_t>(::getpid());
  return stamp;
}

}  // namespace

const ProcessStamp& ThisProcessStamp() {
  // Made again in a child forked since: it is another process.
  static thread_local ProcessStamp stamp;
  if (stamp.Pid != static_cast<std::uint64_t>(::getpid())) stamp = MakeStamp();
  return stamp;
}

bool ProcessRuns(std::uint64_t pid, std::uint64_t start) {
  // A number no process can have: damaged, or written on another system.
  if (pid == 0 || pid > static_cast<std::uint64_t>(INT_MAX)) return false;
#ifdef __linux__
  std::string maxText = SystemLine("/proc/sys/kernel/pid_max");
  std::uint64_t most = 0;
  auto [end, failed] = std::from_chars(maxText.data(), maxText.data() + maxText.size(), most);
  if (failed == std::errc() && pid >= most) return false;
  int error = 0;
  std::optional<ProcStat> stat = ReadProcStat("/proc/" + std::to_string(pid) + "/stat", &error);
  if (stat) return stat->State != 'Z' && stat->State != 'X' && stat->Start == start;
  if (error == ENOENT || error == ESRCH) return false;
#else
  (void)start;
#endif
  // Where the process table can't be read, the number alone.
  return !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

bool IsThereAndNoRegularFile(const std::u16string& path) {
  struct stat info {};
  return ::stat(ToPosixName(path).c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

namespace {

std::optional<std::string> RealName(const std::string& name) {
  char* real = ::realpath(name.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string text(real);
  std::free(real);
  return text;
}

// The name a link at name leads to, relative to the link's folder.
std::optional<std::string> LinkTarget(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  std::array<char, PATH_MAX> target{};
  ssize_t n = ::readlink(name.c_str(), target.data(), target.size() - 1);
  if (n <= 0) return std::nullopt;
  std::string text(target.data(), static_cast<std::size_t>(n));
  if (text.starts_with('/')) return text;
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? text : name.substr(0, slash + 1) + text;
}

}  // namespace

std::u16string ResolvedPath(const std::u16string& path) {
  std::string name = ToPosixName(path);
  for (int hop = 0; hop < kMostLinks; ++hop) {
    if (std::optional<std::string> real = RealName(name)) return FromPosixName(*real);
    std::optional<std::string> target = LinkTarget(name);
    if (!target) break;
    name = std::move(*target);
  }
  // A name not made yet: its folder's real name and its own last part.
  std::size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  std::optional<std::string> real = RealName(folder);
  if (!real || last.empty() || last == "." || last == "..") return path;
  return FromPosixName(*real + (real->ends_with('/') ? "" : "/") + last);
}

}  // namespace bytally
