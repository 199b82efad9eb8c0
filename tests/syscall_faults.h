#pragma once

namespace bytally::testing {

// Makes the next close() in this process close the descriptor and then
// report EIO, as a network file system may after a successful write.
void FailNextClose();
// Makes the next ftruncate() in this process fail with EIO, changing nothing.
void FailNextTruncate();

}  // namespace bytally::testing
