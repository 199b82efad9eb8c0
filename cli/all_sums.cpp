#include "cli/all_sums.h"

#include "check/definition/crc_presets.h"
#include "check/image/image_failure.h"
#include "check/os/failure_reason.h"
#include "check/image/image_peek.h"
#include "check/image/image_reader.h"
#include "cli/check_one.h"
#include "cli/messages.h"
#include "cli/output_line.h"

namespace bytally {
namespace {

constexpr std::uint8_t kErasedFlash = 0xFF;

CrcChoice Preset(std::string_view name) {
  const CrcPreset* preset = FindCrcPreset(name).Value();
  return CrcChoice{preset->Parameters, preset->Feed};
}

SumDefinition Wrapped(bool image, std::optional<std::uint8_t> fill = std::nullopt) {
  SumDefinition definition;
  definition.Image = image;
  definition.Options.Selection.Fill = fill;
  definition.Options.Wrap = true;
  return definition;
}

SumDefinition Crc(bool image, std::string_view name, std::optional<std::uint8_t> fill = std::nullopt) {
  SumDefinition definition;
  definition.Image = image;
  definition.Options.Selection.Fill = fill;
  definition.Crc = Preset(name);
  return definition;
}

// Whether the file is read as an image, and whether it has gaps; or why it gives no image.
struct Kind {
  bool Image = false;
  bool HasGaps = false;
};
Result<Kind, ImageFailure> KindOf(const std::u16string& file, bool image) {
  if (!image && !PeekImageFormat(file)) return Kind{};
  Result<Image, ImageFailure> read = ReadImage(file);
  if (!read.Ok()) return read.Failure();
  return Kind{true, read.Value().Segments.size() > 1};
}

// The file's lines, or false having said why a sum failed.
bool PrintSums(const std::u16string& file, const Kind& kind, LineEnd end, ReadBuffer& buffer, bool& outputGone) {
  bool well = true;
  for (const SumDefinition& definition : AllSumsOf(kind.Image, kind.HasGaps)) {
    CheckResult result = CheckOne(file, definition, SumThreads(), buffer, OsFile::Streams::Read);
    // A byte sum past 7FFFFFFF has no number of its own (the window shows 溢出): WRAP's line gives it.
    if (result.What == CheckResult::Kind::Overflow && definition.IsPlain()) continue;
    if (result.What != CheckResult::Kind::Sum) {
      PrintError(file, result.Reason);
      well = false;
      continue;
    }
    if (!PrintLine(TaggedLine(TagOf(definition), result.Shown, file, end))) {
      outputGone = true;
      return false;
    }
  }
  return well;
}

}  // namespace

std::vector<SumDefinition> AllSumsOf(bool image, bool hasGaps) {
  if (!image) {
    return {SumDefinition{}, Wrapped(false), Crc(false, "CRC-32"), Crc(false, "CRC-32/MPEG-2"), Crc(false, "CRC-32C")};
  }
  std::vector<SumDefinition> all{Wrapped(true)};
  if (hasGaps) all.push_back(Wrapped(true, kErasedFlash));
  all.push_back(Crc(true, "CRC-32"));
  all.push_back(Crc(true, "CRC-32/MPEG-2"));
  all.push_back(Crc(true, "STM32", kErasedFlash));
  SumDefinition words = Wrapped(true);
  words.Words = WordShape{2, false};
  all.push_back(words);
  return all;
}

int RunAllSums(const SumRequest& request) {
  const LineEnd end = request.Zero ? LineEnd::Nul : LineEnd::Newline;
  int exitCode = 0;
  ReadBuffer buffer;
  for (const std::u16string& file : request.Files) {
    if (!OutputHolds(file)) {
      PrintError(file, FailureReason(FileFailure{FailureKind::NotEncodable, 0}, FailedFile::Checked, UserLanguage()));
      exitCode = 1;
      continue;
    }
    Result<Kind, ImageFailure> kind = KindOf(file, request.Definition.Image);
    if (!kind.Ok()) {
      PrintError(file, ImageFailureReason(kind.Failure(), UserLanguage()));
      exitCode = 1;
      continue;
    }
    bool outputGone = false;
    if (!PrintSums(file, kind.Value(), end, buffer, outputGone)) exitCode = 1;
    // What is found after the first failed write of the sums would be read by no one.
    if (outputGone || OutputGone()) break;
  }
  if (!OutputKept()) exitCode = 1;
  return exitCode;
}

}  // namespace bytally
