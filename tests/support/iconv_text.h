#pragma once

// What iconv(1) makes of UTF-8 text in a character set: the bytes every
// other program of the system writes, to hold bytally-sum's own against.

#include <string>

#include "tests/support/run_process.h"

namespace bytally::testing {

inline std::string IconvText(const std::string& utf8, const std::string& charset) {
  return RunProcess("/usr/bin/iconv", {"-f", "UTF-8", "-t", charset}, utf8).Out;
}

}  // namespace bytally::testing
