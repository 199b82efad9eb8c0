#pragma once

#include <cstdint>
#include <string_view>

#include "check/image/image_builder.h"
#include "check/image/image_failure.h"
#include "check/image/image_line_source.h"
#include "check/image/image_record_fields.h"
#include "check/base/result.h"

namespace bytally {

// Reads every line of a format of text records into builder, with
// readLine(line, number, builder) reading one non-blank line. Blank lines
// are skipped; an end record comes last (or, in S-record, a count), with
// only ^Z, NUL and blanks after it; a first
// line longer than any record's is no image's.
template <typename ReadLine>
[[nodiscard]] ImageDone ReadRecordLines(const TextSource& file, ImageBuilder& builder, ReadLine readLine) {
  ImageLineSource lines(file);
  bool any = false;
  bool ended = false;
  bool counted = false;  // the last record was a count that may end the file
  std::uint64_t last = 0;
  while (true) {
    Result<TextLine, ImageFailure> next = lines.Next();
    if (!next.Ok()) {
      bool noImage = !any && next.Failure().Kind == ImageFailureKind::LineTooLong;
      return noImage ? ImageFailure{ImageFailureKind::NotAnImage} : next.Failure();
    }
    const TextLine& line = next.Value();
    if (line.End) break;
    last = line.Number;
    if (line.Text.empty()) continue;
    if (ended && IsEndPadding(line.Text)) continue;
    if (ended) return LineFailure(ImageFailureKind::RecordAfterEnd, line.Number);
    any = true;
    BYTALLY_TRY(read, readLine(line.Text, line.Number, builder));
    ended = read == LineRead::End;
    counted = read == LineRead::Count;
  }
  if (!any) return ImageFailure{ImageFailureKind::NotAnImage};
  if (!ended && !counted) return LineFailure(ImageFailureKind::MissingEnd, last);
  return {};
}

}  // namespace bytally
