#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "check/image/image_failure.h"
#include "check/base/result.h"

namespace bytally {

// Fills the span with the text's bytes from offset and gives how many; 0 at
// its end. It may be called on another thread than the reader's.
using TextSource = std::function<Result<std::size_t>(std::span<unsigned char>, std::uint64_t offset)>;

// One line of text, without its line end and its trailing blanks.
struct TextLine {
  std::string_view Text;     // good until the next call
  std::uint64_t Number = 0;  // from 1
  bool End = false;          // no line: the text has ended
};

// Whether a line holds only what old tools leave after the end record: ^Z
// (1A), NUL bytes and blanks. A run of such lines to the text's end ends it.
[[nodiscard]] bool IsEndPadding(std::string_view line);

// Splits a text into lines ending in LF, CR LF or CR, reading it block by
// block into two buffers: the next block is read on a helper thread while
// this one is split. Memory does not grow with the text. A text that starts
// a file has a byte-order mark before its first line read past; one that
// starts inside a file (a part of it) has none.
class ImageLineSource {
 public:
  explicit ImageLineSource(TextSource source, bool startsTheFile = true);

  // The next line; a failure of the source, or a line longer than kMaxLine.
  [[nodiscard]] Result<TextLine, ImageFailure> Next();

  // Longer than any record line with a fair run of trailing blanks.
  static constexpr std::size_t kMaxLine = 64 * 1024;

 private:
  [[nodiscard]] ImageDone Fill();
  [[nodiscard]] Result<TextLine, ImageFailure> Take(std::size_t length, std::size_t ending);
  [[nodiscard]] Result<std::size_t> TakeAhead();
  void StartAhead();

  TextSource source_;
  // Each buffer holds a carried-over partial line, then a block read after it.
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<char[]> spare_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool sourceDone_ = false;
  std::uint64_t offset_ = 0;  // of the next block to read
  std::uint64_t number_ = 0;
  bool startsTheFile_ = true;
  Result<std::size_t> ahead_{std::size_t{0}};
  // Last, so that the helper is joined before the buffers it reads into go.
  std::vector<std::jthread> helper_;
};

}  // namespace bytally
