#include "check/os/lock_file.h"

#include <windows.h>

#include <utility>

namespace bytally {

// Windows makes no lock file yet: Create refuses as where none can be made.
LockFile::~LockFile() = default;
LockFile::LockFile(LockFile&& other) noexcept = default;
LockFile& LockFile::operator=(LockFile&& other) noexcept = default;

Result<LockFile, LockFile::NotMade> LockFile::Create(const std::u16string&, std::string_view) {
  return NotMade{Refusal::CannotBeHere, 0};
}

Result<LockFile, LockFile::NotMade> LockFile::TakeOver(const std::u16string&, std::string_view, std::string_view) {
  return NotMade{Refusal::CannotBeHere, 0};
}

Done LockFile::Rewrite(std::string_view) { return {}; }

Done LockFile::Remove() { return {}; }

Result<std::string> ReadLockFile(const std::u16string&, std::size_t) { return FileFailure{FailureKind::Missing, 0}; }

void RemoveLockFile(const std::u16string&) {}

const ProcessStamp& ThisProcessStamp() {
  static const ProcessStamp stamp{"windows", "?", "", "", "", static_cast<std::uint64_t>(::GetCurrentProcessId()), 0};
  return stamp;
}

bool ProcessRuns(std::uint64_t, std::uint64_t) { return true; }

bool IsThereAndNoRegularFile(const std::u16string&) { return false; }

std::u16string ResolvedPath(const std::u16string& path) { return path; }

}  // namespace bytally
