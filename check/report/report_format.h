#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "check/os/local_clock.h"

namespace bytally {

// The layout of a report's four-line record, for its one writer and its one reader:
// date and time, path, "CHECK SUM= " with the shown text, a rule of hyphens.
inline constexpr std::string_view kReportLineEnd = "\r\n";
inline constexpr std::string_view kSumKey = "CHECK SUM= ";
inline constexpr std::size_t kRecordLines = 4;
inline constexpr std::size_t kRuleWidth = 50;
inline constexpr std::string_view kRule = "--------------------------------------------------";
static_assert(kRule.size() == kRuleWidth);

// The path and the shown text, already in the report's encoding.
struct EncodedLines {
  std::string Path;
  std::string Shown;
};

// "MM-DD-YYYY    HH:MM:SS": four blanks put the time at the fifteenth column.
std::string DateTimeLine(const LocalTime& t);

// Whether a line is a record's first: "MM-DD-YYYY", blanks or nothing, "HH:MM:SS".
bool IsDateLine(std::string_view line);

// The four lines of a record, each ending in CR LF.
std::string RecordLines(const LocalTime& savedAt, const EncodedLines& lines);

}  // namespace bytally
