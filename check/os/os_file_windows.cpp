#include "check/os/os_file.h"

#include <windows.h>

#include <string>
#include <utility>

#include "check/os/os_file_detail.h"
#include "check/text/text_encoding.h"

namespace bytally {

using os_detail::Failure;
using os_detail::RetryWhileBusy;
using os_detail::SystemPath;

namespace {

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace

// The full form of path, relative to the current folder; "" when the system can't give one.
std::u16string os_detail::FullPath(const std::u16string& path) {
  DWORD length = GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::u16string full(length, u'\0');
  length = GetFullPathNameW(Wide(path), length, reinterpret_cast<wchar_t*>(full.data()), nullptr);
  if (length == 0 || length >= full.size()) return {};
  full.resize(length);
  return full;
}

// The path as the system's file calls take it: one of MAX_PATH characters or
// more is made full and given the \\?\ form, which has no such limit on any
// Windows, whatever the long-path setting of Windows 10 says.
std::u16string os_detail::SystemPath(const std::u16string& path) {
  if (path.size() < MAX_PATH || path.starts_with(u"\\\\?\\")) return path;
  std::u16string full = FullPath(path);
  if (full.empty()) return path;
  if (full.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return u"\\\\?\\" + full;
}

namespace {

FileFailure FromSystem(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return Failure(FailureKind::Missing, static_cast<int>(code));
    case ERROR_ACCESS_DENIED: return Failure(FailureKind::NoAccess, static_cast<int>(code));
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return Failure(FailureKind::HeldByOther, static_cast<int>(code));
    default: return Failure(FailureKind::System, static_cast<int>(code));
  }
}

bool IsDirectory(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(Wide(SystemPath(path)));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

OsFile::~OsFile() { (void)Close(); }

namespace {

bool IsStreamType(DWORD type) { return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE; }

HANDLE OpenToRead(const std::u16string& path) {
  return CreateFileW(Wide(SystemPath(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Result<OsFile> OsFile::OpenForCheck(const std::u16string& path, Streams streams) {
  // A directory would read as "access denied"; say what it is instead.
  if (IsDirectory(path)) return Failure(FailureKind::NotRegularFile);
  HANDLE h = CreateFileW(Wide(SystemPath(path)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FromSystem(GetLastError());
  OsFile file;
  file.handle_ = reinterpret_cast<std::intptr_t>(h);
  if (DWORD type = GetFileType(h); type != FILE_TYPE_DISK) {
    if (streams == Streams::Refused || !IsStreamType(type)) return Failure(FailureKind::NotRegularFile);
    file.stream_ = true;
    return file;
  }
  BYTALLY_TRY(status, file.Status());
  file.statusAtOpen_ = status;
  file.lengthAtOpen_ = status.Length;
  return file;
}

Done OsFile::LetWritersIn(const std::u16string& path) {
  // The sharing of a handle is fixed when it is opened: a second handle that
  // shares writing takes its place, if it leads to the same file.
  HANDLE shared =
      CreateFileW(Wide(SystemPath(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (shared == INVALID_HANDLE_VALUE) return FromSystem(GetLastError());
  BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
  bool same = GetFileInformationByHandle(Native(handle_), &mine) && GetFileInformationByHandle(shared, &theirs) &&
              mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
              mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
  if (!same) {
    CloseHandle(shared);
    return Failure(FailureKind::ChangedWhileReading);
  }
  CloseHandle(Native(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(shared);
  return {};
}

OsFile OsFile::StandardInput() {
  OsFile file;
  file.handle_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE));
  file.owned_ = false;
  return file;
}

bool OsFile::IsStreamAt(const std::u16string& path) {
  if (IsDirectory(path)) return false;
  HANDLE h = OpenToRead(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool stream = IsStreamType(GetFileType(h));
  CloseHandle(h);
  return stream;
}

Result<OsFile> OsFile::OpenForAppend(const std::u16string& path, WhenMissing missing) {
  if (IsDirectory(path)) return Failure(FailureKind::NotRegularFile);
  for (int attempt = 0; attempt < os_detail::kReopenAttempts; ++attempt) {
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    bool created = false;
    // Read sharing only: no other writer while the record goes in. Created
    // here only when missing, with the right to remove it if the save fails.
    RetryWhileBusy([&] {
      h = CreateFileW(Wide(SystemPath(path)), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
      if (error == ERROR_FILE_NOT_FOUND && missing == WhenMissing::Create) {
        h = CreateFileW(Wide(SystemPath(path)), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        created = error == 0;
      }
      return error != ERROR_SHARING_VIOLATION;
    });
    if (error == ERROR_FILE_EXISTS) continue;  // another writer made it first
    if (h == INVALID_HANDLE_VALUE) return FromSystem(error);
    OsFile file;
    file.handle_ = reinterpret_cast<std::intptr_t>(h);
    file.created_ = created;
    if (GetFileType(h) != FILE_TYPE_DISK) return Failure(FailureKind::NotRegularFile);
    return file;
  }
  return Failure(FailureKind::HeldByOther);
}

Done OsFile::RemoveCreated(const std::u16string&) {
  // Removed when it is closed; no other writer can have it open meanwhile,
  // so an empty file holds nothing but what this save cut back.
  if (!created_) return {};
  Result<std::uint64_t> length = Length();
  if (!length.Ok() || length.Value() != 0) return {};
  FILE_DISPOSITION_INFO remove{};
  remove.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(Native(handle_), FileDispositionInfo, &remove, sizeof remove)) {
    return FromSystem(GetLastError());
  }
  return {};
}

Result<std::uint64_t> OsFile::Length() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Native(handle_), &size)) return FromSystem(GetLastError());
  return static_cast<std::uint64_t>(size.QuadPart);
}

namespace {

// FILETIME counts 100 ns from 1601; the program counts nanoseconds from 1970.
constexpr std::int64_t kFileTimeAt1970 = 116444736000000000;
constexpr std::int64_t kNanosecondsPerTick = 100;

std::int64_t Nanoseconds(std::int64_t fileTime) { return (fileTime - kFileTimeAt1970) * kNanosecondsPerTick; }

}  // namespace

Result<FileStatus> OsFile::Status() const {
  FILE_BASIC_INFO times{};
  LARGE_INTEGER size;
  if (!GetFileInformationByHandleEx(Native(handle_), FileBasicInfo, &times, sizeof times) ||
      !GetFileSizeEx(Native(handle_), &size)) {
    return FromSystem(GetLastError());
  }
  return FileStatus{static_cast<std::uint64_t>(size.QuadPart), Nanoseconds(times.LastWriteTime.QuadPart),
                    Nanoseconds(times.ChangeTime.QuadPart)};
}

std::int64_t FileStampClock() {
  // The clock NTFS stamps writes with; the precise one is not on Windows 7.
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return Nanoseconds(
      static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime));
}

Result<std::size_t> OsFile::ReadSome(std::span<unsigned char> buffer) {
  DWORD read = 0;
  DWORD want = static_cast<DWORD>(buffer.size() > MAXDWORD ? MAXDWORD : buffer.size());
  if (!ReadFile(Native(handle_), buffer.data(), want, &read, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) return std::size_t{0};
    return FromSystem(error);
  }
  return static_cast<std::size_t>(read);
}

Result<std::size_t> OsFile::ReadAt(std::span<unsigned char> buffer, std::uint64_t offset) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  DWORD want = static_cast<DWORD>(buffer.size() > MAXDWORD ? MAXDWORD : buffer.size());
  if (!ReadFile(Native(handle_), buffer.data(), want, &read, &at)) {
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return std::size_t{0};
    return FromSystem(error);
  }
  return static_cast<std::size_t>(read);
}

bool OsFile::IsKernelFile() const { return false; }

// The check's open shares no writing: no writer opens the file while it is open.
OsFile::Writers OsFile::WatchForWriters() { return Writers::Untold; }

bool OsFile::EndWatch() { return true; }

std::optional<FileIdentity> IdentityOfName(const std::u16string&) { return std::nullopt; }

std::optional<FileIdentity> OsFile::Identity() const { return std::nullopt; }

bool OsFile::IsSameFileAs(const std::u16string& path) const {
  BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
  if (!GetFileInformationByHandle(Native(handle_), &mine)) return false;
  // No access asked: this only looks at which file the name leads to.
  HANDLE other = CreateFileW(Wide(SystemPath(path)), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(other, &theirs);
  CloseHandle(other);
  return known && mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
         mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
}

Done OsFile::AppendAll(std::span<const char> bytes) {
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(Native(handle_), zero, nullptr, FILE_END)) return FromSystem(GetLastError());
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(Native(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return FromSystem(GetLastError());
    }
    bytes = bytes.subspan(written);
  }
  return {};
}

Result<std::uint64_t> OsFile::Position() const {
  LARGE_INTEGER zero{}, at{};
  if (!SetFilePointerEx(Native(handle_), zero, &at, FILE_CURRENT)) return FromSystem(GetLastError());
  return static_cast<std::uint64_t>(at.QuadPart);
}

Done OsFile::Flush() {
  if (!FlushFileBuffers(Native(handle_))) return FromSystem(GetLastError());
  return {};
}

// The file server keeps the length whole for the one open that may write.
Result<std::uint64_t> OsFile::ServerLength() const { return Length(); }

Done OsFile::CutTo(std::uint64_t length) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFilePointerEx(Native(handle_), position, nullptr, FILE_BEGIN) || !SetEndOfFile(Native(handle_))) {
    return FromSystem(GetLastError());
  }
  return {};
}

Done OsFile::Close() {
  HANDLE h = Native(std::exchange(handle_, -1));
  if (h == INVALID_HANDLE_VALUE || !owned_) return {};
  if (!CloseHandle(h)) return FromSystem(GetLastError());
  return {};
}

bool FitsPathLimit(const std::u16string&) { return true; }

void UseOwnFileTable() {}

unsigned UsableCores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  return 1;
}

}  // namespace bytally
