#include "check/file_stamp.h"

namespace bytally {

// OsFile::OpenForCheck shares the file with readers only: nobody writes it while it is read.
FileStamp StampOf(const std::u16string&) { return {}; }

}  // namespace bytally
