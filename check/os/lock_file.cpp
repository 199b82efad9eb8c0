#include "check/os/lock_file.h"

#include <utility>

// What the POSIX and the Windows lock files share: a held lock is its name
// and the text this writer put there, and goes with its holder.
namespace bytally {

LockFile::~LockFile() { (void)Remove(); }

LockFile::LockFile(LockFile&& other) noexcept
    : path_(std::move(other.path_)), text_(std::move(other.text_)), held_(std::exchange(other.held_, false)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    (void)Remove();
    path_ = std::move(other.path_);
    text_ = std::move(other.text_);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

LockFile LockFile::Held(const std::u16string& path, std::string_view text) {
  LockFile file;
  file.path_ = path;
  file.text_ = std::string(text);
  file.held_ = true;
  return file;
}

}  // namespace bytally
