/*
 * Moves an open file from one owner to the next, and opens a report so that its length is fixed
 * while writers are still kept out.
 */
#include "check/os/os_file.h"

#include <optional>
#include <utility>

#include "check/os/os_file_detail.h"

namespace bytally {

OsFile::OsFile(OsFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      owned_(other.owned_),
      lengthAtOpen_(other.lengthAtOpen_),
      statusAtOpen_(other.statusAtOpen_),
      created_(other.created_),
      locked_(other.locked_),
      stream_(other.stream_),
      shared_(other.shared_),
      watched_(std::exchange(other.watched_, false)) {}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    (void)Close();
    // Close has to run before this, since it goes by the old handle_ and owned_; the source is
    // left at -1, so its destructor closes nothing.
    handle_ = std::exchange(other.handle_, -1);
    owned_ = other.owned_;
    lengthAtOpen_ = other.lengthAtOpen_;
    statusAtOpen_ = other.statusAtOpen_;
    created_ = other.created_;
    locked_ = other.locked_;
    stream_ = other.stream_;
    shared_ = other.shared_;
    watched_ = std::exchange(other.watched_, false);
  }
  return *this;
}

Result<OsFile> OsFile::OpenReportToRead(const std::u16string& path, Streams streams) {
  std::optional<Result<OsFile>> opened;
  os_detail::RetryWhileBusy([&] {
    opened.emplace(OpenForCheck(path, streams));
    return opened->Ok() || opened->Failure().Kind != FailureKind::HeldByOther;
  });
  // The retry's own result can be dropped: at least one attempt ran, so opened holds the last
  // outcome, HeldByOther if the wait ran out.
  if (!opened->Ok()) return std::move(*opened);
  OsFile& file = opened->Value();
  if (file.IsStream()) return std::move(*opened);
  // On POSIX, OpenForCheck took its length before the lock, so it is asked again: 100 bytes then,
  // plus a 40-byte record finished just before the lock, gives 140 here.
  BYTALLY_TRY(length, file.Length());
  file.lengthAtOpen_ = length;
  BYTALLY_TRY_DONE(file.LetWritersIn(path));
  return std::move(*opened);
}

}  // namespace bytally
