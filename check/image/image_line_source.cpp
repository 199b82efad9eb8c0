#include "check/image/image_line_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "check/base/hex_digits.h"
#include "check/text/text_encoding.h"
#include "check/base/thread_start.h"

namespace bytally {
namespace {

// Big blocks keep the system calls and the carried-over partial lines rare.
constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kBufferSize = ImageLineSource::kMaxLine + kBlock;

// The bytes a line's end takes: LF or CR alone, or CR LF.
constexpr std::size_t kOneByteEnd = 1;
constexpr std::size_t kCrLf = 2;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::span<unsigned char> BlockOf(const std::unique_ptr<char[]>& buffer) {
  return std::span(reinterpret_cast<unsigned char*>(buffer.get()) + ImageLineSource::kMaxLine, kBlock);
}

}  // namespace

bool IsEndPadding(std::string_view line) {
  return std::ranges::all_of(line, [](char c) { return c == '\x1A' || c == '\0' || IsBlank(c); });
}

ImageLineSource::ImageLineSource(TextSource source, bool startsTheFile)
    : source_(std::move(source)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      spare_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      startsTheFile_(startsTheFile) {}

// Reads the block at offset_ into spare_ on the helper thread, if one starts.
void ImageLineSource::StartAhead() {
  TryStartThread(helper_, [this] { ahead_ = source_(BlockOf(spare_), offset_); });
}

// The block at offset_ in spare_: the helper's read, or one made now.
Result<std::size_t> ImageLineSource::TakeAhead() {
  if (helper_.empty()) return source_(BlockOf(spare_), offset_);
  helper_.clear();  // joins it
  return ahead_;
}

ImageDone ImageLineSource::Fill() {
  std::size_t left = end_ - at_;
  if (left > kMaxLine) return ImageFailure{ImageFailureKind::LineTooLong, number_ + 1};
  Result<std::size_t> read = TakeAhead();
  if (!read.Ok()) return ImageFailureOf(read.Failure());
  // The partial line goes just before the new block, which then follows it.
  std::memcpy(spare_.get() + kMaxLine - left, buffer_.get() + at_, left);
  std::swap(buffer_, spare_);
  at_ = kMaxLine - left;
  end_ = kMaxLine + read.Value();
  offset_ += read.Value();
  sourceDone_ = read.Value() == 0;
  // A block read whole says more may follow: only then is a helper worth its start.
  if (read.Value() == kBlock) StartAhead();
  return {};
}

Result<TextLine, ImageFailure> ImageLineSource::Take(std::size_t length, std::size_t ending) {
  // The same limit however the text arrives.
  if (length > kMaxLine) return ImageFailure{ImageFailureKind::LineTooLong, number_ + 1};
  const char* start = buffer_.get() + at_;
  at_ += length + ending;
  if (number_ == 0 && startsTheFile_ && std::string_view(start, length).starts_with(kByteOrderMark)) {
    start += kByteOrderMark.size();
    length -= kByteOrderMark.size();
  }
  while (length > 0 && IsBlank(start[length - 1])) --length;
  return TextLine{std::string_view(start, length), ++number_, false};
}

Result<TextLine, ImageFailure> ImageLineSource::Next() {
  while (true) {
    const char* start = buffer_.get() + at_;
    std::size_t left = end_ - at_;
    std::size_t length = FindLineEnd(start, left);
    if (length < left) {
      if (start[length] == '\n') return Take(length, kOneByteEnd);
      // A CR at the end of the buffer may be the first half of CR LF.
      if (length + 1 < left) return Take(length, start[length + 1] == '\n' ? kCrLf : kOneByteEnd);
      if (sourceDone_) return Take(length, kOneByteEnd);
    } else if (sourceDone_) {
      if (left == 0) return TextLine{{}, number_, true};
      return Take(left, 0);
    }
    BYTALLY_TRY_DONE(Fill());
  }
}

}  // namespace bytally
