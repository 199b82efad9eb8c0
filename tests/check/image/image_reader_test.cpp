#include "check/image/image_reader.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "check/image/image_sum.h"
#include "check/image/image_formats.h"
#include "tests/support/image_records.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

// The formats by the names they are shown with.
const ImageFormat kIntelHex = ImageFormatNamed(u"Intel HEX").value();
const ImageFormat kSRecord = ImageFormatNamed(u"Motorola S-record").value();
const ImageFormat kTiTxt = ImageFormatNamed(u"TI-TXT").value();

using testing::Bytes;
using testing::IntelEnd;
using testing::IntelRecord;
using testing::SRecord;
using testing::TempDir;
using testing::U16;

Result<Image, ImageFailure> ReadText(const std::string& text, std::size_t chunk = 1 << 20) {
  return testing::ReadImageText(text, chunk);
}

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

using testing::Seg;

// Every segment's byte count is its span.
std::vector<Seg> SegmentsOf(const Image& image) {
  for (const auto& s : image.Segments) EXPECT_EQ(s.Bytes(), std::uint64_t{s.End} - s.Start + 1);
  return testing::SegmentsOf(image);
}

std::string Describe(const ImageFailure& f) {
  return "kind " + std::to_string(static_cast<int>(f.Kind)) + " line " + std::to_string(f.Line) + "/" +
         std::to_string(f.OtherLine);
}

struct GoodCase {
  const char* name;
  friend void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  ImageFormat format;
  std::vector<Seg> segments;
};

class ImageReaderGood : public ::testing::TestWithParam<GoodCase> {};

// Records of one byte 7 at address 0, so many that their count passes 16 bits, then a count and S9.
std::string ManySRecords(int records, std::uint32_t count) {
  std::string text;
  for (int i = 0; i < records; ++i) text += SRecord(1, 0, {7}) + "\n";
  return text + Lines({SRecord(5, count, {}), SRecord(9, 0, {})});
}

