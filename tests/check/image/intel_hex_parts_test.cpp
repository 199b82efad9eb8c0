#include "check/image/intel_hex_parts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "check/image/image_reader.h"
#include "tests/support/image_records.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using testing::Bytes;
using testing::IntelEnd;
using testing::IntelRecord;

TextSource SourceOf(const std::string& text) {
  return [&text](std::span<unsigned char> buffer, std::uint64_t offset) -> Result<std::size_t> {
    if (offset >= text.size()) return std::size_t{0};
    std::size_t n = std::min(buffer.size(), text.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer.data(), text.data() + offset, n);
    return n;
  };
}

using testing::Seg;
using testing::SegmentsOf;

// Records of every kind at addresses that cross 64 KiB under both kinds of
// base, with every line end; each byte is a function of its address, so
// records that meet agree.
std::string RandomIntelText(unsigned seed) {
  std::mt19937 random(seed);
  const char* ends[] = {"\n", "\r\n", "\r"};
  std::string text;
  auto line = [&](const std::string& record) { text += record + ends[random() % 3]; };
  bool linear = false;
  std::uint64_t base = 0;
  for (int i = 0; i < 300; ++i) {
    unsigned pick = random() % 10;
    if (pick == 0) {
      linear = random() % 2 == 0;
      std::uint16_t value = static_cast<std::uint16_t>(random() % 0x200);
      base = linear ? std::uint64_t{value} << 16 : std::uint64_t{value} << 4;
      line(IntelRecord(linear ? 4 : 2, 0, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}));
    } else if (pick == 1) {
      text += ends[random() % 3];  // a blank line
    } else {
      std::uint16_t offset =
          random() % 4 == 0 ? static_cast<std::uint16_t>(0xFFF0 + random() % 16) : static_cast<std::uint16_t>(random());
      Bytes data(1 + random() % 32);
      for (std::size_t j = 0; j < data.size(); ++j) {
        std::uint64_t at = linear ? base + offset + j : base + ((offset + j) & 0xFFFF);
        data[j] = static_cast<std::uint8_t>((at * 2654435761u) >> 24);
      }
      line(IntelRecord(0, offset, data));
    }
  }
  line(IntelRecord(5, 0, {0, 0, 0, 1}));
  line(IntelEnd());
  return text;
}

// Read in 1 to 9 parts, a good text gives the image read in order, or the
// parts give up (two records for one address), and reading in order then decides.
TEST(ReadIntelHexInParts, GivesTheImageReadInOrder) {
  int joined = 0;
  for (unsigned seed = 0; seed < 200; ++seed) {
    std::string text = RandomIntelText(seed);
    Result<Image, ImageFailure> inOrder = ReadImageFrom(SourceOf(text));
    for (unsigned parts = 1; parts <= 9; ++parts) {
      auto inParts = ReadIntelHexInParts(SourceOf(text), text.size(), parts);
      if (!inOrder.Ok()) {
        EXPECT_FALSE(inParts.has_value()) << "seed " << seed << " parts " << parts;
        continue;
      }
      ASSERT_TRUE(inParts.has_value()) << "seed " << seed << " parts " << parts;
      ASSERT_TRUE(inParts->Ok());
      EXPECT_EQ(SegmentsOf(inParts->Value()), SegmentsOf(inOrder.Value())) << "seed " << seed << " parts " << parts;
      EXPECT_EQ(inParts->Value().Start->Address, 1u);
      ++joined;
    }
  }
  EXPECT_EQ(joined, 200 * 9);  // every text is a good image
}

// A good text read in 1 to 9 parts gives the image read in order.
void ExpectReadInPartsAsInOrder(const std::string& text) {
  Result<Image, ImageFailure> inOrder = ReadImageFrom(SourceOf(text));
  ASSERT_TRUE(inOrder.Ok());
  for (unsigned parts = 1; parts <= 9; ++parts) {
    auto inParts = ReadIntelHexInParts(SourceOf(text), text.size(), parts);
    ASSERT_TRUE(inParts.has_value() && inParts->Ok()) << "parts " << parts;
    EXPECT_EQ(SegmentsOf(inParts->Value()), SegmentsOf(inOrder.Value())) << "parts " << parts;
  }
}

// ^Z, NUL bytes and blanks after the end, long enough that parts begin in
// them, end the file in parts as in order.
TEST(ReadIntelHexInParts, ReadsPastWhatOldToolsLeaveAfterTheEnd) {
  std::string text = RandomIntelText(7);
  for (int i = 0; i < 400; ++i) text += std::string("\x1A\0 \t\0\0\0\x1A\r\n", 10);
  ExpectReadInPartsAsInOrder(text);
}

// A byte-order mark before the first record is read past in parts as in order.
TEST(ReadIntelHexInParts, ReadsPastAByteOrderMarkFirst) {
  std::string text = "\xEF\xBB\xBF" + RandomIntelText(3);
  ExpectReadInPartsAsInOrder(text);
}

