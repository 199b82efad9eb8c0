#include "check/image/image_reader.h"

#include <algorithm>
#include <optional>

#include "check/image/image_builder.h"
#include "check/image/image_formats.h"
#include "check/os/os_file.h"
#include "check/sum/byte_sum.h"
#include "check/sum/steady_read.h"

namespace bytally {
namespace {

// Below this an image is read on one thread; each part gets at least
// kBytesPerPart, and at most kMaxParts take part: each holds two blocks of
// text, and past that the reading in order of the data dominates.
constexpr std::uint64_t kPartsFrom = std::uint64_t{8} << 20;
constexpr std::uint64_t kBytesPerPart = std::uint64_t{4} << 20;
constexpr unsigned kMaxParts = 8;

// The bytes the file had when opened: bytes appended later are left out, and
// a file that ends before its length is a changed file.
TextSource SourceOf(const OsFile& file) {
  const std::uint64_t length = file.LengthAtOpen();
  return [&file, length](std::span<unsigned char> buffer, std::uint64_t offset) -> Result<std::size_t> {
    if (length == 0) return file.ReadAt(buffer, offset);
    if (offset >= length) return std::size_t{0};
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - offset));
    Result<std::size_t> read = file.ReadAt(buffer.first(want), offset);
    if (read.Ok() && read.Value() == 0) return FileFailure{FailureKind::ChangedWhileReading, 0};
    return read;
  };
}

// A big text is read in parts on several threads, where its format can;
// anything the parts can't make a good image of is read again in order,
// which names the fault.
Result<Image, ImageFailure> ReadText(const TextSource& source, std::uint64_t length) {
  if (length >= kPartsFrom) {
    Result<ImageFormat, ImageFailure> format = FindImageFormat(source);
    if (format.Ok() && RowOf(format.Value()).ReadInParts != nullptr) {
      auto parts = static_cast<unsigned>(std::min<std::uint64_t>({SumThreads(), kMaxParts, length / kBytesPerPart}));
      std::optional<Result<Image, ImageFailure>> image = RowOf(format.Value()).ReadInParts(source, length, parts);
      if (image) {
        if (image->Ok()) image->Value().Format = format.Value();
        return std::move(*image);
      }
    }
  }
  return ReadImageFrom(source);
}

// What two readings of one state of the file share: the same segments and
// start, or the same bad record.
std::uint64_t PrintOf(const Image& image) {
  std::uint64_t print = std::uint64_t{image.Format.Row} + 1;
  auto mix = [&print](std::uint64_t value) { print = (print ^ value) * 0x100000001B3ULL; };
  for (const ImageSegment& segment : image.Segments) {
    mix(segment.Start);
    mix(segment.End);
    mix(segment.Total);
  }
  if (image.Start) mix(std::uint64_t{image.Start->Address} << 1 | static_cast<std::uint64_t>(image.Start->What));
  return print;
}

ReadOutcome OutcomeOf(const Result<Image, ImageFailure>& read) {
  if (read.Ok()) return ReadOutcome{ReadOutcome::Kind::Finding, PrintOf(read.Value())};
  const ImageFailure& failure = read.Failure();
  if (failure.Kind != ImageFailureKind::File) {
    return ReadOutcome{ReadOutcome::Kind::Finding,
                       static_cast<std::uint64_t>(failure.Kind) << 48 ^ failure.Line << 24 ^ failure.OtherLine};
  }
  bool changed = failure.File.Kind == FailureKind::ChangedWhileReading;
  return ReadOutcome{changed ? ReadOutcome::Kind::Changed : ReadOutcome::Kind::Failed};
}

}  // namespace

Result<Image, ImageFailure> ReadImageFrom(const TextSource& source) {
  BYTALLY_TRY(format, FindImageFormat(source));
  const ImageFormatRow& row = RowOf(format);
  ImageBuilder builder;
  BYTALLY_TRY_DONE(row.Read(source, builder));
  Result<Image, ImageFailure> image = builder.Finish();
  if (image.Ok()) image.Value().Format = format;
  if (image.Ok() || image.Failure().Kind != ImageFailureKind::ConflictingData) return image;
  // Found only once all is read: a second reading names the two lines.
  ImageBuilder watch = ImageBuilder::Watching(image.Failure().Address);
  BYTALLY_TRY_DONE(row.Read(source, watch));
  return watch.WatchedConflict();
}

Result<Image, ImageFailure> ReadImage(const std::u16string& path) {
  Result<OsFile> opened = OsFile::OpenForCheck(path);
  if (!opened.Ok()) return ImageFailureOf(opened.Failure());
  OsFile& file = opened.Value();
  // Read as a file's sum is: the image of a state the file had, or ChangedWhileReading.
  std::optional<Result<Image, ImageFailure>> last;
  Done steady = ReadWhileSteady(file, path, [&] {
    // A reading again needs no image of the one before, only its print: one image is held at a time.
    last.reset();
    last = ReadText(SourceOf(file), file.LengthAtOpen());
    return OutcomeOf(*last);
  });
  if (!steady.Ok()) return ImageFailureOf(steady.Failure());
  return std::move(*last);
}

}  // namespace bytally