// Segments and totals worked out by hand from the records.
const GoodCase kGood[] = {
    {"intel", Lines({IntelRecord(0, 0x100, {1, 2, 3}), IntelEnd()}), kIntelHex, {{0x100, 0x102, 6}}},
    {"intel_lower_case_crlf_blanks",
     "\r\n:03010000010203F6  \t\r\n\r\n:00000001ff\r\n",
     kIntelHex,
     {{0x100, 0x102, 6}}},
    {"intel_cr_only", Lines({IntelRecord(0, 0x100, {1, 2, 3}), IntelEnd()}, "\r"), kIntelHex, {{0x100, 0x102, 6}}},
    {"intel_no_line_end_at_the_end", IntelRecord(0, 0, {7}) + "\n" + IntelEnd(), kIntelHex, {{0, 0, 7}}},
    // 04: the address runs on past the 64 KiB boundary.
    {"intel_linear_crosses_64k",
     Lines({IntelRecord(4, 0, {0x00, 0x01}),
            IntelRecord(0, 0xFFF8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), IntelEnd()}),
     kIntelHex,
     {{0x1FFF8, 0x20007, 136}}},
    // 02: the offset wraps within the segment 0x1000 (base 0x10000).
    {"intel_segment_wraps",
     Lines({IntelRecord(2, 0, {0x10, 0x00}),
            IntelRecord(0, 0xFFF8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), IntelEnd()}),
     kIntelHex,
     {{0x10000, 0x10007, 100}, {0x1FFF8, 0x1FFFF, 36}}},
    {"intel_same_byte_twice_counts_once",
     Lines({IntelRecord(0, 0, {5, 6}), IntelRecord(0, 1, {6, 7}), IntelRecord(0, 0, {5}), IntelEnd()}),
     kIntelHex,
     {{0, 2, 18}}},
    {"intel_records_out_of_order",
     Lines({IntelRecord(0, 0x10, {1}), IntelRecord(0, 0x0F, {2}), IntelRecord(0, 0x20, {3}), IntelEnd()}),
     kIntelHex,
     {{0x0F, 0x10, 3}, {0x20, 0x20, 3}}},
    {"intel_4_gib_apart",
     Lines({IntelRecord(0, 0, {1}), IntelRecord(4, 0, {0xFF, 0xFF}), IntelRecord(0, 0xFFFF, {2}), IntelEnd()}),
     kIntelHex,
     {{0, 0, 1}, {0xFFFFFFFF, 0xFFFFFFFF, 2}}},
    {"srecord_mixed_address_lengths",
     Lines({SRecord(0, 0, {'h', 'i'}), SRecord(1, 0x1000, {1, 2}), SRecord(2, 0x1002, {3}),
            SRecord(3, 0x08000000, {0xFF}), SRecord(5, 3, {}), SRecord(9, 0, {})}),
     kSRecord,
     {{0x1000, 0x1002, 6}, {0x08000000, 0x08000000, 0xFF}}},
    {"srecord_no_count_lower_case", "S1050000aabb95\nS9030000FC\n", kSRecord, {{0, 1, 0x165}}},
    // srec_cat ends a file with its count when it has no start address.
    {"srecord_ends_with_its_count", Lines({SRecord(1, 0, {1}), SRecord(5, 1, {})}), kSRecord, {{0, 0, 1}}},
    {"srecord_s5_holds_70000_mod_65536", ManySRecords(70000, 70000 % 65536), kSRecord, {{0, 0, 7}}},
    {"srecord_s5_of_65536_records_says_0", ManySRecords(65536, 0), kSRecord, {{0, 0, 7}}},
    {"srecord_s6_count_s8_end",
     Lines({SRecord(2, 0x123456, {9}), SRecord(6, 1, {}), SRecord(8, 0x123456, {})}),
     kSRecord,
     {{0x123456, 0x123456, 9}}},
    {"ti_txt", "@0100\n01 02 03\n@0200\nff\tFe \nq\n", kTiTxt, {{0x100, 0x102, 6}, {0x200, 0x201, 0x1FD}}},
    {"ti_txt_crlf_runs_on", "@FFFFFFFE\r\n01\r\n02\r\nQ\r\n", kTiTxt, {{0xFFFFFFFE, 0xFFFFFFFF, 3}}},
    {"ti_txt_empty_image", "@0\nq\n", kTiTxt, {}},
    // What DOS-era tools leave after the end record: ^Z, NUL bytes and blanks.
    {"intel_ctrl_z_and_nuls_after_the_end",
     Lines({IntelRecord(0, 0x100, {1, 2, 3}), IntelEnd()}, "\r\n") + std::string("\x1A\0\0 \t\r\n\0\n\n\x1A", 12),
     kIntelHex,
     {{0x100, 0x102, 6}}},
    {"srecord_ctrl_z_after_s9", Lines({SRecord(1, 0, {7}), SRecord(9, 0, {})}) + "\x1A", kSRecord, {{0, 0, 7}}},
    {"ti_txt_nuls_after_q", "@10\n01\nq\n" + std::string(300, '\0'), kTiTxt, {{0x10, 0x10, 1}}},
    // The format is told past the first 4 KiB of blank lines, and from a first
    // record that starts at their very end.
    {"blank_lines_past_4_kib",
     std::string(5000, '\n') + "\r\n" + Lines({IntelRecord(0, 0, {7}), IntelEnd()}),
     kIntelHex,
     {{0, 0, 7}}},
    // Notepad saves a UTF-8 byte-order mark first.
    {"intel_byte_order_mark",
     "\xEF\xBB\xBF" + Lines({IntelRecord(0, 0, {7}), IntelEnd()}, "\r\n"),
     kIntelHex,
     {{0, 0, 7}}},
    {"srecord_byte_order_mark", "\xEF\xBB\xBF" + Lines({SRecord(1, 0, {7}), SRecord(9, 0, {})}), kSRecord, {{0, 0, 7}}},
    {"ti_txt_byte_order_mark_on_a_blank_line", "\xEF\xBB\xBF \n@10\n01\nq\n", kTiTxt, {{0x10, 0x10, 1}}},
    {"byte_order_mark_and_blank_lines_past_4_kib",
     "\xEF\xBB\xBF" + std::string(5000, '\n') + Lines({IntelRecord(0, 0, {7}), IntelEnd()}),
     kIntelHex,
     {{0, 0, 7}}},
    {"record_at_the_end_of_4_kib",
     std::string(4095, '\n') + Lines({SRecord(1, 0, {7}), SRecord(9, 0, {})}),
     kSRecord,
     {{0, 0, 7}}},
};

