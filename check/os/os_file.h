#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "check/base/file_failure.h"
#include "check/base/result.h"

namespace bytally {

// What a look at an open file tells of its last write: a write moves a stamp
// to the system's clock, unless that clock is still in the tick of the stamp.
struct FileStatus {
  std::uint64_t Length = 0;
  std::int64_t ModifiedNs = 0;  // nanoseconds since 1970
  std::int64_t ChangedNs = 0;   // the change time; on Windows also of the file's information
  friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// Which file a name or a handle leads to, whatever the name: the device and
// the file's number on it.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Node = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file path names now; none when it names none, or
// where the system is not asked this way (Windows: a name is compared with
// IsSameFileAs).
std::optional<FileIdentity> IdentityOfName(const std::u16string& path);

// The operating system's file calls that the check needs, behind one small
// handle type. Native handles stay inside os_file_posix.cpp and os_file_windows.cpp.
class OsFile {
 public:
  OsFile() = default;
  ~OsFile();
  OsFile(OsFile&& other) noexcept;
  OsFile& operator=(OsFile&& other) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;

  // Opens an existing regular file read-only, never creating it, without
  // blocking on FIFOs or devices. Others may read it meanwhile. On Windows
  // writers are kept out; on POSIX the shared lock keeps out only the saves
  // of this program, which lock (other programs' writers are not stopped).
  // With Streams::Read, a FIFO, pipe or character device is opened too, to
  // be read to its end like standard input (LengthAtOpen() 0, IsStream()):
  // a FIFO waits for its writer then, as every reader of one does, on the
  // very descriptor that looked at it, so no writer is let in and lost.
  // The window never reads one; bytally-sum does for the names it is given.
  enum class Streams { Refused, Read };
  [[nodiscard]] static Result<OsFile> OpenForCheck(const std::u16string& path, Streams streams = Streams::Refused);
  // Opens a report to read it back, the same way, waiting up to about two
  // seconds for a writer that is appending a record now. Records go in whole
  // under the lock, so the length seen under it ends on a whole record: that
  // is LengthAtOpen(), all the reader may read, and the lock (or, on
  // Windows, the refusal of writers) is let go at once, so that saves to the
  // report go on while it is read.
  // A stream, with Streams::Read, is read as it comes.
  [[nodiscard]] static Result<OsFile> OpenReportToRead(const std::u16string& path, Streams streams = Streams::Refused);
  // Lets writers in again after OpenForCheck kept them out; path names this file.
  [[nodiscard]] Done LetWritersIn(const std::u16string& path);
  // Wraps standard input; it is read as it comes, with no length.
  static OsFile StandardInput();
  // Whether the name is such a stream now; found without opening it, so a
  // FIFO's writer is not let in by the look.
  static bool IsStreamAt(const std::u16string& path);
  // Whether this open is of a stream.
  bool IsStream() const { return stream_; }
  // Opens a report file for appending (and reading what is there), creating
  // it when missing unless told not to; other writers are kept out for as
  // long as it stays open (waiting about two seconds for one that is writing now).
  enum class WhenMissing { Create, Fail };
  [[nodiscard]] static Result<OsFile> OpenForAppend(const std::u16string& path,
                                                    WhenMissing missing = WhenMissing::Create);

