#include "check/os/lock_file.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "check/base/hex_digits.h"
#include "check/os/os_file_detail.h"

namespace bytally {

using os_detail::SystemPath;

namespace {

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

bool IsNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }
bool IsExists(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// Whether no lock file can be made at a name for this error. A full disk is
// no such place: a writer that can't make its lock must not write unguarded.
bool CannotBeHere(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return true;
    default: return false;
  }
}

// Whether the volume makes no hard links: FAT, exFAT and many SMB servers say
// so in one of these words (an SMB server may say access is denied).
bool LinksNoFiles(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED ||
         error == ERROR_INVALID_PARAMETER || error == ERROR_TOO_MANY_LINKS || error == ERROR_ACCESS_DENIED;
}

// Whether a file has the name, or a file being removed holds it still (the
// system then says access is denied): either way the name is not free.
bool NameTaken(const std::u16string& name) {
  return GetFileAttributesW(Wide(SystemPath(name))) != INVALID_FILE_ATTRIBUTES || !IsNotFound(GetLastError());
}

// A name of its own beside the lock file at name, hidden: a kill between
// its making and its linking leaves no file a user sees among the reports.
std::u16string AsideName(const std::u16string& name) {
  static thread_local std::mt19937_64 random{[] {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
  }()};
  std::size_t slash = name.find_last_of(u"\\/");
  std::size_t base = slash == std::u16string::npos ? 0 : slash + 1;
  std::string unique = WideHexAscii(random(), 16);
  return name.substr(0, base) + u"." + name.substr(base) + u"." + std::u16string(unique.begin(), unique.end());
}

// Writes all of text to a new hidden file at name; 0 or the system's error.
DWORD WriteNewFile(const std::u16string& name, std::string_view text) {
  HANDLE file = CreateFileW(Wide(SystemPath(name)), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = 0, written = 0;
  if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    error = GetLastError();
  } else if (written != text.size()) {
    error = ERROR_DISK_FULL;
  }
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error != 0) DeleteFileW(Wide(SystemPath(name)));
  return error;
}

// Puts the file at aside in the name target unless target exists: 0, or the
// system's error. A hard link is refused when the name exists; where the
// volume makes none, a rename that replaces nothing does the same.
DWORD PutInPlace(const std::u16string& aside, const std::u16string& target) {
  if (CreateHardLinkW(Wide(SystemPath(target)), Wide(SystemPath(aside)), nullptr)) return 0;
  DWORD error = GetLastError();
  if (IsExists(error)) return ERROR_ALREADY_EXISTS;
  if (!LinksNoFiles(error)) return error;
  if (error == ERROR_ACCESS_DENIED && NameTaken(target)) return ERROR_ALREADY_EXISTS;
  if (MoveFileExW(Wide(SystemPath(aside)), Wide(SystemPath(target)), 0)) return 0;
  error = GetLastError();
  return IsExists(error) ? ERROR_ALREADY_EXISTS : error;
}

// Puts the file at aside in the place of the one at target in one step: 0,
// or the system's error. Windows replaces no file another program has open
// that moment (a reader of the lock file, a virus scanner): that is waited out.
DWORD ReplaceWith(const std::u16string& aside, const std::u16string& target) {
  DWORD error = 0;
  os_detail::RetryWhileBusy([&] {
    bool moved = MoveFileExW(Wide(SystemPath(aside)), Wide(SystemPath(target)), MOVEFILE_REPLACE_EXISTING);
    error = moved ? 0 : GetLastError();
    return error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION;
  });
  return error;
}

// Writes text beside path and puts it in path's place, replacing what is there: 0 or the system's error.
DWORD ReplaceWhole(const std::u16string& path, std::string_view text) {
  std::u16string aside = AsideName(path);
  if (DWORD error = WriteNewFile(aside, text); error != 0) return error;
  DWORD error = ReplaceWith(aside, path);
  if (error != 0) DeleteFileW(Wide(SystemPath(aside)));
  return error;
}

LockFile::NotMade Refused(DWORD error) {
  int code = static_cast<int>(error);
  if (IsExists(error)) return {LockFile::Refusal::Exists, code};
  return {CannotBeHere(error) ? LockFile::Refusal::CannotBeHere : LockFile::Refusal::Failed, code};
}

