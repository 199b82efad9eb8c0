#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "check/base/language.h"

namespace bytally {

// A text that counts, its count the first value: English says "1 file" and
// "2 files", Chinese has one form ("1 个文件").
struct Counted {
  Bilingual Many;
  std::u16string_view EnglishOne;
};

}  // namespace bytally

// Every text bytally-sum prints, in both languages. "{}" stands for the
// values Say fills in, in order. OK and FAILED are not here: scripts read
// them, so they are the same in every language.
namespace bytally::messages {

inline constexpr Bilingual kUsage{
    u"用法：bytally-sum [选项] [文件...]\n"
    u"      bytally-sum -c [选项] [清单...]\n",
    u"usage: bytally-sum [OPTION]... [FILE]...\n"
    u"       bytally-sum -c [OPTION]... [LIST]...\n"};
inline constexpr Bilingual kHelp{
    u"以大写十六进制打印每个文件的字节和（文件为 - 或未给出时读取标准输入）。\n"
    u"\n"
    u"      --report 报告    把每次成功校验的带日期记录追加到报告\n"
    u"  -z, --zero           每行以 NUL 结束，文件名原样输出（不转义）\n"
    u"  -b, --binary         在文件名前标 *，如 sha256sum -b（字节和不分文本与二进制）\n"
    u"  -t, --text           文件名前不加标记（默认）\n"
    u"      --tag            输出 BSD 风格的行：BYTALLY (文件) = 和\n"
    u"      --no-names       只输出和，不输出文件名\n"
    u"      --num-threads=N  求和最多使用 N 个线程（N 不小于 1），用于共享的 CI 机器\n"
    u"\n"
    u"固件映像（Intel HEX、Motorola S-record、TI-TXT、ELF，按内容识别）：\n"
    u"      --image          给出映像数据字节之和（编程器所示的校验和），而非文件字节和\n"
    u"      --fill=XX        最低与最高数据地址之间无数据的地址按字节 XX 计入（闪存为 FF）\n"
    u"      --range=起-止    只计入该地址范围（十六进制，含止）；与 --fill 同用时整个范围都计入\n"
    u"      --segments       每段一行：起始-结束 字节数 和，其后为起始地址\n"
    u"      --wrap           以 32 位无符号数相加（模 2^32，八位十六进制），不会溢出；也用于普通文件\n"
    u"      --range 可多次给出（取并集）；--exclude=起-止 不计入也不填充这些地址（可多次给出）\n"
    u"      --base=地址      把普通文件（如 .bin）当作位于该地址的单段映像\n"
    u"\n"
    u"和与 CRC 的定义（普通文件与映像都可用）：\n"
    u"      --crc=名称       CRC 而非和：CRC-32、CRC-32/MPEG-2、CRC-32C、CRC-16/XMODEM、\n"
    u"                       CRC-16/MODBUS、CRC-64/XZ、STM32（STM32 的 CRC 单元）等，不分大小写；\n"
    u"                       或写出全部参数：width=32,poly=04C11DB7,init=FFFFFFFF,\n"
    u"                       refin=true,refout=true,xorout=FFFFFFFF\n"
    u"      --words=16le|16be|32le|32be  按字相加（缺字节按填充字节，默认 FF），保留 32 位\n"
    u"      --bits=8|16      和只保留 8 或 16 位\n"
    u"      --complement=ones|twos  保留位数的和（--bits 或 --wrap）取反码或补码\n"
    u"      --all            每个文件输出一组固定的和：映像为 IMAGE/WRAP、有间隙时\n"
    u"                       IMAGE/FILL-FF/WRAP、IMAGE/CRC-32、IMAGE/CRC-32/MPEG-2、\n"
    u"                       IMAGE/FILL-FF/STM32、IMAGE/WORDS-16LE/WRAP；普通文件为\n"
    u"                       BYTALLY（超过 7FFFFFFF 时略去）、WRAP、CRC-32、CRC-32/MPEG-2、CRC-32C\n"
    u"      --expect=和      与给出的值比较唯一文件的和，输出 文件: OK 或 文件: FAILED\n"
    u"  十六进制的值都可带或不带 0x。--fill、--range、--exclude、--segments 意味着 --image\n"
    u"  （有 --base 时除外）。带定义的和输出为 标签 (文件) = 和，如\n"
    u"  IMAGE/FILL-FF (fw.hex) = 1A2B3C、CRC-32 (fw.bin) = CBF43926，-c 按每行的标签再次校验。\n"
    u"  --report 只记录文件的字节和，不能与上述定义和的选项同用。\n"
    u"  -c, --check          再次校验清单中的文件：bytally-sum 输出的和清单，\n"
    u"                       或报告（每个路径取最新的记录）；清单为 - 或未给出时读取标准输入\n"
    u"  -b、-t、--tag、--no-names 只用于求和；--tag 不能与 -t 同用。\n"
    u"\n"
    u"仅用于校验：\n"
    u"      --ignore-missing 不存在的文件不算失败，也不输出\n"
    u"      --quiet          不输出 OK 行\n"
    u"      --status         不输出任何内容，只以退出码表示结果\n"
    u"      --strict         清单中有格式不正确的行时以 1 退出\n"
    u"  -w, --warn           指出清单中每个格式不正确的行（清单:行号）\n"
    u"\n"
    u"  -h, --help           显示此帮助\n"
    u"      --version        显示版本\n"
    u"      --               其后的参数都是文件名\n"
    u"\n"
    u"退出码：0 全部成功；1 有文件校验失败、无法读取或无法记录；2 用法错误。\n",
    u"Print the byte sum of each FILE in upper-case hex (standard input for - or no FILE).\n"
    u"\n"
    u"      --report REPORT  append a dated record of each successful check to REPORT\n"
    u"  -z, --zero           end each output line with NUL and print names as they are\n"
    u"  -b, --binary         mark each name with *, as sha256sum -b does (a byte sum\n"
    u"                       has no text or binary mode)\n"
    u"  -t, --text           leave names unmarked (the default)\n"
    u"      --tag            print BSD-style lines: BYTALLY (FILE) = SUM\n"
    u"      --no-names       print the sums alone, without the names\n"
    u"      --num-threads=N  sum on at most N threads (N at least 1), for shared CI\n"
    u"                       machines\n"
    u"\n"
    u"Firmware images (Intel HEX, Motorola S-record, TI-TXT, ELF, told by their content):\n"
    u"      --image          the sum of the image's data bytes (the checksum programmers\n"
    u"                       show), not of the file's bytes\n"
    u"      --fill=XX        count the addresses without data between the lowest and the\n"
    u"                       highest address with data as the byte XX (FF for flash)\n"
    u"      --range=START-END  count only these addresses (hex, END included); with\n"
    u"                       --fill, every address of the range counts\n"
    u"      --segments       one line a segment: START-END BYTES SUM, then the start address\n"
    u"      --wrap           add into an unsigned 32-bit total modulo 2^32 (eight hex\n"
    u"                       digits), which never overflows; for plain files too\n"
    u"      --range may be given more than once (the union); --exclude=START-END (also\n"
    u"                       repeatable) leaves addresses out, neither summed nor filled\n"
    u"      --base=ADDR      read a plain file (a .bin) as an image of one segment at ADDR\n"
    u"\n"
    u"Definitions of sums and CRCs (for plain files and images alike):\n"
    u"      --crc=NAME       a CRC, not a sum: CRC-32, CRC-32/MPEG-2, CRC-32C,\n"
    u"                       CRC-16/XMODEM, CRC-16/MODBUS, CRC-64/XZ, STM32 (the STM32\n"
    u"                       CRC unit) and more, in any case; or every parameter:\n"
    u"                       width=32,poly=04C11DB7,init=FFFFFFFF,refin=true,\n"
    u"                       refout=true,xorout=FFFFFFFF\n"
    u"      --words=16le|16be|32le|32be  add words (a missing byte is the fill byte, FF\n"
    u"                       by default), kept to 32 bits\n"
    u"      --bits=8|16      keep the total to 8 or 16 bits\n"
    u"      --complement=ones|twos  the one's or two's complement of a kept total\n"
    u"                       (--bits or --wrap)\n"
    u"      --all            a fixed set of sums of each FILE: of an image IMAGE/WRAP,\n"
    u"                       IMAGE/FILL-FF/WRAP where it has gaps, IMAGE/CRC-32,\n"
    u"                       IMAGE/CRC-32/MPEG-2, IMAGE/FILL-FF/STM32 and\n"
    u"                       IMAGE/WORDS-16LE/WRAP; of a plain file BYTALLY (left out\n"
    u"                       past 7FFFFFFF), WRAP, CRC-32, CRC-32/MPEG-2 and CRC-32C\n"
    u"      --expect=SUM     compare the one FILE's sum with SUM: FILE: OK or FILE: FAILED\n"
    u"  Every hex value may be written with or without 0x. --fill, --range, --exclude\n"
    u"  and --segments imply --image (but with --base). A sum by such a definition is\n"
    u"  printed as TAG (FILE) = SUM, e.g. IMAGE/FILL-FF (fw.hex) = 1A2B3C or\n"
    u"  CRC-32 (fw.bin) = CBF43926, and -c checks each line again by its tag. --report\n"
    u"  records file sums only: it is not given with the options that define a sum.\n"
    u"  -c, --check          check again the files of each LIST: a list of sums that\n"
    u"                       bytally-sum printed, or a report (the newest record of\n"
    u"                       each path); standard input for - or no LIST\n"
    u"  -b, -t, --tag and --no-names are for summing only, and --tag not with -t.\n"
    u"\n"
    u"Only when checking:\n"
    u"      --ignore-missing a missing file is no failure and prints nothing\n"
    u"      --quiet          print no OK lines\n"
    u"      --status         print nothing: the exit code alone tells\n"
    u"      --strict         exit 1 for an improperly formatted line in a list\n"
    u"  -w, --warn           name each improperly formatted line of a list (LIST:N)\n"
    u"\n"
    u"  -h, --help           show this help\n"
    u"      --version        show the version\n"
    u"      --               every argument after it is a file name\n"
    u"\n"
    u"Exit codes: 0 all went well; 1 a file failed its check, could not be read or\n"
    u"could not be recorded; 2 a usage error.\n"};
inline constexpr Bilingual kTryHelp{u"请用 bytally-sum --help 查看用法", u"Try 'bytally-sum --help' for more."};
// The lines of --version after the program's name and version: the
// copyright and the licence, as LICENSE gives them.
inline constexpr Bilingual kVersionNotice{
    u"Copyright (c) 2026 The Bytally developers\n"
    u"许可证 MIT：<https://opensource.org/licenses/MIT>。\n"
    u"本软件是自由软件：您可以自由修改和重新发布它。\n"
    u"在法律允许的范围内，不提供任何担保。\n",
    u"Copyright (c) 2026 The Bytally developers\n"
    u"License MIT: <https://opensource.org/licenses/MIT>.\n"
    u"This is free software: you are free to change and redistribute it.\n"
    u"There is NO WARRANTY, to the extent permitted by law.\n"};

// Usage errors.
inline constexpr Bilingual kUnknownOption{u"未知选项 {}", u"unknown option {}"};
inline constexpr Bilingual kNeedsValue{u"选项 {} 需要一个值", u"option {} needs a value"};
inline constexpr Bilingual kTakesNoValue{u"选项 {} 不带值", u"option {} takes no value"};
inline constexpr Bilingual kReportIsDash{u"--report 需要文件名，不能是 -（名为 - 的文件请写作 ./-）",
                                         u"--report needs a file name, not - (name ./- for a file called -)"};
inline constexpr Bilingual kGivenTwice{u"选项 {} 只能给出一次", u"option {} can be given once only"};
inline constexpr Bilingual kCheckWithReport{u"--check 不能与 --report 同时使用",
                                            u"--check cannot be given with --report"};
inline constexpr Bilingual kReportRecordsFileSums{u"--report 只记录文件的字节和，不能与 {} 同时使用",
                                                  u"--report records file sums only: it cannot be given with {}"};
inline constexpr Bilingual kNotWhenChecking{
    u"选项 {} 不能与 --check 同时使用（清单的每一行自带其定义）",
    u"option {} cannot be given with --check (each line of a list names its own)"};
inline constexpr Bilingual kBadFill{u"--fill 需要一个十六进制字节，如 FF：{}",
                                    u"--fill needs a byte in hex, such as FF: {}"};
inline constexpr Bilingual kBadRange{
    u"--range 需要 起-止 形式的十六进制地址（止不小于起），如 08000000-0801FFFF：{}",
    u"--range needs hex addresses START-END (END not below START), such as 08000000-0801FFFF: {}"};
inline constexpr Bilingual kExpectNotASum{u"--expect 需要一个十六进制的和：{}", u"--expect needs a sum in hex: {}"};
inline constexpr Bilingual kExpectOneFile{u"--expect 只比较一个文件的和",
                                          u"--expect compares the sum of one file only"};
inline constexpr Bilingual kExpectWithSegments{u"--expect 不能与 --segments 同时使用",
                                               u"--expect cannot be given with --segments"};
inline constexpr Bilingual kOnlyWhenChecking{u"选项 {} 只用于 --check", u"option {} is meaningful only with --check"};
inline constexpr Bilingual kMeaninglessWhenChecking{u"选项 {} 在校验时没有意义（清单的每一行自带其写法）",
                                                    u"option {} is meaningless when checking (each line of a list "
                                                    u"is read as it was written)"};
inline constexpr Bilingual kGivenWith{u"{} 不能与 {} 同时使用", u"{} cannot be given with {}"};
inline constexpr Bilingual kBadThreadCount{u"--num-threads 需要不小于 1 的线程数：{}",
                                           u"--num-threads needs a number of threads, 1 or more: {}"};
inline constexpr Bilingual kAmbiguousOption{u"选项 {} 有歧义，可能是：{}",
                                            u"option {} is ambiguous; possibilities: {}"};
inline constexpr Bilingual kUnknownCrc{
    u"--crc：没有名为 {} 的 CRC（可用：{}；或写出全部参数 width=…,poly=…,init=…,refin=…,refout=…,xorout=…）",
    u"--crc: no CRC is named {} (the names: {}; or name every parameter: "
    u"width=…,poly=…,init=…,refin=…,refout=…,xorout=…)"};
inline constexpr Bilingual kListSeparator{u"、", u", "};  // between the names of a list
inline constexpr Bilingual kAmbiguousCrc{u"--crc：{} 可以指几种 CRC，请选其一：{}",
                                         u"--crc: {} names several CRCs; choose one of: {}"};
inline constexpr Bilingual kCrcParameter{u"--crc：参数 {}：{}", u"--crc: parameter {}: {}"};
inline constexpr Bilingual kCrcNotAParameter{u"不是 width、poly、init、refin、refout、xorout 之一（写作 名=值）",
                                             u"is none of width, poly, init, refin, refout, xorout (write name=value)"};
inline constexpr Bilingual kCrcRepeated{u"给出了两次", u"is given twice"};
inline constexpr Bilingual kCrcMissing{u"未给出（六个参数都要写出）", u"is not given (every one of the six must be)"};
inline constexpr Bilingual kCrcNotAWidth{u"宽度须为 8、16、32 或 64", u"the width must be 8, 16, 32 or 64"};
inline constexpr Bilingual kCrcNotHex{u"需要十六进制数（可带 0x）", u"needs a number in hex (0x or not)"};
inline constexpr Bilingual kCrcTooWide{u"超出了 CRC 的宽度", u"is wider than the CRC"};
inline constexpr Bilingual kCrcZeroPoly{u"多项式不能为 0", u"the polynomial cannot be 0"};
inline constexpr Bilingual kCrcNotTrueOrFalse{u"须为 true 或 false", u"must be true or false"};
inline constexpr Bilingual kBadWords{u"--words 需要 16le、16be、32le 或 32be：{}",
                                     u"--words needs 16le, 16be, 32le or 32be: {}"};
inline constexpr Bilingual kBadBits{u"--bits 需要 8 或 16（32 位请用 --wrap）：{}",
                                    u"--bits needs 8 or 16 (for 32 bits use --wrap): {}"};
inline constexpr Bilingual kBadComplement{u"--complement 需要 ones 或 twos：{}",
                                          u"--complement needs ones or twos: {}"};
inline constexpr Bilingual kBadBase{u"--base 需要一个十六进制地址，如 08000000：{}",
                                    u"--base needs an address in hex, such as 08000000: {}"};
inline constexpr Bilingual kBadExclude{
    u"--exclude 需要 起-止 形式的十六进制地址（止不小于起），如 0800FFFC-0800FFFF：{}",
    u"--exclude needs hex addresses START-END (END not below START), such as 0800FFFC-0800FFFF: {}"};
inline constexpr Bilingual kBaseWithImage{
    u"--base 把普通文件当作位于该地址的映像，--image 与 --segments 读取固件映像：不能同时使用",
    u"--base reads a plain file as an image at an address, --image and --segments read a firmware image: they "
    u"cannot be given together"};
inline constexpr Bilingual kBitsWithWrap{u"--bits 与 --wrap 都规定和保留的位数，只能给出其一",
                                         u"--bits and --wrap each say how many bits a total keeps: give one of them"};
inline constexpr Bilingual kComplementWithoutKept{
    u"--complement 只对保留位数的和取补：请同时给出 --bits 或 --wrap",
    u"--complement complements a total kept to some bits: give --bits or --wrap with it"};
inline constexpr Bilingual kCrcWithSum{u"CRC 不是和：--crc 不能与 --words、--bits、--wrap、--complement 同时使用",
                                       u"a CRC is not a sum: --crc cannot be given with --words, --bits, --wrap or "
                                       u"--complement"};
inline constexpr Bilingual kAllWith{u"--all 输出一组固定的和，不能与 {} 同时使用",
                                    u"--all prints a fixed set of sums: it cannot be given with {}"};
inline constexpr Bilingual kSegmentsWith{u"--segments 列出固件映像的各段及其字节和，不能与 {} 同时使用",
                                         u"--segments lists a firmware image's segments and their byte sums: it "
                                         u"cannot be given with {}"};
inline constexpr Bilingual kSegmentsWithFill{
    u"--segments 给出每段自身字节的和，段内没有空隙可填，不能与 --fill 同时使用",
    u"--segments gives each segment's sum of its own bytes, which have no gaps to fill: it cannot be given with "
    u"--fill"};
inline constexpr Bilingual kImageSumOverflow{
    u"校验和溢出：映像按其定义求得的和超过 7FFFFFFF；加上 --wrap 可得编程器显示的 32 位数",
    u"sum overflow: the image's sum under its definition passes 7FFFFFFF; --wrap gives the 32-bit number "
    u"programmers show"};
inline constexpr Bilingual kAllReadsFiles{u"--all 要多次读取每个文件，不能读取标准输入",
                                          u"--all reads each file more than once: it cannot read standard input"};
inline constexpr Bilingual kExpectTooWide{u"--expect 的值超出了这种和的位数：{}",
                                          u"--expect gives more bits than a sum of this definition has: {}"};

// While summing and checking.
inline constexpr Bilingual kWrittenNotSynced{u"记录已写入，但未能确认已保存到磁盘：",
                                             u"the record was written, but the disk did not confirm it: "};
inline constexpr Bilingual kReportUnprotected{
    u"报告旁无法创建锁文件：每条记录写入后都会读回核对，但其他计算机的写入不受阻止",
    u"no lock file can be made beside the report: each record is read back once written, but writers on other "
    u"machines are not kept out"};
inline constexpr Bilingual kOutputFailed{u"写入标准输出失败：{}", u"writing to standard output failed: {}"};
inline constexpr Bilingual kReadsStandardInput{
    u"正在读取标准输入；输入结束请按 Ctrl+Z 再按 Enter（用 --help 查看用法）",
    u"reading standard input; end it with Ctrl+Z then Enter (--help shows the usage)"};
inline constexpr Bilingual kNoMatch{u"没有与之匹配的文件", u"no file matches"};
inline constexpr Bilingual kNotWholeRecord{u"不是完整的检查记录", u"not a whole check record"};
inline constexpr Bilingual kImproperLine{u"格式不正确的行", u"improperly formatted line"};
inline constexpr Bilingual kNoRecords{u"没有检查记录", u"no check records"};
inline constexpr Bilingual kNoSumLines{u"没有格式正确的校验和行", u"no properly formatted sum lines"};
inline constexpr Bilingual kStandardInputSkipped{u"标准输入的记录无法再次校验，已跳过",
                                                 u"a record of standard input can't be checked again: skipped"};
inline constexpr Bilingual kStreamSkipped{u"是数据流，无法再次校验，已跳过",
                                          u"is a stream, which can't be checked again: skipped"};
inline constexpr Bilingual kRecordedNoSum{u"记录的是“{}”而不是校验和，无法再次校验，已跳过",
                                          u"the record holds \"{}\", not a sum, and can't be checked again: skipped"};
inline constexpr Bilingual kExpectMismatch{u"校验和不符（期望 {}，现在 {}）", u"sum differs (expected {}, now {})"};
inline constexpr Bilingual kMismatch{u"校验和不符（记录 {}，现在 {}）", u"sum differs (recorded {}, now {})"};
inline constexpr Bilingual kNothingChecked{u"没有可再次校验的文件", u"no file was checked"};
inline constexpr Counted kSummary{{u"已校验 {} 个文件，{} 个失败", u"{} files checked, {} failed"},
                                  u"{} file checked, {} failed"};
inline constexpr Counted kSummaryDamaged{{u"，报告中 {} 处不是完整的检查记录", u", {} not whole check records"},
                                         u", {} not whole check record"};
inline constexpr Counted kSummaryImproper{{u"，{} 行格式不正确", u", {} improperly formatted lines"},
                                          u", {} improperly formatted line"};
// The verdict of a file that could not be opened or read, as sha256sum -c
// gives it; FAILED first in both, for the scripts that look for it.
inline constexpr Bilingual kFailedOpenOrRead{u"FAILED 无法打开或读取", u"FAILED open or read"};
inline constexpr Bilingual kOtherToolsList{
    u"（看来是 {} 的清单，每行 {} 位十六进制数；bytally-sum 校验的是字节和）",
    u" (these look like {} lines, {} hex digits each; bytally-sum checks byte sums)"};
inline constexpr Bilingual kOtherToolsDecimalList{u"（看来是 {} 的清单；bytally-sum 校验的是字节和）",
                                                  u" (these look like {} lines; bytally-sum checks byte sums)"};
inline constexpr Bilingual kStandardInputIsTheList{u"标准输入已作为清单读取，无法校验，已跳过",
                                                   u"standard input was read as a list and can't be checked: skipped"};
inline constexpr Bilingual kStandardInputReadOnce{
    u"标准输入已为另一种和读取过一次，无法再次读取，已跳过",
    u"standard input was read once for another kind of sum and can't be read again: skipped"};

// Every message above, for the test that each has both languages.
inline constexpr std::array kAll{
    &kUsage,
    &kHelp,
    &kTryHelp,
    &kVersionNotice,
    &kUnknownOption,
    &kNeedsValue,
    &kTakesNoValue,
    &kReportIsDash,
    &kGivenTwice,
    &kCheckWithReport,
    &kReportRecordsFileSums,
    &kNotWhenChecking,
    &kBadFill,
    &kBadRange,
    &kExpectNotASum,
    &kExpectOneFile,
    &kExpectWithSegments,
    &kOnlyWhenChecking,
    &kMeaninglessWhenChecking,
    &kGivenWith,
    &kBadThreadCount,
    &kAmbiguousOption,
    &kUnknownCrc,
    &kListSeparator,
    &kAmbiguousCrc,
    &kCrcParameter,
    &kCrcNotAParameter,
    &kCrcRepeated,
    &kCrcMissing,
    &kCrcNotAWidth,
    &kCrcNotHex,
    &kCrcTooWide,
    &kCrcZeroPoly,
    &kCrcNotTrueOrFalse,
    &kBadWords,
    &kBadBits,
    &kBadComplement,
    &kBadBase,
    &kBadExclude,
    &kBaseWithImage,
    &kBitsWithWrap,
    &kComplementWithoutKept,
    &kCrcWithSum,
    &kAllWith,
    &kSegmentsWith,
    &kSegmentsWithFill,
    &kImageSumOverflow,
    &kAllReadsFiles,
    &kExpectTooWide,
    &kWrittenNotSynced,
    &kReportUnprotected,
    &kOutputFailed,
    &kReadsStandardInput,
    &kNoMatch,
    &kNotWholeRecord,
    &kImproperLine,
    &kNoRecords,
    &kNoSumLines,
    &kStandardInputSkipped,
    &kStreamSkipped,
    &kRecordedNoSum,
    &kExpectMismatch,
    &kMismatch,
    &kNothingChecked,
    &kSummary.Many,
    &kSummaryDamaged.Many,
    &kSummaryImproper.Many,
    &kFailedOpenOrRead,
    &kOtherToolsList,
    &kOtherToolsDecimalList,
    &kStandardInputIsTheList,
    &kStandardInputReadOnce,
};
// The texts that count something, for the test that each English one has its singular.
inline constexpr std::array kAllCounted{
    &kSummary,
    &kSummaryDamaged,
    &kSummaryImproper,
};

}  // namespace bytally::messages

namespace bytally {

// The language bytally-sum speaks, as gettext would choose it
// (ChosenLanguage: LANGUAGE first, unless the locale is C or not installed),
// and never Chinese where the locale's character set lacks it; on Windows, by
// the user's interface language. Read once.
Language UserLanguage();
// For tests, which speak both.
void SetUserLanguage(Language language);

// The message in the user's language, each "{}" replaced by the next value.
std::u16string Say(const Bilingual& message, std::initializer_list<std::u16string_view> values = {});
// The same for a text that counts, in the singular when its count is "1".
std::u16string Say(const Counted& message, std::initializer_list<std::u16string_view> values);

}  // namespace bytally