// Every fault leaves the decision to reading in order, whichever part it falls in.
TEST(ReadIntelHexInParts, GivesUpOnEveryFault) {
  const std::string good = IntelRecord(4, 0, {0, 1}) + "\n" + IntelRecord(0, 0x10, {1, 2, 3}) + "\n";
  const std::string faults[] = {
      good + ":0300000001020300\n" + IntelEnd() + "\n",             // checksum
      good + IntelEnd() + "\n" + IntelRecord(0, 0, {1}) + "\n",     // after the end
      good + IntelRecord(0, 0x20, {1}) + "\n",                      // no end
      good + IntelRecord(0, 0x11, {9}) + "\n" + IntelEnd() + "\n",  // two bytes
      good + IntelRecord(5, 0, {1, 0, 0, 0}) + "\n" + IntelRecord(5, 0, {2, 0, 0, 0}) + "\n" + IntelEnd() + "\n",
      IntelRecord(0, 0, {1}) + "\n" + IntelRecord(4, 0, {0xFF, 0xFF}) + "\n" + IntelRecord(0, 0xFFFF, {1, 2}) + "\n" +
          IntelEnd() + "\n",                                        // past 4 GiB
      good + std::string(70000, '0') + "\n" + IntelEnd() + "\n",    // a line too long
      good + "\x1A\n" + IntelEnd() + "\n",                          // ^Z before the end
      good + good + good + "\xEF\xBB\xBF" + IntelEnd() + "\n",      // a byte-order mark inside
      std::string(3000, '\x1A') + "\n" + good + IntelEnd() + "\n",  // ^Z before the first record
      good + IntelEnd() + "\n" + std::string(3000, '\0') + "\n" + IntelRecord(0, 0, {1}) + "\n",
  };
  for (const std::string& text : faults) {
    ASSERT_FALSE(ReadImageFrom(SourceOf(text)).Ok());
    for (unsigned parts = 1; parts <= 9; ++parts) {
      EXPECT_FALSE(ReadIntelHexInParts(SourceOf(text), text.size(), parts).has_value()) << text.substr(0, 60);
    }
  }
}

// A big file read in parts names a fault's line as reading in order does.
TEST(ReadIntelHexInParts, ABigFileStillNamesTheLineOfItsFault) {
  testing::TempDir dir;
  std::string text;
  for (int i = 0; i < 300000; ++i) {
    if (i % 4096 == 0) text += IntelRecord(4, 0, {0, static_cast<std::uint8_t>(i / 4096)}) + "\n";
    text += IntelRecord(0, static_cast<std::uint16_t>(i * 16), Bytes(16, 0x5A)) + "\n";
  }
  std::string good = text + IntelEnd() + "\n";
  auto image = ReadImage(testing::U16(dir.Write("good.hex", good)));
  ASSERT_TRUE(image.Ok());
  ASSERT_EQ(image.Value().Segments.size(), 1u);
  EXPECT_EQ(image.Value().Segments[0].Total, 300000u * 16 * 0x5A);
  std::string bad = text + ":0300000001020300\n" + IntelEnd() + "\n";
  auto failed = ReadImage(testing::U16(dir.Write("bad.hex", bad)));
  ASSERT_FALSE(failed.Ok());
  EXPECT_EQ(failed.Failure().Kind, ImageFailureKind::BadChecksum);
  EXPECT_EQ(failed.Failure().Line, 300000u + 74 + 1);
}

}  // namespace
}  // namespace bytally

namespace bytally {
namespace {

// A record at the 64 KiB edge of a 02 segment wraps to the segment's start,
// read in order and read in parts, where the record waits in a later part
// for the base an earlier part sets; under 04 it runs on.
TEST(IntelHexSegmentWrap, WrapsAtTheEdgeInOrderAndInParts) {
  const struct {
    const char* name;
    int base;  // the record type that sets the base: 2 or 4
    std::uint16_t offset;
    std::size_t length;
    std::vector<Seg> edge;  // the segments the record makes, worked out by hand
  } cases[] = {
      {"ends on the edge", 2, 0xFFF0, 16, {{0x1FFF0, 0x1FFFF, 16 * 0x77}}},
      {"one byte past it", 2, 0xFFF1, 16, {{0x10000, 0x10000, 0x77}, {0x1FFF1, 0x1FFFF, 15 * 0x77}}},
      {"from the last byte", 2, 0xFFFF, 2, {{0x10000, 0x10000, 0x77}, {0x1FFFF, 0x1FFFF, 0x77}}},
      {"linear runs on", 4, 0xFFF1, 16, {{0x1FFF1, 0x20000, 16 * 0x77}}},
  };
  for (const auto& c : cases) {
    // 02 1000 and 04 0001 both put offset 0 at 0x10000.
    std::string text = IntelRecord(c.base, 0, c.base == 2 ? Bytes{0x10, 0x00} : Bytes{0x00, 0x01}) + "\n";
    // Filler the parts split, at 0x100 to 0x7FFF, then the edge record in the last part.
    for (int i = 0; i < 2000; ++i)
      text += IntelRecord(0, static_cast<std::uint16_t>(0x100 + 16 * i), Bytes(16, 1)) + "\n";
    text += IntelRecord(0, c.offset, Bytes(c.length, 0x77)) + "\n" + IntelEnd() + "\n";
    std::vector<Seg> expected = c.edge;
    const Seg filler{0x10100u, 0x10100u + 2000 * 16 - 1, 2000 * 16};
    expected.insert(expected.begin() + (expected.front().start < filler.start ? 1 : 0), filler);
    Result<Image, ImageFailure> inOrder = ReadImageFrom(SourceOf(text));
    ASSERT_TRUE(inOrder.Ok()) << c.name;
    EXPECT_EQ(SegmentsOf(inOrder.Value()), expected) << c.name;
    for (unsigned parts = 2; parts <= 5; ++parts) {
      auto inParts = ReadIntelHexInParts(SourceOf(text), text.size(), parts);
      ASSERT_TRUE(inParts.has_value() && inParts->Ok()) << c.name << " in " << parts;
      EXPECT_EQ(SegmentsOf(inParts->Value()), expected) << c.name << " in " << parts;
    }
  }
}

}  // namespace
}  // namespace bytally
