// bytally-sum and every definition of a sum: CRCs, word sums, complements,
// a plain file at an address, exclusions, --all, and the tagged lines that
// -c checks again by their own definition. The CRCs are checked against a
// bit-at-a-time CRC written here from the catalogue's parameters, and against
// zlib where it is at hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/bytally_sum_run.h"

#ifdef BYTALLY_TEST_ZLIB
#include <zlib.h>
#endif

namespace bytally {
namespace {

using testing::BytallySum;
using testing::ProcessResult;

// A CRC one bit at a time, as the catalogue defines it.
std::uint64_t SlowCrc(const std::string& bytes, unsigned width, std::uint64_t poly, std::uint64_t init, bool refin,
                      bool refout, std::uint64_t xorout) {
  const std::uint64_t top = std::uint64_t{1} << (width - 1);
  const std::uint64_t mask = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
  auto reflect = [](std::uint64_t value, unsigned bits) {
    std::uint64_t out = 0;
    for (unsigned i = 0; i < bits; ++i) out |= ((value >> i) & 1) << (bits - 1 - i);
    return out;
  };
  std::uint64_t reg = init;
  for (unsigned char c : bytes) {
    std::uint64_t byte = refin ? reflect(c, 8) : c;
    for (int bit = 7; bit >= 0; --bit) {
      bool in = ((byte >> bit) & 1) != 0;
      bool out = (reg & top) != 0;
      reg = (reg << 1) & mask;
      if (in != out) reg ^= poly;
    }
  }
  if (refout) reg = reflect(reg, width);
  return (reg ^ xorout) & mask;
}
std::uint64_t Crc32(const std::string& bytes) {
  return SlowCrc(bytes, 32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF);
}
std::uint64_t Mpeg2(const std::string& bytes) { return SlowCrc(bytes, 32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0); }
// The STM32 CRC unit: MPEG-2 fed 32-bit little-endian words, most significant bit first.
std::uint64_t Stm32(std::string bytes) {
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    std::swap(bytes[i], bytes[i + 3]);
    std::swap(bytes[i + 1], bytes[i + 2]);
  }
  return Mpeg2(bytes);
}

std::string Hex(std::uint64_t value, int width = 0) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llX", width, static_cast<unsigned long long>(value));
  return text;
}

std::uint64_t Total(const std::string& bytes) {
  std::uint64_t total = 0;
  for (unsigned char c : bytes) total += c;
  return total;
}

// Intel HEX of blobs at their addresses (within one 64 KiB page above 0x08000000).
std::string IntelHex(const std::vector<std::pair<std::uint32_t, std::string>>& blobs) {
  auto record = [](unsigned type, unsigned address, const std::string& data) {
    std::string bytes{static_cast<char>(data.size()), static_cast<char>(address >> 8), static_cast<char>(address),
                      static_cast<char>(type)};
    bytes += data;
    unsigned sum = 0;
    std::string line = ":";
    for (unsigned char c : bytes) {
      sum += c;
      line += Hex(c, 2);
    }
    return line + Hex((0x100 - (sum & 0xFF)) & 0xFF, 2) + "\n";
  };
  std::string text = record(4, 0, std::string("\x08\x00", 2));
  for (const auto& [address, data] : blobs) {
    for (std::size_t at = 0; at < data.size(); at += 16) {
      text += record(0, (address + at) & 0xFFFF, data.substr(at, 16));
    }
  }
  return text + ":00000001FF\n";
}

std::string Pattern(std::size_t length, unsigned seed) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7919 + seed) % 251);
  return bytes;
}

