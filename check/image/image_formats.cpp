#include "check/image/image_formats.h"

#include <array>
#include <iterator>

#include "check/base/hex_digits.h"
#include "check/text/text_encoding.h"
#include "check/image/elf_reader.h"
#include "check/image/image_texts.h"
#include "check/image/intel_hex.h"
#include "check/image/intel_hex_parts.h"
#include "check/image/srecord.h"
#include "check/image/ti_txt.h"

namespace bytally {
namespace {

// The formats read, in the order they are named and tried.
constexpr ImageFormatRow kImageFormats[] = {
    {u"Intel HEX", BeginsAsIntelHex, ReadIntelHex, ReadIntelHexInParts},
    {u"Motorola S-record", BeginsAsSRecord, ReadSRecord, nullptr},
    {u"TI-TXT", BeginsAsTiTxt, ReadTiTxt, nullptr},
    {u"ELF", BeginsAsElf, ReadElf, nullptr},
};

// No row looks at more of a file's first line than this.
constexpr std::size_t kTestBytes = 16;

ImageFailure NotAnImage() { return ImageFailure{ImageFailureKind::NotAnImage}; }

std::optional<ImageFormat> FormatOfStart(std::string_view start) {
  for (std::size_t row = 0; row < std::size(kImageFormats); ++row) {
    if (kImageFormats[row].Begins(start)) return ImageFormat{row};
  }
  return std::nullopt;
}

// A file's first bytes without the byte-order mark an editor may put first.
std::string_view WithoutByteOrderMark(std::string_view head) {
  if (head.starts_with(kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
  return head;
}

// Where the first line of text that holds more than blanks starts, or
// nothing when the text has none.
std::optional<std::size_t> FirstLineStart(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at + FindLineEnd(text.data() + at, text.size() - at);
    if (text.substr(at, end - at).find_first_not_of(" \t") != std::string_view::npos) return at;
    at = end + 1;
  }
  return std::nullopt;
}

// The format by the first line that is not empty, read line by line (a
// blank line longer than any record's, or none, is no image's).
Result<ImageFormat, ImageFailure> FormatOfFirstLine(const TextSource& file) {
  ImageLineSource lines(file);
  while (true) {
    Result<TextLine, ImageFailure> next = lines.Next();
    if (!next.Ok()) return next.Failure().Kind == ImageFailureKind::LineTooLong ? NotAnImage() : next.Failure();
    if (next.Value().End) return NotAnImage();
    if (next.Value().Text.empty()) continue;
    std::optional<ImageFormat> format = FormatOfStart(next.Value().Text);
    if (!format) return NotAnImage();
    return *format;
  }
}

}  // namespace

const ImageFormatRow& RowOf(ImageFormat format) { return kImageFormats[format.Row]; }

std::optional<ImageFormat> ImageFormatNamed(std::u16string_view name) {
  for (std::size_t row = 0; row < std::size(kImageFormats); ++row) {
    if (kImageFormats[row].Name == name) return ImageFormat{row};
  }
  return std::nullopt;
}

std::u16string_view ImageFormatName(ImageFormat format) { return RowOf(format).Name; }

std::optional<ImageFormat> ImageFormatOfHead(std::string_view head) {
  head = WithoutByteOrderMark(head);
  std::optional<std::size_t> start = FirstLineStart(head);
  if (!start) return std::nullopt;
  return FormatOfStart(head.substr(*start));
}

Result<ImageFormat, ImageFailure> FindImageFormat(const TextSource& file) {
  std::array<unsigned char, kHeadBytes> head;
  std::size_t filled = 0;
  while (filled < head.size()) {
    Result<std::size_t> read = file(std::span(head).subspan(filled), filled);
    if (!read.Ok()) return ImageFailureOf(read.Failure());
    if (read.Value() == 0) break;
    filled += read.Value();
  }
  std::string_view text(reinterpret_cast<const char*>(head.data()), filled);
  text = WithoutByteOrderMark(text);
  std::optional<std::size_t> start = FirstLineStart(text);
  const bool whole = filled < head.size();
  if (start && (whole || text.size() - *start >= kTestBytes)) {
    std::optional<ImageFormat> format = FormatOfStart(text.substr(*start));
    if (!format) return NotAnImage();
    return *format;
  }
  if (whole) return NotAnImage();
  // Blank lines fill the head, or the first line starts at its very end.
  return FormatOfFirstLine(file);
}

std::u16string ImageFormatNames(Language language) {
  std::u16string names;
  for (const ImageFormatRow& row : kImageFormats) {
    if (!names.empty()) names += texts::kFormatsBetween.In(language);
    names += row.Name;
  }
  return names;
}

}  // namespace bytally