TEST_P(ImageReaderGood, GivesTheSegmentsWorkedOutByHand) {
  const GoodCase& c = GetParam();
  for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{7}}) {
    Result<Image, ImageFailure> image = ReadText(c.text, chunk);
    ASSERT_TRUE(image.Ok()) << Describe(image.Failure()) << " in pieces of " << chunk;
    EXPECT_EQ(image.Value().Format, c.format);
    EXPECT_EQ(SegmentsOf(image.Value()), c.segments) << "in pieces of " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageReaderGood, ::testing::ValuesIn(kGood),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  ImageFailureKind kind;
  std::uint64_t line;
  std::uint64_t otherLine = 0;
};

class ImageReaderBad : public ::testing::TestWithParam<BadCase> {};

using K = ImageFailureKind;
const std::string kData = IntelRecord(0, 0, {1, 2});

const BadCase kBad[] = {
    {"empty", "", K::NotAnImage, 0},
    {"blank_lines_only", "\n  \r\n", K::NotAnImage, 0},
    {"plain_text", "hello\n", K::NotAnImage, 0},
    {"binary", std::string("\0\x10\x20\xFF", 4), K::NotAnImage, 0},
    {"an_elf_header_cut_short",
     std::string("\x7F"
                 "ELF\x02\x01\x00\x00",
                 8),
     K::ElfDamaged, 0},
    {"a_long_first_line", std::string(200000, 'x'), K::NotAnImage, 0},
    {"a_long_first_record", ":" + std::string(70000, '0') + "\n" + IntelEnd(), K::NotAnImage, 0},
    {"a_long_blank_line_first", std::string(70000, ' ') + "\n" + IntelEnd(), K::NotAnImage, 0},
    {"byte_order_mark_alone", "\xEF\xBB\xBF\r\n", K::NotAnImage, 0},
    {"intel_byte_order_mark_on_a_later_line", Lines({kData, "\xEF\xBB\xBF" + IntelEnd()}), K::NotARecord, 2},
    {"intel_checksum", Lines({kData, ":0300000001020300", IntelEnd()}), K::BadChecksum, 2},
    {"intel_odd_digits", Lines({kData, ":0300000001020300F", IntelEnd()}), K::OddDigits, 2},
    {"intel_not_hex", Lines({kData, ":03000000010G03F9", IntelEnd()}), K::NotHexDigit, 2},
    {"intel_control_byte",
     Lines({kData,
            ":0300000001\x1B"
            "203F9",
            IntelEnd()}),
     K::NotHexDigit, 2},
    {"intel_count_too_big", Lines({":04000000010203F6", IntelEnd()}), K::WrongLength, 1},
    {"intel_too_short", Lines({":00000001", IntelEnd()}), K::WrongLength, 1},
    {"intel_base_record_length", Lines({IntelRecord(4, 0, {1, 2, 3}), IntelEnd()}), K::WrongLength, 1},
    {"intel_end_with_data", Lines({IntelRecord(1, 0, {1})}), K::WrongLength, 1},
    {"intel_unknown_type", Lines({IntelRecord(6, 0, {}), IntelEnd()}), K::UnknownRecordType, 1},
    {"intel_not_a_record", Lines({kData, "S1050000AABB95", IntelEnd()}), K::NotARecord, 2},
    {"intel_record_after_end", Lines({kData, IntelEnd(), "", kData}), K::RecordAfterEnd, 4},
    {"intel_text_after_end_and_nuls", Lines({kData, IntelEnd(), std::string("\0\0", 2), "x"}), K::RecordAfterEnd, 4},
    {"intel_ctrl_z_before_the_end", Lines({kData, "\x1A", IntelEnd()}), K::NotARecord, 2},
    {"intel_cut_short", Lines({kData, kData, ""}), K::MissingEnd, 3},
    {"intel_cut_in_a_record", kData + "\n:0300", K::WrongLength, 2},
    {"intel_past_4_gib", Lines({IntelRecord(4, 0, {0xFF, 0xFF}), IntelRecord(0, 0xFFFF, {1, 2}), IntelEnd()}),
     K::AddressPastEnd, 2},
    {"intel_different_bytes", Lines({IntelRecord(0, 0x10, {1, 2, 3}), kData, IntelRecord(0, 0x11, {2, 4}), IntelEnd()}),
     K::ConflictingData, 1, 3},
    {"intel_different_starts", Lines({IntelRecord(5, 0, {0, 0, 1, 0}), IntelRecord(5, 0, {0, 0, 2, 0}), IntelEnd()}),
     K::ConflictingStart, 1, 2},
    {"intel_long_line", kData + "\n" + std::string(100000, '0') + "\n" + IntelEnd(), K::LineTooLong, 2},
    {"srecord_checksum", Lines({"S1050000AABB94", SRecord(9, 0, {})}), K::BadChecksum, 1},
    {"srecord_count", Lines({SRecord(1, 0, {1}), SRecord(1, 1, {1}), SRecord(5, 1, {}), SRecord(9, 0, {})}),
     K::BadCount, 3},
    {"srecord_s5_count_past_16_bits_wrong", ManySRecords(70000, 70000 % 65536 + 1), K::BadCount, 70001},
    {"srecord_s4", Lines({SRecord(1, 0, {1}), "S4030000FC", SRecord(9, 0, {})}), K::UnknownRecordType, 2},
    {"srecord_type_letter", Lines({SRecord(1, 0, {1}), "SX030000FC"}), K::UnknownRecordType, 2},
    {"srecord_length", Lines({"S1060000AABB95", SRecord(9, 0, {})}), K::WrongLength, 1},
    {"srecord_no_end", Lines({SRecord(1, 0, {1})}), K::MissingEnd, 1},
    {"srecord_cut_after_a_count", Lines({SRecord(1, 0, {1}), SRecord(5, 1, {}), SRecord(1, 1, {1})}), K::MissingEnd, 3},
    {"srecord_after_end_and_ctrl_z", Lines({SRecord(9, 0, {}), "\x1A", SRecord(1, 0, {1})}), K::RecordAfterEnd, 3},
    {"srecord_after_end", Lines({SRecord(9, 0, {}), SRecord(1, 0, {1})}), K::RecordAfterEnd, 2},
    {"srecord_past_4_gib", Lines({SRecord(3, 0xFFFFFFFF, {1, 2}), SRecord(7, 0, {})}), K::AddressPastEnd, 1},
    {"ti_txt_no_address", "01 02\nq\n", K::NotAnImage, 0},
    {"ti_txt_after_q", "@10\n01\nq\n@20 \n", K::RecordAfterEnd, 4},
    {"ti_txt_after_q_and_blanks", "@10\n01\nq\n \x1A\t\n01\n", K::RecordAfterEnd, 5},
    {"ti_txt_not_hex", "@10\n01 0x\nq\n", K::NotHexDigit, 2},
    {"ti_txt_odd", "@10\n01 2\nq\n", K::OddDigits, 2},
    {"ti_txt_two_bytes_run_together", "@10\n0102\nq\n", K::WrongLength, 2},
    {"ti_txt_bad_address", "@1G\nq\n", K::NotHexDigit, 1},
    {"ti_txt_address_past_end", "@100000000\nq\n", K::AddressPastEnd, 1},
    {"ti_txt_runs_past_end", "@FFFFFFFF\n01 02\nq\n", K::AddressPastEnd, 2},
    {"ti_txt_no_q", "@10\n01\n", K::MissingEnd, 2},
    {"ti_txt_different_bytes", "@10\n01 02\n@11\n03\nq\n", K::ConflictingData, 2, 4},
};