class DefinitionCliTest : public testing::FolderTest {
 protected:
  void SetUp() override {
    a = Pattern(5001, 13);  // odd: the last 16-bit word and 32-bit word take FF
    b = Pattern(300, 77);
    hex = File("fw.hex", IntelHex({{0x08000000, a}, {0x08001400, b}}));
    bin = File("fw.bin", Pattern(100'003, 5));
  }
  std::string a, b, hex, bin;
};

TEST_F(DefinitionCliTest, OptionsThatCannotGoTogetherAreUsageErrorsSayingWhy) {
  struct Case {
    std::vector<std::string> Args;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {{"--crc=CRC-16/CCITT"}, "CRC-16/KERMIT、CRC-16/XMODEM、CRC-16/IBM-3740"},
      {{"--crc=CRC-31"}, "没有名为 CRC-31 的 CRC"},
      {{"--crc=width=32,poly=04C11DB7,init=0,refin=true,refout=true"}, "参数 xorout：未给出"},
      {{"--crc=width=12,poly=1,init=0,refin=true,refout=true,xorout=0"}, "参数 width：宽度须为"},
      {{"--crc=width=16,poly=11021,init=0,refin=true,refout=true,xorout=0"}, "参数 poly：超出了"},
      {{"--crc=width=16,poly=1021,init=0,refin=yes,refout=true,xorout=0"}, "参数 refin：须为 true 或 false"},
      {{"--crc=CRC-32", "--wrap"}, "CRC 不是和"},
      {{"--crc=CRC-32", "--words=16le"}, "CRC 不是和"},
      {{"--crc=CRC-32", "--crc=CRC-32C"}, "选项 --crc 只能给出一次"},
      {{"--words=16"}, "--words 需要 16le"},
      {{"--bits=32"}, "--bits 需要 8 或 16"},
      {{"--bits=8", "--wrap"}, "--bits 与 --wrap"},
      {{"--complement=ones"}, "--complement 只对保留位数的和取补"},
      {{"--complement=three", "--wrap"}, "--complement 需要 ones 或 twos"},
      {{"--base=0x1FFFFFFFF"}, "--base 需要一个十六进制地址"},
      {{"--base=0", "--image"}, "--base 把普通文件当作"},
      {{"--base=0", "--segments"}, "--segments 列出固件映像的各段及其字节和，不能与 --base 同时使用"},
      {{"--exclude=20-10"}, "--exclude 需要 起-止"},
      {{"--segments", "--crc=CRC-32"}, "不能与 --crc 同时使用"},
      {{"--segments", "--fill=FF"}, "--segments 给出每段自身字节的和，段内没有空隙可填，不能与 --fill 同时使用"},
      {{"--fill=0x100"}, "--fill 需要"},
      {{"--range=0x-0x8"}, "--range 需要"},
      {{"--report=r.txt", "--crc=CRC-32"}, "--report 只记录文件的字节和，不能与 --crc 同时使用"},
      {{"--check", "--words=16le"}, "选项 --words 不能与 --check 同时使用"},
      {{"--all", "--crc=CRC-32"}, "--all 输出一组固定的和，不能与 --crc 同时使用"},
      {{"--all", "--fill=FF"}, "不能与 --fill 同时使用"},
      {{"--all", "--tag"}, "不能与 --tag 同时使用"},
      {{"--all", "--report=r.txt"}, "--report 只记录文件的字节和，不能与 --all 同时使用"},
      {{"--crc=CRC-16/XMODEM", "--expect=12345"}, "--expect 的值超出了这种和的位数：12345"},
      {{"--c"}, "选项 --c 有歧义"},
      {{"--bi=8"}, "选项 --bi 有歧义"},
      {{"--e=1"}, "选项 --e 有歧义"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.Args;
    args.push_back(bin);
    ProcessResult run = BytallySum(args);
    EXPECT_EQ(run.ExitCode, 2) << c.Args[0] << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << c.Args[0] << ": " << run.Err;
    EXPECT_EQ(run.Out, "") << c.Args[0];
  }
  // Standard input can be read once: --all reads a file more than once.
  EXPECT_EQ(BytallySum({"--all"}, "abc").ExitCode, 2);
}

// A CRC of a plain file is the CRC of its bytes, by a preset's name in any
// case or by every parameter; a preset's own parameters are tagged by its name.
TEST_F(DefinitionCliTest, APlainFilesCrcIsTheCrcOfItsBytes) {
  const std::string bytes = testing::ReadAll(bin);
#ifdef BYTALLY_TEST_ZLIB
  ASSERT_EQ(Crc32(bytes), crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
#endif
  const std::string crc32Line = "CRC-32 (" + bin + ") = " + Hex(Crc32(bytes), 8) + "\n";
  EXPECT_EQ(BytallySum({"--crc=crc-32", bin}).Out, crc32Line);
  EXPECT_EQ(
      BytallySum({"--crc=width=32,poly=0x04C11DB7,init=FFFFFFFF,refin=true,refout=true,xorout=ffffffff", bin}).Out,
      crc32Line);
  EXPECT_EQ(BytallySum({"--crc", "CRC-32/MPEG-2", bin}).Out,
            "CRC-32/MPEG-2 (" + bin + ") = " + Hex(Mpeg2(bytes), 8) + "\n");
  const std::string crc64Line =
      "CRC-64/XZ (" + bin + ") = " + Hex(SlowCrc(bytes, 64, 0x42F0E1EBA9EA3693, ~0ull, true, true, ~0ull), 16) + "\n";
  EXPECT_EQ(BytallySum({"--crc=CRC-64/XZ", bin}).Out, crc64Line);
  // Parameters of no preset: a token of their own, which -c reads back.
  ProcessResult custom = BytallySum({"--crc=width=16,poly=8005,init=1234,refin=false,refout=true,xorout=00FF", bin});
  EXPECT_EQ(custom.Out, "CRC-W16-P8005-I1234-REFOUT-X00FF (" + bin +
                            ") = " + Hex(SlowCrc(bytes, 16, 0x8005, 0x1234, false, true, 0xFF), 4) + "\n");
  // -c reads every width back: 16 bits, 32 past 7FFFFFFF, 64.
  const std::string nine = File("nine", "123456789");
  File("SUMS", custom.Out + crc32Line + crc64Line + "CRC-32 (" + nine + ") = CBF43926\n");
  EXPECT_EQ(BytallySum({"-c", "--strict", (dir / "SUMS").string()}).Out,
            bin + ": OK\n" + bin + ": OK\n" + bin + ": OK\n" + nine + ": OK\n");
  // --expect takes a CRC in lower case with 0x, and compares it as a number.
  std::string lower = Hex(Crc32(bytes), 8);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ProcessResult expected = BytallySum({"--crc=CRC-32", "--expect=0x" + lower, bin});
  EXPECT_EQ(expected.ExitCode, 0) << expected.Err;
  EXPECT_EQ(expected.Out, bin + ": OK\n");
  ProcessResult wrong = BytallySum({"--crc=CRC-32", "--expect=0x" + Hex(Crc32(bytes) ^ 1), bin});
  EXPECT_EQ(wrong.ExitCode, 1);
  EXPECT_EQ(wrong.Out, bin + ": FAILED\n");
}

// An image's CRCs are over its data in address order; its word sum and the
// STM32 CRC take FF for a word's missing bytes; a .bin at --base is the same
// bytes at an address, and --exclude leaves addresses out.
TEST_F(DefinitionCliTest, AnImagesCrcAndWordSumLines) {
  const std::string data = a + b;
  EXPECT_EQ(BytallySum({"--image", "--crc=CRC-32", hex}).Out,
            "IMAGE/CRC-32 (" + hex + ") = " + Hex(Crc32(data), 8) + "\n");
  std::uint64_t words = 0;
  for (const std::string& blob : {a + "\xFF", b}) {
    for (std::size_t i = 0; i < blob.size(); i += 2) {
      words += static_cast<unsigned char>(blob[i]) | static_cast<unsigned>(static_cast<unsigned char>(blob[i + 1]))
                                                         << 8;
    }
  }
  EXPECT_EQ(BytallySum({"--image", "--words=16LE", hex}).Out,
            "IMAGE/WORDS-16LE/WRAP (" + hex + ") = " + Hex(words & 0xFFFFFFFF, 8) + "\n");
  const std::string span = a + std::string(0x1400 - a.size(), '\xFF') + b;
  EXPECT_EQ(BytallySum({"--fill=0xff", "--crc=stm32", hex}).Out,
            "IMAGE/FILL-FF/STM32 (" + hex + ") = " + Hex(Stm32(span), 8) + "\n");
  EXPECT_EQ(BytallySum({"--fill=FF", "--bits=16", "--complement=twos", hex}).Out,
            "IMAGE/FILL-FF/BITS-16/COMPLEMENT-TWOS (" + hex + ") = " + Hex((0x10000 - Total(span)) & 0xFFFF, 4) + "\n");

  const std::string binA = File("a.bin", a);
  EXPECT_EQ(BytallySum({"--base=0x08000000", "--crc=CRC-32", binA}).Out,
            "BASE-08000000/CRC-32 (" + binA + ") = " + Hex(Crc32(a), 8) + "\n");
  ProcessResult excluded =
      BytallySum({"--base=08000000", "--exclude=0x08000010-0x0800001F", "--exclude=08000000-08000003", "--wrap", binA});
  EXPECT_EQ(excluded.Out, "BASE-08000000/EXCLUDE-08000000-08000003/EXCLUDE-08000010-0800001F/WRAP (" + binA +
                              ") = " + Hex(Total(a) - Total(a.substr(0, 4)) - Total(a.substr(16, 16)), 8) + "\n");
  // --range given twice: the union.
  EXPECT_EQ(BytallySum({"--range=08001400-0800140F", "--range=0x08000000-0x08000007", hex}).Out,
            "IMAGE/RANGE-08000000-08000007/RANGE-08001400-0800140F (" + hex +
                ") = " + Hex(Total(a.substr(0, 8)) + Total(b.substr(0, 16))) + "\n");
}

// Every hex value of every option is read as --expect reads one: with or
// without 0x, in any case, with leading zeros.
TEST_F(DefinitionCliTest, EveryHexValueTakesWhatExpectTakes) {
  const struct {
    std::vector<std::string> plain, given;
  } cases[] = {
      {{"--fill=FF"}, {"--fill=0xff"}},
      {{"--fill=FF"}, {"--fill=0X00FF"}},
      {{"--range=08000000-0807FFFF"}, {"--range=0x08000000-0x0807FFFF"}},
      {{"--range=08000000-0807FFFF"}, {"--range=0x0008000000-000807ffff"}},
      {{"--image", "--exclude=08000000-08000003"}, {"--image", "--exclude=0x008000000-0X08000003"}},
      {{"--base=08000000", "--wrap"}, {"--base=0x0008000000", "--wrap"}},
  };
  for (const auto& c : cases) {
    const std::string& file = c.plain[0].starts_with("--base") ? bin : hex;
    std::vector<std::string> plain = c.plain, given = c.given;
    plain.push_back(file);
    given.push_back(file);
    ProcessResult expected = BytallySum(plain), run = BytallySum(given);
    ASSERT_EQ(expected.ExitCode, 0) << c.plain[0] << expected.Err;
    EXPECT_EQ(run.ExitCode, 0) << c.given[0] << run.Err;
    EXPECT_EQ(run.Out, expected.Out) << c.given[0];
  }
}

// --segments with --fill is refused in English too, saying why.
TEST_F(DefinitionCliTest, SegmentsWithFillSaysWhyInEnglish) {
  ProcessResult run = testing::BytallySumIn("C", {"--segments", "--fill=FF", hex});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(
      run.Err.find("each segment's sum of its own bytes, which have no gaps to fill: it cannot be given with --fill"),
      std::string::npos)
      << run.Err;
}

// An image's sum past 7FFFFFFF is said to be the image's under its
// definition, not the file's bytes, with --wrap as the way to the number
// programmers show; a plain file's overflow still blames its bytes.
TEST_F(DefinitionCliTest, AnImageSumsOverflowNamesTheDefinitionAndWrap) {
  const std::string full = File("ff.bin", std::string(9'000'000, '\xFF'));
  const std::string image = "校验和溢出：映像按其定义求得的和超过 7FFFFFFF；加上 --wrap 可得编程器显示的 32 位数";
  const std::string file = "校验和溢出：文件字节之和超过 7FFFFFFF";
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--fill=FF", "--range=0-FFFFFFFF", hex}, image},
      {{"--base=0", full}, image},
      {{full}, file},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySum(c.args);
    EXPECT_EQ(run.ExitCode, 1) << c.args[0];
    EXPECT_EQ(run.Out, "") << c.args[0];
    EXPECT_EQ(run.Err, "bytally-sum: " + c.args.back() + ": " + c.says + "\n") << c.args[0];
  }
  ProcessResult english = testing::BytallySumIn("C", {"--fill=FF", "--range=0-FFFFFFFF", hex});
  EXPECT_EQ(english.Err, "bytally-sum: " + hex +
                             ": sum overflow: the image's sum under its definition passes 7FFFFFFF; --wrap gives the "
                             "32-bit number programmers show\n");
  // What --wrap gives: the data and FF in every other address of the 4 GiB, modulo 2^32.
  const std::uint64_t filled = Total(a) + Total(b) + ((std::uint64_t{1} << 32) - a.size() - b.size()) * 0xFF;
  EXPECT_EQ(BytallySum({"--fill=FF", "--range=0-FFFFFFFF", "--wrap", hex}).Out,
            "IMAGE/FILL-FF/RANGE-00000000-FFFFFFFF/WRAP (" + hex + ") = " + Hex(filled & 0xFFFFFFFF, 8) + "\n");
}

// --all gives a fixed set, each line tagged; -c checks every line again,
// and each of a file fails once one of its data bytes changes.
TEST_F(DefinitionCliTest, AllOfAFileAndOfAnImageIsCheckedAgainLineByLine) {
  ProcessResult all = BytallySum({"--all", hex, bin});
  ASSERT_EQ(all.ExitCode, 0) << all.Err;
  const std::string bytes = testing::ReadAll(bin);
  const std::string span = a + std::string(0x1400 - a.size(), '\xFF') + b;
  const std::string data = a + b;
  std::string imageLines = "IMAGE/WRAP (" + hex + ") = " + Hex(Total(data), 8) + "\n" + "IMAGE/FILL-FF/WRAP (" + hex +
                           ") = " + Hex(Total(span), 8) + "\n" + "IMAGE/CRC-32 (" + hex + ") = " + Hex(Crc32(data), 8) +
                           "\n" + "IMAGE/CRC-32/MPEG-2 (" + hex + ") = " + Hex(Mpeg2(data), 8) + "\n" +
                           "IMAGE/FILL-FF/STM32 (" + hex + ") = " + Hex(Stm32(span), 8) + "\n";
  std::string plainLines = "BYTALLY (" + bin + ") = " + Hex(Total(bytes)) + "\n" + "WRAP (" + bin +
                           ") = " + Hex(Total(bytes), 8) + "\n" + "CRC-32 (" + bin + ") = " + Hex(Crc32(bytes), 8) +
                           "\n" + "CRC-32/MPEG-2 (" + bin + ") = " + Hex(Mpeg2(bytes), 8) + "\n" + "CRC-32C (" + bin +
                           ") = " + Hex(SlowCrc(bytes, 32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF), 8) + "\n";
  ASSERT_EQ(all.Out.substr(0, imageLines.size()), imageLines);
  EXPECT_EQ(all.Out.find("IMAGE/WORDS-16LE/WRAP (" + hex + ") = "), imageLines.size());
  EXPECT_EQ(all.Out.substr(all.Out.size() - plainLines.size()), plainLines);

  const std::string list = File("SUMS", all.Out);
  ProcessResult check = BytallySum({"-c", "--strict", list});
  EXPECT_EQ(check.ExitCode, 0) << check.Err;
  std::string ok;
  for (int i = 0; i < 6; ++i) ok += hex + ": OK\n";
  for (int i = 0; i < 5; ++i) ok += bin + ": OK\n";
  EXPECT_EQ(check.Out, ok);

  std::string changed = a;
  changed[4000] = static_cast<char>(changed[4000] ^ 0x01);
  File("fw.hex", IntelHex({{0x08000000, changed}, {0x08001400, b}}));
  check = BytallySum({"-c", list});
  EXPECT_EQ(check.ExitCode, 1);
  std::string failed;
  for (int i = 0; i < 6; ++i) failed += hex + ": FAILED\n";
  EXPECT_EQ(check.Out, failed + ok.substr(6 * (hex.size() + 5)));

  // A byte sum past 7FFFFFFF has no number: its line is left out, WRAP gives the total.
  const std::string big = File("big.bin", std::string(9'000'000, '\xFF'));
  ProcessResult over = BytallySum({"--all", big});
  EXPECT_EQ(over.ExitCode, 0) << over.Err;
  EXPECT_TRUE(over.Out.starts_with("WRAP (" + big + ") = " + Hex(9'000'000ull * 255 % (1ull << 32), 8) + "\nCRC-32 ("))
      << over.Out;
  EXPECT_EQ(BytallySum({"-c", File("BIG", over.Out)}).ExitCode, 0);

  // One segment, no gaps: no filled sum of the span.
  const std::string one = File("one.hex", IntelHex({{0x08000000, a}}));
  EXPECT_EQ(BytallySum({"--all", one}).Out.find("FILL-FF/WRAP"), std::string::npos);
}

// A tag Bytally can't read is no line of its own: improperly formatted, never OK.
TEST_F(DefinitionCliTest, ATamperedTagIsAnImproperlyFormattedLine) {
  const std::string good = BytallySum({"--crc=CRC-32", bin}).Out;
  const std::string value = good.substr(good.rfind(' ') + 1);
  const std::vector<std::string> tampered = {
      "CRC-33 (" + bin + ") = " + value,
      "crc-32 (" + bin + ") = " + value,
      "CRC-16/XMODEM (" + bin + ") = " + value,      // 32 bits for a 16-bit CRC
      "IMAGE/CRC-32/WRAP (" + bin + ") = " + value,  // a CRC is no sum
      "WRAP/IMAGE (" + bin + ") = " + value,         // parts out of order
      "CRC-32 (" + bin + ") = 0x" + value,           // not as bytally-sum writes it
      "BASE-08000000/IMAGE/CRC-32 (" + bin + ") = " + value,
  };
  for (const std::string& line : tampered) {
    File("SUMS", good + line);
    ProcessResult run = BytallySum({"-c", "--strict", (dir / "SUMS").string()});
    EXPECT_EQ(run.ExitCode, 1) << line;
    EXPECT_EQ(run.Out, bin + ": OK\n") << line;
    EXPECT_NE(run.Err.find("1 行格式不正确"), std::string::npos) << line << run.Err;
  }
}

// A hostile name stays on its own escaped line on every new line, and -c finds the file again.
TEST_F(DefinitionCliTest, HostileNamesCannotSplitTheNewLines) {
  const std::string name = File("a\nb\\c <b>\x01", "123456789");
  ProcessResult crc = BytallySum({"--crc=CRC-32", name});
  const std::string escaped = (dir / "a\\nb\\\\c <b>\\001").string();
  EXPECT_EQ(crc.Out, "\\CRC-32 (" + escaped + ") = CBF43926\n");
  ProcessResult all = BytallySum({"--all", name});
  ASSERT_EQ(all.ExitCode, 0) << all.Err;
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = all.Out.find('\n', at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 5u);
  EXPECT_TRUE(
      all.Out.ends_with("\\CRC-32/MPEG-2 (" + escaped + ") = 0376E6E7\n\\CRC-32C (" + escaped + ") = E3069283\n"))
      << all.Out;
  const std::string list = File("SUMS", all.Out);
  ProcessResult check = BytallySum({"-c", "--strict", list});
  EXPECT_EQ(check.ExitCode, 0) << check.Err;
  ProcessResult zero = BytallySum({"--all", "-z", name});
  EXPECT_NE(zero.Out.find(std::string("CRC-32 (") + name + ") = CBF43926" + std::string(1, '\0')), std::string::npos);
}

}  // namespace
}  // namespace bytally