// Opens the lock file at path itself, never what a link there leads to, for
// reading and with access, shared so that no one waits for this open.
HANDLE OpenLockFile(const std::u16string& path, DWORD access) {
  return CreateFileW(Wide(SystemPath(path)), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// At most maxBytes of the open file; a link or a folder is no lock file.
Result<std::string> ReadOpen(HANDLE file, std::size_t maxBytes) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    return FileFailure{FailureKind::System, static_cast<int>(GetLastError())};
  }
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    return FileFailure{FailureKind::System, ERROR_CANT_ACCESS_FILE};
  }
  std::string text(maxBytes, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    DWORD read = 0;
    if (!ReadFile(file, text.data() + got, static_cast<DWORD>(text.size() - got), &read, nullptr)) {
      return FileFailure{FailureKind::System, static_cast<int>(GetLastError())};
    }
    if (read == 0) break;
    got += read;
  }
  text.resize(got);
  return text;
}

}  // namespace

Result<LockFile, LockFile::NotMade> LockFile::Create(const std::u16string& path, std::string_view text) {
  std::u16string aside = AsideName(path);
  if (DWORD error = WriteNewFile(aside, text); error != 0) return Refused(error);
  DWORD error = PutInPlace(aside, path);
  // Renamed, the file is gone from aside already; linked, its second name goes.
  DeleteFileW(Wide(SystemPath(aside)));
  if (error != 0) return Refused(error);
  return Held(path, text);
}

Result<LockFile, LockFile::NotMade> LockFile::TakeOver(const std::u16string& path, std::string_view said,
                                                       std::string_view text) {
  std::u16string aside = AsideName(path);
  if (DWORD error = WriteNewFile(aside, text); error != 0) return Refused(error);
  // Anything else there now, or nothing, is no lock judged gone: the caller looks again.
  Result<std::string> now = ReadLockFile(path, said.size() + 1);
  DWORD error = !now.Ok() || now.Value() != said ? ERROR_ALREADY_EXISTS : ReplaceWith(aside, path);
  // Kept open by another all the while (or made read-only): it stays, and the caller looks again.
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) error = ERROR_ALREADY_EXISTS;
  if (error != 0) {
    DeleteFileW(Wide(SystemPath(aside)));
    return Refused(error);
  }
  return Held(path, text);
}

Done LockFile::Rewrite(std::string_view text) {
  if (!held_) return FileFailure{FailureKind::LockNotMade, 0};
  if (DWORD error = ReplaceWhole(path_, text); error != 0) {
    return FileFailure{FailureKind::LockNotMade, static_cast<int>(error)};
  }
  text_ = std::string(text);
  return {};
}

Done LockFile::Remove() {
  if (!std::exchange(held_, false)) return {};
  // Read and removed through one open: a lock file put in this one's place
  // meanwhile is another file, and stays.
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  os_detail::RetryWhileBusy([&] {
    file = OpenLockFile(path_, GENERIC_READ | DELETE);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return error != ERROR_SHARING_VIOLATION;
  });
  if (file == INVALID_HANDLE_VALUE) {
    return IsNotFound(error) ? Done{} : Done{FileFailure{FailureKind::System, static_cast<int>(error)}};
  }
  Result<std::string> now = ReadOpen(file, text_.size() + 1);
  Done removed;
  FILE_DISPOSITION_INFO remove{};
  remove.DeleteFile = TRUE;
  if (!now.Ok()) {
    removed = FileFailure{FailureKind::System, now.Failure().SystemError};
  } else if (now.Value() == text_ && !SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove)) {
    removed = FileFailure{FailureKind::System, static_cast<int>(GetLastError())};
  }
  CloseHandle(file);
  return removed;
}

Result<std::string> ReadLockFile(const std::u16string& path, std::size_t maxBytes) {
  HANDLE file = OpenLockFile(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return FileFailure{IsNotFound(error) ? FailureKind::Missing : FailureKind::System, static_cast<int>(error)};
  }
  Result<std::string> text = ReadOpen(file, maxBytes);
  CloseHandle(file);
  return text;
}

void RemoveLockFile(const std::u16string& path) { DeleteFileW(Wide(SystemPath(path))); }