TEST_P(ImageReaderBad, NamesTheLineAndTheReasonAndGivesNoImage) {
  const BadCase& c = GetParam();
  for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{3}}) {
    Result<Image, ImageFailure> image = ReadText(c.text, chunk);
    ASSERT_FALSE(image.Ok());
    EXPECT_EQ(image.Failure().Kind, c.kind) << Describe(image.Failure());
    EXPECT_EQ(image.Failure().Line, c.line) << Describe(image.Failure());
    EXPECT_EQ(image.Failure().OtherLine, c.otherLine) << Describe(image.Failure());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageReaderBad, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageReader, TwoDifferentBytesNameTheAddress) {
  auto image = ReadText(Lines(
      {IntelRecord(4, 0, {0x08, 0x00}), IntelRecord(0, 0x10, {1, 2, 3, 4}), IntelRecord(0, 0x12, {3, 9}), IntelEnd()}));
  ASSERT_FALSE(image.Ok());
  EXPECT_EQ(image.Failure().Address, 0x08000013u);
  EXPECT_EQ(ImageFailureReason(image.Failure(), Language::English),
            u"lines 2 and 3: different bytes for address 08000013");
  EXPECT_EQ(ImageFailureReason(image.Failure()), u"第 2 行与第 3 行：地址 08000013 的字节不同");
}

