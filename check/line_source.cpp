#include "check/line_source.h"

#include <cstring>
#include <utility>

#include "check/hex_digits.h"

namespace bytally {
namespace {

// Big blocks keep the system calls and the carried-over partial lines rare.
constexpr std::size_t kBlock = 1 << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

LineSource::LineSource(TextSource source) : source_(std::move(source)), buffer_(kBlock + kMaxLine) {}

ImageDone LineSource::Fill() {
  std::size_t left = end_ - at_;
  if (left > kMaxLine) return ImageFailure{ImageFailureKind::LineTooLong, number_ + 1};
  std::memmove(buffer_.data(), buffer_.data() + at_, left);
  at_ = 0;
  end_ = left;
  while (end_ < buffer_.size() && !sourceDone_) {
    auto room = std::span(reinterpret_cast<unsigned char*>(buffer_.data()) + end_, buffer_.size() - end_);
    Result<std::size_t> read = source_(room, offset_);
    if (!read.Ok()) return ImageFailure{ImageFailureKind::File, 0, 0, 0, read.Failure()};
    if (read.Value() == 0) sourceDone_ = true;
    end_ += read.Value();
    offset_ += read.Value();
    // One read is enough to go on with: a pipe gives what it has.
    if (read.Value() != 0) break;
  }
  return {};
}

Result<TextLine, ImageFailure> LineSource::Take(std::size_t length, std::size_t ending) {
  // The same limit however the text arrives.
  if (length > kMaxLine) return ImageFailure{ImageFailureKind::LineTooLong, number_ + 1};
  const char* start = buffer_.data() + at_;
  at_ += length + ending;
  while (length > 0 && IsBlank(start[length - 1])) --length;
  return TextLine{std::string_view(start, length), ++number_, false};
}

Result<TextLine, ImageFailure> LineSource::Next() {
  while (true) {
    const char* start = buffer_.data() + at_;
    std::size_t left = end_ - at_;
    std::size_t length = FindLineEnd(start, left);
    if (length < left) {
      if (start[length] == '\n') return Take(length, 1);
      // A CR at the end of the buffer may be the first half of CR LF.
      if (length + 1 < left) return Take(length, start[length + 1] == '\n' ? 2 : 1);
      if (sourceDone_) return Take(length, 1);
    } else if (sourceDone_) {
      if (left == 0) return TextLine{{}, number_, true};
      return Take(left, 0);
    }
    ImageDone filled = Fill();
    if (!filled.Ok()) return filled.Failure();
  }
}

}  // namespace bytally
