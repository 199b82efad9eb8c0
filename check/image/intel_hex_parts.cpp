#include "check/image/intel_hex_parts.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "check/base/hex_digits.h"
#include "check/image/image_builder.h"
#include "check/image/intel_hex.h"
#include "check/base/thread_start.h"

namespace bytally {
namespace {

// Where a record's type stands: ":LLAAAATT".
constexpr std::size_t kTypeCharAt = 7;
// A line end is found within this many bytes of a part's first byte, or a line is too long anyway.
constexpr std::size_t kStartWindow = ImageLineSource::kMaxLine + 2;

// One part of the text and what reading it alone found. Data records before
// its first 02 or 04 record wait in Pending, at their 16-bit offsets (with
// no wrap): their base is the one the parts before it leave.
struct Part {
  std::uint64_t Begin = 0;
  std::uint64_t End = 0;
  ImageBuilder Pending;
  ImageBuilder Builder;
  IntelHexState State;
  bool HasBase = false;
  bool HasRecord = false;
  bool Ended = false;
  bool Failed = false;
  bool PaddingFirst = false;  // ^Z, NUL or blanks before its first record: only good after the end
};

bool IsBaseRecord(std::string_view line) {
  return line.size() > kTypeCharAt + 1 && line[kTypeCharAt] == '0' &&
         (line[kTypeCharAt + 1] == '2' || line[kTypeCharAt + 1] == '4');
}

// The first line start at or after at: just after the first line end from at - 1.
Result<std::uint64_t> LineStartFrom(const TextSource& source, std::uint64_t at, std::uint64_t length) {
  if (at == 0) return std::uint64_t{0};
  std::vector<unsigned char> window(kStartWindow + 1);
  std::size_t got = 0;
  while (got < window.size()) {
    BYTALLY_TRY(read, source(std::span(window).subspan(got), at - 1 + got));
    if (read == 0) break;
    got += read;
  }
  const char* text = reinterpret_cast<const char*>(window.data());
  std::size_t end = FindLineEnd(text, got);
  if (end == got) return length;  // no line starts here: the line before is too long
  bool crLf = text[end] == '\r' && end + 1 < got && text[end + 1] == '\n';
  return std::min(length, at - 1 + end + (crLf ? 2 : 1));
}

void ReadLine(std::string_view line, std::uint64_t number, Part& part) {
  if ((part.Ended || !part.HasRecord) && IsEndPadding(line)) {
    part.PaddingFirst = part.PaddingFirst || !part.HasRecord;
    return;
  }
  part.HasRecord = true;
  if (part.Ended) {
    part.Failed = true;
    return;
  }
  LineResult read = ReadIntelHexLine(line, number, part.State, part.HasBase ? part.Builder : part.Pending);
  if (!read.Ok()) {
    part.Failed = true;
    return;
  }
  if (!part.HasBase && IsBaseRecord(line)) part.HasBase = true;
  part.Ended = read.Value() == LineRead::End;
}

void ReadPart(const TextSource& source, Part& part) {
  // Pending offsets run on past 64 KiB, to be wrapped or not once the base is known.
  part.State = IntelHexState{0, true};
  const std::uint64_t begin = part.Begin, size = part.End - part.Begin;
  ImageLineSource lines(
      [&source, begin, size](std::span<unsigned char> buffer, std::uint64_t offset) -> Result<std::size_t> {
        if (offset >= size) return std::size_t{0};
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
        return source(buffer.first(want), begin + offset);
      },
      begin == 0);
  while (!part.Failed) {
    Result<TextLine, ImageFailure> next = lines.Next();
    if (!next.Ok()) part.Failed = true;
    if (!next.Ok() || next.Value().End) return;
    if (!next.Value().Text.empty()) ReadLine(next.Value().Text, next.Value().Number, part);
  }
}

// Adds a part's waiting data under the base the parts before it left.
bool AddPending(const Image& pending, const IntelHexState& state, ImageBuilder& all) {
  bool kept = true;
  for (const ImageSegment& segment : pending.Segments) {
    std::uint64_t offset = segment.Start;
    pending.EachSpan(segment, segment.Start, segment.End, [&](std::span<const unsigned char> bytes) {
      kept = kept && AddIntelHexData(state, offset, bytes, 0, all);
      offset += bytes.size();
    });
  }
  return kept;
}

// Joins the parts in order; false when together they are no good image.
bool Join(std::vector<Part>& parts, ImageBuilder& all) {
  IntelHexState state;
  bool ended = false;
  for (Part& part : parts) {
    if (part.Failed || (ended && part.HasRecord) || (!ended && part.PaddingFirst)) return false;
    for (const ImageBuilder* given : {&part.Pending, &part.Builder}) {
      if (given->StartGiven() && !all.SetStart(*given->StartGiven(), 0).Ok()) return false;
    }
    Result<Image, ImageFailure> pending = part.Pending.Finish();
    if (!pending.Ok() || !AddPending(pending.Value(), state, all)) return false;
    if (part.HasBase) state = part.State;
    ended = ended || part.Ended;
    all.Adopt(std::move(part.Builder));
  }
  return ended;
}

}  // namespace

std::optional<Result<Image, ImageFailure>> ReadIntelHexInParts(const TextSource& source, std::uint64_t length,
                                                               unsigned parts) {
  std::vector<Part> split(std::max(1u, parts));
  for (std::size_t i = 0; i < split.size(); ++i) {
    Result<std::uint64_t> begin = LineStartFrom(source, length / split.size() * i, length);
    if (!begin.Ok()) return std::nullopt;
    // Never before the part ahead of it, which may have found no line start (a line too long).
    split[i].Begin = i > 0 ? std::max(begin.Value(), split[i - 1].Begin) : begin.Value();
    if (i > 0) split[i - 1].End = split[i].Begin;
  }
  split.back().End = length;
  {
    std::vector<std::jthread> helpers;
    std::vector<Part*> left;
    for (std::size_t i = 1; i < split.size(); ++i) {
      if (!TryStartThread(helpers, [&source, &part = split[i]] { ReadPart(source, part); })) left.push_back(&split[i]);
    }
    ReadPart(source, split[0]);
    for (Part* part : left) ReadPart(source, *part);
  }
  ImageBuilder all;
  if (!Join(split, all)) return std::nullopt;
  Result<Image, ImageFailure> image = all.Finish();
  if (!image.Ok()) return std::nullopt;
  return image;
}

}  // namespace bytally