TEST(ImageReader, KeepsStartAddressesAndTheHeaderWithoutSummingThem) {
  auto intel = ReadText(Lines({IntelRecord(3, 0, {0x12, 0x34, 0x56, 0x78}), IntelRecord(0, 0, {1}), IntelEnd()}));
  ASSERT_TRUE(intel.Ok());
  ASSERT_TRUE(intel.Value().Start.has_value());
  EXPECT_EQ(intel.Value().Start->What, ImageStart::Kind::SegmentCsIp);
  EXPECT_EQ(intel.Value().Start->Address, 0x12345678u);
  EXPECT_EQ(intel.Value().Segments[0].Total, 1u);
  auto srec = ReadText(Lines({SRecord(0, 0, {'a', '\n', 'b'}), SRecord(1, 0, {1}), SRecord(7, 0x08000101, {})}));
  ASSERT_TRUE(srec.Ok());
  EXPECT_EQ(srec.Value().Header, "a\nb");
  EXPECT_EQ(srec.Value().Start->What, ImageStart::Kind::Linear);
  EXPECT_EQ(srec.Value().Start->Address, 0x08000101u);
  EXPECT_EQ(srec.Value().Segments[0].Total, 1u);
}

// A crafted address costs nothing: two bytes 4 GiB apart are held as two bytes.
TEST(ImageReader, HoldsTheBytesNeverTheSpan) {
  auto image = ReadText(Lines({SRecord(3, 0, {1}), SRecord(3, 0xFFFFFFFF, {2}), SRecord(7, 0, {})}));
  ASSERT_TRUE(image.Ok());
  EXPECT_LE(image.Value().Data.Held(), 2u * 2u);
}

// The text is asked for in blocks, never whole; the image holds its bytes once.
TEST(ImageReader, ReadsTheTextInBlocksAndHoldsItsBytesOnce) {
  std::string text;
  for (int i = 0; i < 200000; ++i) {
    if (i % 4096 == 0) text += IntelRecord(4, 0, {0, static_cast<std::uint8_t>(i / 4096)}) + "\n";
    text += IntelRecord(0, static_cast<std::uint16_t>(i * 16), Bytes(16, static_cast<std::uint8_t>(i))) + "\n";
  }
  text += IntelEnd() + "\n";
  std::size_t largestAsk = 0;
  auto image = ReadImageFrom([&](std::span<unsigned char> buffer, std::uint64_t offset) -> Result<std::size_t> {
    largestAsk = std::max(largestAsk, buffer.size());
    if (offset >= text.size()) return std::size_t{0};
    std::size_t n = std::min(buffer.size(), text.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer.data(), text.data() + offset, n);
    return n;
  });
  ASSERT_TRUE(image.Ok()) << Describe(image.Failure());
  EXPECT_LE(largestAsk, std::size_t{1} << 20);
  EXPECT_LT(largestAsk * 8, text.size());
  const std::uint64_t bytes = 200000 * 16;
  EXPECT_LE(image.Value().Data.Held(), 2 * bytes);
  ASSERT_EQ(image.Value().Segments.size(), 1u);
  EXPECT_EQ(image.Value().Segments[0].Bytes(), bytes);
}

