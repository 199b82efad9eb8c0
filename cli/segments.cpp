#include "cli/segments.h"

#include <algorithm>
#include <string>

#include "check/sum/sum_text.h"
#include "check/sum/byte_sum.h"
#include "check/base/hex_digits.h"
#include "check/base/check_texts.h"
#include "check/image/image_reader.h"
#include "check/image/image_sum.h"
#include "cli/check_one.h"
#include "cli/messages.h"
#include "cli/output_line.h"

namespace bytally {
namespace {

constexpr std::size_t kAddressDigits = 8;
// CS:IP is kept as CS << 16 | IP: its first four digits are CS.
constexpr std::size_t kCsDigits = 4;

std::string Hex8(std::uint32_t value) { return HexAscii(value, kAddressDigits); }

std::string EndOf(LineEnd end) { return end == LineEnd::Nul ? std::string(1, '\0') : std::string("\n"); }

// The segments of the image, cut to the range.
std::string SegmentLines(const Image& image, const SumDefinition& definition, LineEnd end) {
  std::string lines;
  const std::vector<AddressRange>& ranges = definition.Options.Selection.Ranges;
  const std::optional<AddressRange> range = ranges.empty() ? std::nullopt : std::optional(ranges.front());
  for (const ImageSegment& segment : image.Segments) {
    std::uint32_t first = range ? std::max(segment.Start, range->First) : segment.Start;
    std::uint32_t last = range ? std::min(segment.End, range->Last) : segment.End;
    if (first > last) continue;
    // Only a segment the range cuts is totalled again.
    bool whole = first == segment.Start && last == segment.End;
    std::uint64_t total =
        whole ? segment.Total
              : ImageTotal(image, ImageSumOptions{{std::nullopt, {AddressRange{first, last}}, {}}, false});
    lines.append(Hex8(first)).append("-").append(Hex8(last)).append(" ");
    lines.append(std::to_string(std::uint64_t{last} - first + 1)).append(" ");
    lines.append(OutputText(ShownImageTotal(total, definition.Options.Wrap))).append(EndOf(end));
  }
  if (image.Start) {
    std::uint32_t at = image.Start->Address;
    bool csIp = image.Start->What == ImageStart::Kind::SegmentCsIp;
    // CS:IP as the 8086 writes it, a linear address as eight digits.
    std::string address = Hex8(at);
    lines.append("START ").append(csIp ? address.substr(0, kCsDigits) + ":" + address.substr(kCsDigits) : address);
    lines.append(EndOf(end));
  }
  return lines;
}

}  // namespace

int RunSegments(const SumRequest& request) {
  const LineEnd end = request.Zero ? LineEnd::Nul : LineEnd::Newline;
  const bool named = request.Files.size() > 1;
  int exitCode = 0;
  for (const std::u16string& file : request.Files) {
    Result<Image, ImageFailure> image =
        file == kStandardInput
            ? Result<Image, ImageFailure>(ImageFailureOf(FileFailure{FailureKind::NotRegularFile, 0}))
            : ReadImage(file);
    if (!image.Ok()) {
      PrintError(file, ImageFailureReason(image.Failure(), UserLanguage()));
      exitCode = 1;
      continue;
    }
    std::string lines = named ? NameLine(file, end) : std::string();
    lines += SegmentLines(image.Value(), request.Definition, end);
    if (!PrintLine(lines) || OutputGone()) break;
  }
  if (!OutputKept()) exitCode = 1;
  return exitCode;
}

}  // namespace bytally