namespace {

// A piece of the system's words as a lock file may hold it: no blanks, no
// line ends, nothing but printable ASCII.
std::string Printable(const std::u16string& text) {
  std::string ascii;
  for (char16_t c : text) ascii += c <= u' ' || c > u'~' || c == u'=' ? '?' : static_cast<char>(c);
  return ascii;
}

// The computer's name as the network knows it, else its NetBIOS name; "?" when neither.
std::string HostName() {
  DWORD size = 0;
  GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
  std::u16string name(size, u'\0');
  if (size == 0 || !GetComputerNameExW(ComputerNameDnsHostname, reinterpret_cast<wchar_t*>(name.data()), &size)) {
    name.assign(MAX_COMPUTERNAME_LENGTH + 1, u'\0');
    size = static_cast<DWORD>(name.size());
    if (!GetComputerNameW(reinterpret_cast<wchar_t*>(name.data()), &size)) size = 0;
  }
  name.resize(size);
  return name.empty() ? "?" : Printable(name);
}

// The installation's own id, which Windows makes when it is installed; "" when it can't be read.
std::string MachineGuid() {
  HKEY key = nullptr;
  // The 64-bit view, which a 32-bit program on 64-bit Windows sees only when it asks.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                    &key) != ERROR_SUCCESS) {
    return {};
  }
  std::u16string guid(64, u'\0');
  DWORD type = 0, bytes = static_cast<DWORD>(guid.size() * sizeof(char16_t));
  LONG read = RegQueryValueExW(key, L"MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(guid.data()), &bytes);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return {};
  guid.resize(bytes / sizeof(char16_t));
  while (!guid.empty() && guid.back() == u'\0') guid.pop_back();
  return Printable(guid);
}

std::optional<std::uint64_t> CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

ProcessStamp MakeStamp() {
  ProcessStamp stamp;
  stamp.System = "windows";
  stamp.Host = HostName();
  stamp.Machine = MachineGuid();
  stamp.Pid = GetCurrentProcessId();
  stamp.Start = CreationTime(GetCurrentProcess()).value_or(0);
  return stamp;
}

}  // namespace

const ProcessStamp& ThisProcessStamp() {
  static const ProcessStamp stamp = MakeStamp();
  return stamp;
}

bool ProcessRuns(std::uint64_t pid, std::uint64_t start) {
  // A number no process can have: damaged, or written on another system.
  if (pid == 0 || pid > 0xFFFFFFFFu) return false;
  DWORD id = static_cast<DWORD>(pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
    process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id);
  }
  if (process == nullptr) {
    // No such process; one the user may not look at runs, and can't be judged further.
    return GetLastError() != ERROR_INVALID_PARAMETER;
  }
  DWORD code = 0;
  bool active = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  std::optional<std::uint64_t> created = CreationTime(process);
  CloseHandle(process);
  return active && (!created || *created == start);
}

bool IsThereAndNoRegularFile(const std::u16string& path) {
  // A pipe is not opened to look at it: the open would be a client's.
  std::u16string full = os_detail::FullPath(path);
  for (char16_t& c : full) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  if (full.starts_with(u"\\\\.\\pipe\\")) return true;
  // Opened for no access, which a device ("NUL", "\\.\COM1") and a folder allow.
  HANDLE file = CreateFileW(Wide(SystemPath(path)), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool folder = GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  bool other = folder || GetFileType(file) != FILE_TYPE_DISK;
  CloseHandle(file);
  return other;
}

namespace {

// The name the file at the full path has, every link followed: the system's
// final name of it, without the \\?\ form. None when no file is there.
std::optional<std::u16string> FinalName(const std::u16string& full) {
  HANDLE file = CreateFileW(Wide(SystemPath(full)), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  constexpr DWORD kHow = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, kHow);
  std::u16string name(length, u'\0');
  if (length != 0) length = GetFinalPathNameByHandleW(file, reinterpret_cast<wchar_t*>(name.data()), length, kHow);
  CloseHandle(file);
  if (length == 0 || length >= name.size()) return std::nullopt;
  name.resize(length);
  if (name.starts_with(u"\\\\?\\UNC\\")) return u"\\\\" + name.substr(8);
  if (name.starts_with(u"\\\\?\\")) return name.substr(4);
  return name;
}

}  // namespace

std::u16string ResolvedPath(const std::u16string& path) {
  std::u16string full = os_detail::FullPath(path);
  if (full.empty()) return path;
  if (std::optional<std::u16string> final = FinalName(full)) return *final;
  // A name not made yet: its folder's final name and its own last part.
  std::size_t slash = full.find_last_of(u"\\/");
  if (slash == std::u16string::npos) return path;
  std::u16string last = full.substr(slash + 1);
  // "C:\x" has the folder "C:\", the root.
  std::u16string folder = full.substr(0, slash == 0 || full[slash - 1] == u':' ? slash + 1 : slash);
  std::optional<std::u16string> real = FinalName(folder);
  if (!real || last.empty() || last == u"." || last == u"..") return path;
  return *real + (real->ends_with(u'\\') ? u"" : u"\\") + last;
}

}  // namespace bytally