// Records given backwards, over more than a block of held bytes, are put in
// address order once: one segment, its total, and any range's total, as
// records given in order make them.
TEST(ImageReader, RecordsGivenBackwardsMakeTheImageOfThoseInOrder) {
  std::vector<std::string> records;
  std::uint64_t total = 0, firstHalf = 0;
  for (int i = 0; i < 100000; ++i) {
    Bytes data(16);
    for (std::size_t j = 0; j < data.size(); ++j) data[j] = static_cast<std::uint8_t>(i * 7 + j);
    for (std::uint8_t b : data) total += b;
    if (i < 50000)
      for (std::uint8_t b : data) firstHalf += b;
    records.push_back(SRecord(3, 0x08000000u + 16u * i, data));
  }
  std::vector<std::string> backwards(records.rbegin(), records.rend());
  backwards.push_back(SRecord(7, 0, {}));
  records.push_back(SRecord(7, 0, {}));
  const ImageSumOptions half{{std::nullopt, {AddressRange{0x08000000, 0x08000000 + 16 * 50000 - 1}}, {}}, false};
  for (const auto* given : {&records, &backwards}) {
    auto image = ReadText(Lines(*given));
    ASSERT_TRUE(image.Ok()) << Describe(image.Failure());
    EXPECT_EQ(SegmentsOf(image.Value()), (std::vector<Seg>{{0x08000000, 0x08000000 + 16 * 100000 - 1, total}}));
    EXPECT_EQ(ImageTotal(image.Value(), half), firstHalf);
    EXPECT_LE(image.Value().Data.Held(), 2u * 16 * 100000);
  }
}

#ifdef __linux__
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer keeps freed memory and pads what is held
// The most memory this process has held since ResetPeak, in bytes.
std::uint64_t PeakBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Beside its bytes, an image costs 24 bytes a segment, while it is read too:
// a million one-byte segments, each two addresses apart, take less than 24 MB
// and the reading's few blocks of text (it took 80 MB when each had a piece too).
TEST(ImageReader, AMillionSegmentsCostTwentyFourBytesEach) {
  static_assert(sizeof(ImageSegment) == 24);
  constexpr std::uint32_t kSegments = 1'000'000;
  TempDir dir;
  std::string text;
  for (std::uint32_t i = 0; i < kSegments; ++i) text += SRecord(3, 2 * i, {static_cast<std::uint8_t>(i)}) + "\n";
  text += SRecord(7, 0, {}) + "\n";
  auto path = dir.Write("segments.srec", text);
  std::string().swap(text);
  ResetPeak();
  const std::uint64_t before = PeakBytes();
  auto image = ReadImage(U16(path));
  const std::uint64_t grown = PeakBytes() - before;
  ASSERT_TRUE(image.Ok()) << Describe(image.Failure());
  ASSERT_EQ(image.Value().Segments.size(), kSegments);
  constexpr std::uint64_t kReadingBytes = std::uint64_t{8} << 20;  // blocks of text and of bytes, a thread's stack
  EXPECT_LE(grown, std::uint64_t{kSegments} * sizeof(ImageSegment) + kReadingBytes);
  std::cout << "[ figures  ] " << kSegments << " one-byte segments: " << grown / kSegments
            << " bytes a segment at the peak\n";
}
#endif
#endif

// A source that fails mid-way is the file's failure, never a shorter image.
TEST(ImageReader, AFailingReadIsTheFileFailure) {
  std::string text = Lines({kData, kData, IntelEnd()});
  auto image = ReadImageFrom([&](std::span<unsigned char> buffer, std::uint64_t offset) -> Result<std::size_t> {
    if (offset > 0) return FileFailure{FailureKind::System, 5};
    std::size_t n = std::min<std::size_t>(buffer.size(), 10);
    std::memcpy(buffer.data(), text.data(), n);
    return n;
  });
  ASSERT_FALSE(image.Ok());
  EXPECT_EQ(image.Failure().Kind, ImageFailureKind::File);
  EXPECT_EQ(image.Failure().File.SystemError, 5);
}

#ifndef _WIN32
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

std::uint64_t PlainTotal(const std::string& bytes) {
  std::uint64_t total = 0;
  for (char b : bytes) total += static_cast<unsigned char>(b);
  return total;
}

void RunShell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

struct SrecCatCase {
  const char* name;
  friend void PrintTo(const SrecCatCase& c, std::ostream* os) { *os << c.name; }
  const char* output;  // srec_cat's output format
};

