#include "check/os_file.h"

#include <utility>

namespace bytally {

OsFile::OsFile(OsFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      owned_(other.owned_),
      lengthAtOpen_(other.lengthAtOpen_),
      created_(other.created_) {}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    (void)Close();
    handle_ = std::exchange(other.handle_, -1);
    owned_ = other.owned_;
    lengthAtOpen_ = other.lengthAtOpen_;
    created_ = other.created_;
  }
  return *this;
}

}  // namespace bytally
