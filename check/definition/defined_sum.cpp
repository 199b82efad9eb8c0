// Computing a sum by its definition: of a plain file, of a firmware image,
// or of a plain file as an image at an address.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "check/definition/defined_run.h"
#include "check/definition/file_kernels.h"
#include "check/definition/sum_definition.h"
#include "check/image/elf_layout.h"
#include "check/image/image_reader.h"
#include "check/sum/byte_sum.h"
#include "check/sum/steady_read.h"

namespace bytally {
namespace {

// What a word with missing bytes takes where no fill is given: erased flash.
constexpr std::uint8_t kWordFill = 0xFF;
constexpr std::uint64_t kLastAddress = 0xFFFFFFFF;

// A plain total kept as the definition keeps it, or a CRC as it is.
Result<std::uint64_t, ImageFailure> Kept(const SumDefinition& definition, const Result<std::uint64_t>& total) {
  if (!total.Ok()) return ImageFailureOf(total.Failure());
  if (definition.Crc) return total.Value();
  const unsigned bits = KeptBits(definition);
  if (bits > 0) return std::uint64_t{KeptTotal(total.Value(), bits, definition.Complemented)};
  Result<std::int32_t> sum = SignedSum(total.Value());
  if (!sum.Ok()) return ImageFailureOf(sum.Failure());
  return static_cast<std::uint64_t>(sum.Value());
}

// A byte total that is kept to bits has no ceiling; a signed sum stops past kMaxSum.
std::uint64_t CeilingOf(const SumDefinition& definition) { return KeptBits(definition) > 0 ? kNoCeiling : kMaxSum; }

std::uint8_t WordFillOf(const SumDefinition& definition) {
  return definition.Options.Selection.Fill.value_or(kWordFill);
}

Result<std::uint64_t> PlainTotal(const std::u16string& path, const SumDefinition& definition, unsigned threads,
                                 ReadBuffer& buffer, OsFile::Streams streams) {
  if (definition.Crc) return FileCrc(path, *definition.Crc, threads, buffer, streams, kWordFill);
  if (definition.Words) return FileWordTotal(path, *definition.Words, kWordFill, threads, buffer, streams);
  return ByteTotal(path, CeilingOf(definition), threads, buffer, streams);
}

// An ELF file's pieces by address, when none overlaps another: then its
// image is its pieces, and its byte total can be read straight from the file.
std::optional<std::vector<ElfPiece>> ApartPieces(const OsFile& file) {
  const ElfReadAt read = [&file](std::span<unsigned char> buffer, std::uint64_t offset) {
    return file.ReadAt(buffer, offset);
  };
  std::array<unsigned char, 4> magic{};
  Result<std::size_t> first = read(magic, 0);
  if (!first.Ok() || !StartsAsElf(std::span(magic).first(first.Value()))) return std::nullopt;
  Result<ElfLayout, ElfFailure> layout = ReadElfLayout(read, file.LengthAtOpen());
  if (!layout.Ok()) return std::nullopt;
  std::vector<ElfPiece> pieces = std::move(layout.Value().Pieces);
  std::sort(pieces.begin(), pieces.end(), [](const ElfPiece& a, const ElfPiece& b) { return a.Address < b.Address; });
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i].Address < std::uint64_t{pieces[i - 1].Address} + pieces[i - 1].Length) return std::nullopt;
  }
  return pieces;
}

// The byte total of the pieces over the counted addresses, each piece's
// bytes read from the file in slices, the fill counted.
Result<std::uint64_t> PiecesTotal(const OsFile& file, const std::vector<ElfPiece>& pieces,
                                  const ImageSelection& selection, unsigned threads, ReadBuffer& buffer) {
  std::optional<AddressRange> span;
  if (!pieces.empty()) {
    span = AddressRange{pieces.front().Address,
                        static_cast<std::uint32_t>(pieces.back().Address + pieces.back().Length - 1)};
  }
  std::uint64_t total = 0;
  for (const AddressRange& range : CountedRanges(span, selection)) {
    const std::uint64_t first = range.First, end = std::uint64_t{range.Last} + 1;
    std::uint64_t withData = 0;
    for (const ElfPiece& piece : pieces) {
      const std::uint64_t from = std::max<std::uint64_t>(piece.Address, first);
      const std::uint64_t to = std::min<std::uint64_t>(piece.Address + piece.Length, end);
      if (from >= to) continue;
      const std::uint64_t at = piece.Offset + (from - piece.Address);
      BYTALLY_TRY(part, ByteTotalOfPart(file, at, at + (to - from), threads, buffer));
      total += part;
      withData += to - from;
    }
    if (selection.Fill) total += (end - first - withData) * *selection.Fill;
  }
  return total;
}