class ImageReaderOfSrecCat : public ::testing::TestWithParam<SrecCatCase> {};

// srec_cat writes the images; the reader finds the bytes that went in.
TEST_P(ImageReaderOfSrecCat, FindsTheSegmentsThatWentIn) {
  TempDir dir;
  std::string a = RandomBytes(100000, 1), b = RandomBytes(777, 2);
  auto aPath = dir.Write("a.bin", a), bPath = dir.Write("b.bin", b);
  auto out = dir / "image.txt";
  RunShell("srec_cat " + aPath.string() + " -binary -offset 0x08000000 " + bPath.string() +
           " -binary -offset 0x0801F000 -o " + out.string() + " " + GetParam().output);
  Result<Image, ImageFailure> image = ReadImage(U16(out));
  ASSERT_TRUE(image.Ok()) << Describe(image.Failure());
  EXPECT_EQ(SegmentsOf(image.Value()), (std::vector<Seg>{{0x08000000, 0x08000000 + 100000 - 1, PlainTotal(a)},
                                                         {0x0801F000, 0x0801F000 + 777 - 1, PlainTotal(b)}}));
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageReaderOfSrecCat,
                         ::testing::Values(SrecCatCase{"intel", "-intel"}, SrecCatCase{"intel_crlf", "-intel -crlf"},
                                           SrecCatCase{"motorola", "-motorola"},
                                           SrecCatCase{"motorola_s2", "-motorola -address-length=3"},
                                           SrecCatCase{"ti_txt", "-ti-txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// srec_cat too wraps a 02-addressed record within its segment and carries a
// 04-addressed one on past 64 KiB: both read the same bytes from these files.
TEST(ImageReader, ReadsRecordsAcross64KiBAsSrecCatDoes) {
  TempDir dir;
  const Bytes sixteen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int base : {2, 4}) {
    Bytes upper = base == 2 ? Bytes{0x10, 0x00} : Bytes{0x00, 0x01};
    auto hex =
        dir.Write("cross.hex", Lines({IntelRecord(base, 0, upper), IntelRecord(0, 0xFFF8, sixteen), IntelEnd()}));
    auto srec = dir / "cross.srec";
    RunShell("srec_cat " + hex.string() + " -intel -o " + srec.string() + " -motorola -address-length=4 2>/dev/null");
    auto ours = ReadImage(U16(hex));
    auto theirs = ReadImage(U16(srec));
    ASSERT_TRUE(ours.Ok() && theirs.Ok());
    EXPECT_EQ(SegmentsOf(ours.Value()), SegmentsOf(theirs.Value())) << "base record " << base;
  }
}

TEST(ImageReader, AFileThatCannotBeReadIsItsFileFailure) {
  TempDir dir;
  auto missing = ReadImage(U16(dir / "missing.hex"));
  ASSERT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Failure().Kind, ImageFailureKind::File);
  EXPECT_EQ(missing.Failure().File.Kind, FailureKind::Missing);
  auto folder = ReadImage(U16(dir.Path()));
  ASSERT_FALSE(folder.Ok());
  EXPECT_EQ(folder.Failure().File.Kind, FailureKind::NotRegularFile);
}

// Another program keeps rewriting the first record in place (with the same
// bytes, so every state of the file is a good image) while it is read.
TEST(ImageReader, AFileRewrittenWhileReadIsAChangedFile) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 400000; ++i) text += IntelRecord(0, static_cast<std::uint16_t>(i * 16), Bytes(16, 0xA5)) + "\n";
  text += IntelEnd() + "\n";
  auto path = dir.Write("big.hex", text);
  ASSERT_TRUE(ReadImage(U16(path)).Ok());
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    while (!stop) {
      if (::pwrite(fd, text.data(), 16, 0) == 16) ++writes;
    }
  });
  while (writes == 0) std::this_thread::yield();
  auto image = ReadImage(U16(path));
  stop = true;
  writer.join();
  ::close(fd);
  ASSERT_FALSE(image.Ok());
  EXPECT_EQ(image.Failure().Kind, ImageFailureKind::File);
  EXPECT_EQ(image.Failure().File.Kind, FailureKind::ChangedWhileReading);
}
#endif

}  // namespace
}  // namespace bytally