  // The length in bytes, as the system reports it now.
  [[nodiscard]] Result<std::uint64_t> Length() const;
  // The length as the file's server has it now, not as a network or FUSE
  // client may have cached it before another client's writes.
  [[nodiscard]] Result<std::uint64_t> ServerLength() const;
  // The length taken just after OpenForCheck opened the file: one query less per file.
  std::uint64_t LengthAtOpen() const { return lengthAtOpen_; }
  // The status OpenForCheck saw just after opening a regular file.
  const FileStatus& StatusAtOpen() const { return statusAtOpen_; }
  // The status as the system reports it now; on a file system that other
  // machines or processes share through a client that caches what it was
  // told (FUSE, NFS, SMB, 9p, Ceph and the like), as the server has it now.
  [[nodiscard]] Result<FileStatus> Status() const;
  // Whether OpenForCheck found the file on such a shared file system, where
  // a read through this open may come from the client's cache of an older
  // state: only a new open of the name asks the server what the file holds.
  bool IsOnSharedFileSystem() const { return shared_; }
  // What the system tells of other opens that may write the file (Linux: a
  // read lease, which only a local file system's owner, or a process with
  // CAP_LEASE, is given). Away: none holds it open for writing now, and one
  // that opens it from now on ends the watch; it is let in at once, not
  // kept waiting while the watch lasts. Open: another open may be writing it
  // now. Untold: the system can't tell (not the owner, a shared file system,
  // Windows, whose check opens keep writers out anyway).
  enum class Writers { Away, Open, Untold };
  [[nodiscard]] Writers WatchForWriters();
  // Ends the watch WatchForWriters began: false when a writer opened the
  // file meanwhile (true when there was no watch).
  [[nodiscard]] bool EndWatch();
  // Reads up to buffer.size() bytes, giving how many; 0 at the end of the file.
  [[nodiscard]] Result<std::size_t> ReadSome(std::span<unsigned char> buffer);
  // Reads up to buffer.size() bytes at offset, leaving the file position
  // alone, so that several threads can read one file; 0 at the end.
  [[nodiscard]] Result<std::size_t> ReadAt(std::span<unsigned char> buffer, std::uint64_t offset) const;
  // Removes the report at path when this open created it and, under this
  // open's lock, it is empty, so that a first save that failed leaves no file
  // behind. A file another writer put a record into (it may open a new name
  // before its creator locks it) always stays.
  [[nodiscard]] Done RemoveCreated(const std::u16string& path);
  // Whether the file lives on a file system of the kernel's own (sysfs,
  // procfs and the like), whose files may hold fewer bytes than their length.
  bool IsKernelFile() const;
  // Whether path names this very file (the same file by identity, whatever the name).
  bool IsSameFileAs(const std::u16string& path) const;
  // This file's identity; none where IdentityOfName gives none.
  std::optional<FileIdentity> Identity() const;
  // Writes all of bytes at the end of the file.
  [[nodiscard]] Done AppendAll(std::span<const char> bytes);
  // Where the file's position is now: after an append, the end of what it wrote.
  [[nodiscard]] Result<std::uint64_t> Position() const;
  // Forces what was written onto the disk.
  [[nodiscard]] Done Flush();
  // Cuts the file back to length bytes.
  [[nodiscard]] Done CutTo(std::uint64_t length);
  bool IsOpen() const { return handle_ != -1; }
  // Closes the file and reports a failure the system gives on closing.
  [[nodiscard]] Done Close();

 private:
  friend class FileView;  // maps the open file
  std::intptr_t handle_ = -1;
  bool owned_ = true;
  std::uint64_t lengthAtOpen_ = 0;
  FileStatus statusAtOpen_;
  bool created_ = false;
  bool locked_ = false;  // this open holds the report's exclusive lock
  bool stream_ = false;
  bool shared_ = false;   // on a file system other clients share (see Status)
  bool watched_ = false;  // a read lease is held (see WatchForWriters)
};

// Now, in nanoseconds since 1970, by the clock the system stamps files with.
std::int64_t FileStampClock();

// The processors this process may run on (fewer than the machine has under
// taskset, a container's limit or a job object); at least 1.
unsigned UsableCores();

// Gives the calling thread a table of open files of its own, holding only the
// process's standard input, output and error: a thread that opens and closes
// many files then never waits on the lock of the one table the other threads
// share (12 threads checking small files spent a quarter of their time
// there). The files it opens after this are its own and its helpers'; files
// the other threads open later are not in it. Where the system can't (not
// Linux, an old kernel, a filter that refuses the call), the thread goes on
// with the shared table.
void UseOwnFileTable();

// Whether the system can open a file by this full path (POSIX: shorter than
// PATH_MAX). Windows paths are not limited here.
bool FitsPathLimit(const std::u16string& path);

}  // namespace bytally
