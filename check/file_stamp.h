#pragma once

#include <cstdint>
#include <string>

namespace bytally {

// What tells one state of a file from another without reading it: its
// identity, length and times. Two equal stamps taken before and after a
// read say the file was not rewritten meanwhile (to the file system's clock).
struct FileStamp {
  std::uint64_t Device = 0;
  std::uint64_t Node = 0;
  std::uint64_t Length = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path now; all zeros when the system gives none.
// On Windows the file's open keeps writers out, so the stamp is all zeros there.
FileStamp StampOf(const std::u16string& path);

}  // namespace bytally
