#include "check/image/image_peek.h"

#include <gtest/gtest.h>

#include <string>

#include "check/image/image_reader.h"
#include "check/image/image_formats.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

// The formats by the names they are shown with.
const ImageFormat kIntelHex = ImageFormatNamed(u"Intel HEX").value();
const ImageFormat kSRecord = ImageFormatNamed(u"Motorola S-record").value();
const ImageFormat kTiTxt = ImageFormatNamed(u"TI-TXT").value();

using testing::TempDir;
using testing::U16;

// The look tells what the reader would make of the file's first line, from real files.
TEST(PeekImageFormat, TellsTheFormatByTheFirstNonBlankLineAsTheReaderDoes) {
  const struct {
    const char* name;
    std::string bytes;
    std::optional<ImageFormat> format;
  } cases[] = {
      {"Intel HEX", ":00000001FF\n", kIntelHex},
      {"S-record", "S00600004844521B\n", kSRecord},
      {"TI-TXT", "@F000\nq\n", kTiTxt},
      {"blank lines first, every line end", "\n \t\r\n\r\r\nS9030000FC", kSRecord},
      {"a bad record still looks like one", ":no record", kIntelHex},
      {"binary after the first line", std::string(":\n\0\xFF", 4), kIntelHex},
      {"a leading blank, as the reader reads it", "  :00000001FF\n", std::nullopt},
      {"a byte-order mark first", "\xEF\xBB\xBF:00000001FF\r\n", kIntelHex},
      {"a byte-order mark, then blank lines", "\xEF\xBB\xBF\r\n\n@F000\nq\n", kTiTxt},
      {"a byte-order mark after the first line end", "\n\xEF\xBB\xBFS9030000FC\n", std::nullopt},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF:00000001FF\n", std::nullopt},
      {"S without a digit", "Sx0000\n", std::nullopt},
      {"S alone", "S", std::nullopt},
      {"an empty file", "", std::nullopt},
      {"blank lines alone", "\n\n  \n", std::nullopt},
      {"a binary image", std::string("\0\x10\x20", 3), std::nullopt},
      {"past the look", std::string(kPeekBytes, '\n') + ":00000001FF\n", std::nullopt},
      {"just within it", std::string(kPeekBytes - 2, '\n') + "@F", kTiTxt},
  };
  TempDir dir;
  for (const auto& c : cases) {
    std::u16string path = U16(dir.Write("f", c.bytes));
    EXPECT_EQ(PeekImageFormat(path), c.format) << c.name;
    // Where the look says "image", so does the reader's own test of the first line.
    auto read = ReadImage(path);
    bool readAsImage = read.Ok() || read.Failure().Kind != ImageFailureKind::NotAnImage;
    if (c.bytes.size() < kPeekBytes) {
      EXPECT_EQ(readAsImage, c.format.has_value()) << c.name;
    }
  }
}

TEST(PeekImageFormat, AFileThatCannotBeReadIsNoImage) {
  TempDir dir;
  EXPECT_EQ(PeekImageFormat(U16(dir / "missing.hex")), std::nullopt);
  EXPECT_EQ(PeekImageFormat(U16(dir.Path())), std::nullopt) << "a folder";
}

}  // namespace
}  // namespace bytally
