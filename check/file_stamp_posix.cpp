#include "check/file_stamp.h"

#include <sys/stat.h>

#include "check/text_encoding.h"

namespace bytally {
namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

}  // namespace

FileStamp StampOf(const std::u16string& path) {
  struct stat status {};
  if (::stat(ToPosixName(path).c_str(), &status) != 0) return {};
  return FileStamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                   static_cast<std::uint64_t>(status.st_size), Nanoseconds(status.st_mtim),
                   Nanoseconds(status.st_ctim)};
}

}  // namespace bytally
