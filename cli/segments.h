#pragma once

#include "cli/sum_request.h"

namespace bytally {

// bytally-sum --segments: for each image, one line a segment (a maximal run
// of consecutive addresses with data), "START-END BYTES SUM" with the
// addresses as eight hex digits and END included, limited to --range, the
// sum as --wrap says; then "START ADDRESS" where the file gives one. With
// several files, each file's lines follow a line "NAME:". Returns the exit code.
int RunSegments(const SumRequest& request);

}  // namespace bytally