// An ELF file's byte total read straight from the file, as fast as a plain
// file's sum; nothing when the file is no ELF file whose sections lie apart
// (then its image is read and made, which also says what is wrong).
std::optional<Result<std::uint64_t, ImageFailure>> ElfByteTotal(const std::u16string& path,
                                                                const SumDefinition& definition, unsigned threads,
                                                                ReadBuffer& buffer) {
  if (definition.Words || definition.Crc) return std::nullopt;
  Result<OsFile> opened = OsFile::OpenForCheck(path);
  if (!opened.Ok()) return std::nullopt;
  OsFile& file = opened.Value();
  // The layout is read again with the bytes, in each reading the steady read
  // makes: a file rewritten in between has its sections elsewhere.
  bool apart = true;
  Result<std::uint64_t> total = SumWhileSteady(file, path, [&]() -> Result<std::uint64_t> {
    std::optional<std::vector<ElfPiece>> pieces = ApartPieces(file);
    apart = apart && pieces.has_value();
    if (!apart) return std::uint64_t{0};
    return PiecesTotal(file, *pieces, definition.Options.Selection, threads, buffer);
  });
  if (!apart) return std::nullopt;
  if (!total.Ok()) return ImageFailureOf(total.Failure());
  return Result<std::uint64_t, ImageFailure>(total.Value());
}

Result<std::uint64_t, ImageFailure> ImageTotalOf(const std::u16string& path, const SumDefinition& definition,
                                                 unsigned threads, ReadBuffer& buffer) {
  if (auto elf = ElfByteTotal(path, definition, threads, buffer)) return std::move(*elf);
  Result<Image, ImageFailure> image = ReadImage(path);
  if (!image.Ok()) return image.Failure();
  // A byte total by ImageTotal's rule, the one the window's image box shows.
  if (!definition.Words && !definition.Crc) return ImageTotal(image.Value(), definition.Options);
  const ImageSelection& selection = definition.Options.Selection;
  DefinedRun run(definition.Words, definition.Crc, WordFillOf(definition));
  WalkImage(image.Value(), selection, run.Visitor(selection.Fill.value_or(0)));
  return run.Value();
}

// The file as one segment at the base: read in blocks, as often as the
// steady read asks, each time from the start.
Result<std::uint64_t, ImageFailure> BaseTotalOf(const std::u16string& path, const SumDefinition& definition,
                                                ReadBuffer& buffer) {
  Result<OsFile> opened = OsFile::OpenForCheck(path);
  if (!opened.Ok()) return ImageFailureOf(opened.Failure());
  OsFile& file = opened.Value();
  const std::uint64_t length = file.LengthAtOpen();
  const std::uint32_t base = *definition.Base;
  if (length > 0 && base + length - 1 > kLastAddress) {
    return ImageFailure{ImageFailureKind::AddressPastEnd, 0, 0, static_cast<std::uint32_t>(kLastAddress), {}};
  }
  const ImageSelection& selection = definition.Options.Selection;
  Result<std::uint64_t> total = SumWhileSteady(file, path, [&]() -> Result<std::uint64_t> {
    DefinedRun run(definition.Words, definition.Crc, WordFillOf(definition));
    BYTALLY_TRY_DONE(
        WalkFileAt(file, length, base, selection, buffer.BlockFor(length), run.Visitor(selection.Fill.value_or(0))));
    return run.Value();
  });
  if (!total.Ok()) return ImageFailureOf(total.Failure());
  return total.Value();
}

}  // namespace

Result<std::uint64_t, ImageFailure> DefinedSum(const std::u16string& path, const SumDefinition& given, unsigned threads,
                                               ReadBuffer& buffer, OsFile::Streams streams) {
  const SumDefinition definition = Normalised(given);
  if (definition.Base || definition.Image) {
    Result<std::uint64_t, ImageFailure> total =
        definition.Base ? BaseTotalOf(path, definition, buffer) : ImageTotalOf(path, definition, threads, buffer);
    if (!total.Ok()) return total.Failure();
    return Kept(definition, total.Value());
  }
  return Kept(definition, PlainTotal(path, definition, threads, buffer, streams));
}

Result<std::uint64_t, ImageFailure> DefinedSumOfInput(const SumDefinition& given) {
  const SumDefinition definition = Normalised(given);
  // An image is read where it stands, twice when a bad record is named: a stream is read once.
  if (definition.ReadsImage()) return ImageFailureOf(FileFailure{FailureKind::NotRegularFile, 0});
  OsFile input = OsFile::StandardInput();
  if (definition.Crc) return Kept(definition, StreamCrc(input, *definition.Crc, kWordFill));
  if (definition.Words) return Kept(definition, StreamWordTotal(input, *definition.Words, kWordFill));
  return Kept(definition, ByteTotalOfStream(input, CeilingOf(definition)));
}

}  // namespace bytally
