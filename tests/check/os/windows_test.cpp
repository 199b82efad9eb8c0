// The Windows behaviour of the check logic: code page 936 report text,
// UTF-16 paths to CreateFileW, share modes and 64-bit lengths. Run under Wine
// with LANG=zh_CN.UTF-8 (make test-windows).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "check/os/failure_reason.h"
#include "check/sum/byte_sum.h"
#include "check/report/check_record.h"
#include "check/report/record_batch.h"
#include "check/os/os_file.h"
#include "check/sum/sum_text.h"
#include "check/text/text_encoding.h"
#include "check/os/report_encoding.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::U16;

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Another program's handle on a file, closed when it goes.
struct OtherHandle {
  OtherHandle(const std::u16string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
      : handle(CreateFileW(W(path), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)),
        error(handle == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
  ~OtherHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  bool Opened() const { return handle != INVALID_HANDLE_VALUE; }
  HANDLE handle;
  DWORD error;
};

TEST(WindowsReportText, IsWrittenInCodePage936WithQuestionMarksForWhatItCannotHold) {
  ASSERT_EQ(GetACP(), 936u) << "run with LANG=zh_CN.UTF-8";
  std::string record = FormatCheckRecord({{2008, 12, 26, 2, 11, 44}, u"C:\\固件\\主板.bin", u"1A2B3C"}).value_or("");
  EXPECT_EQ(record, "12-26-2008    02:11:44\r\nC:\\\xB9\xCC\xBC\xFE\\\xD6\xF7\xB0\xE5.bin\r\nCHECK SUM= 1A2B3C\r\n" +
                        std::string(50, '-') + "\r\n");
  EXPECT_EQ(ToReportEncoding(u"A한B", Unheld::AsQuestionMark), "A?B");
  EXPECT_EQ(ToReportEncoding(u"溢出"), "\xD2\xE7\xB3\xF6");
}

// A system set to "UTF-8 for worldwide language support" has code page 65001,
// which takes no default character: the record is then UTF-8, nothing lost.
TEST(WindowsReportText, EveryCodePageConvertsOrSaysItCannot) {
  struct Case {
    unsigned codePage;
    std::u16string text;
    std::optional<std::string> bytes;
  };
  for (const Case& c : {
           Case{936, u"C:\\固件.bin", "C:\\\xB9\xCC\xBC\xFE.bin"},
           Case{936, u"A한B", std::nullopt},
           // Best fit would name another file: v2.bin, Back.bin, fw.bin.
           Case{936, u"v\u00B2.bin", std::nullopt},
           Case{936, u"B\u00E4ck.bin", std::nullopt},
           Case{1252, u"\uFF46\uFF57.bin", std::nullopt},
           Case{1252, u"B\u00E4ck.bin",
                "B\xE4"
                "ck.bin"},
           Case{65001, u"C:\\固件 한.bin", "C:\\\xE5\x9B\xBA\xE4\xBB\xB6 \xED\x95\x9C.bin"},
           Case{65001, std::u16string(u"a") + char16_t(0xD800) + u"b", std::nullopt},
           Case{12345, u"abc", std::nullopt},
       }) {
    EXPECT_EQ(ToCodePage(c.text, c.codePage), c.bytes) << c.codePage;
  }
  EXPECT_EQ(ToCodePage(u"A한B\u00B2", 936, Unheld::AsQuestionMark), "A?B?")
      << "the program's own texts: no best fit either";
}

// A name the code page can't hold exactly is never recorded as another name.
TEST(WindowsReportText, ANameTheCodePageCannotHoldIsRefused) {
  TempDir dir;
  auto report = dir / "report.txt";
  for (const std::u16string name : {u"v\u00B2.bin", u"B\u00E4ck.bin", u"A한B.bin"}) {
    Done saved = AppendCheckRecord(U16(report), U16(dir.Path()) + u"\\" + name, u"126");
    ASSERT_FALSE(saved.Ok());
    EXPECT_EQ(FailureReason(saved.Failure(), FailedFile::Report), u"路径无法按系统代码页写入记录");
  }
  EXPECT_FALSE(std::filesystem::exists(report));
}

TEST(WindowsPaths, AChinesePathIsOpenedAndSummed) {
  TempDir dir;
  auto file = dir.Write("固件 主板.bin", "abc");
  Result<std::int32_t> sum = ByteSum(U16(file));
  ASSERT_TRUE(sum.Ok());
  EXPECT_EQ(FormatSumText(sum.Value()), u"126");

  auto report = U16(dir.Path() / std::u8string(u8"报告.txt"));
  ASSERT_TRUE(AppendCheckRecord(report, U16(file), u"126").Ok());
  EXPECT_NE(ReadAll(std::filesystem::path(report)).find("CHECK SUM= 126\r\n"), std::string::npos);
}

// Paths of MAX_PATH characters and more are opened through the \\?\ form:
// a file deep in a build tree is summed and recorded like any other.
TEST(WindowsPaths, PathsPastMaxPathAreSummedAndRecorded) {
  TempDir dir;
  std::u16string folder = U16(dir.Path());
  while (folder.size() < 300) {
    folder += u"\\" + std::u16string(40, u'd');
    std::u16string system = u"\\\\?\\" + folder;
    ASSERT_TRUE(CreateDirectoryW(reinterpret_cast<const wchar_t*>(system.c_str()), nullptr)) << GetLastError();
  }
  std::u16string file = folder + u"\\固件.bin";
  {
    OtherHandle create(u"\\\\?\\" + file, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_TRUE(create.Opened());
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(create.handle, "abc", 3, &written, nullptr));
  }
  Result<std::int32_t> sum = ByteSum(file);
  ASSERT_TRUE(sum.Ok()) << static_cast<int>(sum.Failure().Kind) << " " << sum.Failure().SystemError;
  EXPECT_EQ(sum.Value(), 0x126);
  std::u16string report = folder + u"\\报告.txt";
  ASSERT_TRUE(AppendCheckRecord(report, file, u"126").Ok());
  ASSERT_TRUE(AppendCheckRecord(report, file, u"126").Ok()) << "and appended to";
}

TEST(WindowsSharing, ACheckKeepsWritersOutAndAWriterKeepsTheCheckOut) {
  TempDir dir;
  auto path = U16(dir.Write("image.bin", "abc"));
  {
    Result<OsFile> checking = OsFile::OpenForCheck(path);
    ASSERT_TRUE(checking.Ok());
    OtherHandle reader(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_TRUE(reader.Opened()) << "others may read while the check runs";
    OtherHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(writer.Opened());
    EXPECT_EQ(writer.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  OtherHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(writer.Opened());
  Result<std::int32_t> sum = ByteSum(path);
  ASSERT_FALSE(sum.Ok());
  EXPECT_EQ(FailureReason(sum.Failure()), u"文件正被其他程序写入");
}

// A report read back lets saves in once its length is known, and is read
// no further than that length.
TEST(WindowsSharing, AReportBeingReadBackTakesSaves) {
  TempDir dir;
  auto report = U16(dir / "report.txt");
  ASSERT_TRUE(AppendCheckRecord(report, u"C:\\a.bin", u"FF").Ok());
  auto length = std::filesystem::file_size(std::filesystem::path(report));
  Result<OsFile> reading = OsFile::OpenReportToRead(report);
  ASSERT_TRUE(reading.Ok());
  EXPECT_EQ(reading.Value().LengthAtOpen(), length);
  EXPECT_TRUE(AppendCheckRecord(report, u"C:\\b.bin", u"6").Ok()) << "a save goes in while the report is read";
  EXPECT_GT(std::filesystem::file_size(std::filesystem::path(report)), length);
}

TEST(WindowsSharing, TheReportIsKeptFromOtherWritersAndAppendedNeverTruncated) {
  TempDir dir;
  auto report = U16(dir / "report.txt");
  ASSERT_TRUE(AppendCheckRecord(report, u"C:\\a.bin", u"FF").Ok());
  std::string first = ReadAll(std::filesystem::path(report));
  EXPECT_EQ(first.size(), 22u + 2 + 8 + 2 + 13 + 2 + 50 + 2);
  ASSERT_TRUE(AppendCheckRecord(report, u"C:\\b.bin", u"6").Ok());
  EXPECT_EQ(ReadAll(std::filesystem::path(report)).rfind(first, 0), 0u);

  Result<OsFile> appending = OsFile::OpenForAppend(report);
  ASSERT_TRUE(appending.Ok());
  OtherHandle writer(report, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(writer.Opened());
  OtherHandle reader(report, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_TRUE(reader.Opened());
  ASSERT_TRUE(appending.Value().Close().Ok());

  OtherHandle holder(report, GENERIC_WRITE, FILE_SHARE_READ);
  ASSERT_TRUE(holder.Opened());
  Done saved = AppendCheckRecord(report, u"C:\\c.bin", u"1");
  ASSERT_FALSE(saved.Ok());
  EXPECT_EQ(FailureReason(saved.Failure(), FailedFile::Report), u"报告文件正被其他程序写入");
}

TEST(WindowsLength, FilesOfTwoGigabytesAndMoreAreMeasuredInSixtyFourBits) {
  constexpr LONGLONG kThreeGiB = LONGLONG{3} << 30;
  TempDir dir;
  auto path = U16(dir / "sparse.bin");
  {
    OtherHandle file(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_TRUE(file.Opened());
    DWORD ignored = 0;
    DeviceIoControl(file.handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = kThreeGiB;
    ASSERT_TRUE(SetFilePointerEx(file.handle, end, nullptr, FILE_BEGIN));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.handle, "\x01", 1, &written, nullptr));
  }
  Result<OsFile> opened = OsFile::OpenForCheck(path);
  ASSERT_TRUE(opened.Ok());
  Result<std::uint64_t> length = opened.Value().Length();
  ASSERT_TRUE(length.Ok());
  EXPECT_EQ(length.Value(), static_cast<std::uint64_t>(kThreeGiB) + 1);
  ASSERT_TRUE(opened.Value().Close().Ok());

  Result<std::int32_t> sum = ByteSum(path);
  ASSERT_TRUE(sum.Ok());
  EXPECT_EQ(sum.Value(), 1);
}

TEST(WindowsFailures, MissingFilesAndFoldersHaveTheirReasons) {
  TempDir dir;
  EXPECT_EQ(FailureReason(ByteSum(U16(dir / "missing.bin")).Failure()), u"文件不存在");
  EXPECT_EQ(FailureReason(ByteSum(U16(dir.Path())).Failure()), u"不是普通文件");
  Done saved = AppendCheckRecord(U16(dir / "no" / "report.txt"), u"C:\\a.bin", u"FF");
  ASSERT_FALSE(saved.Ok());
  EXPECT_EQ(FailureReason(saved.Failure(), FailedFile::Report), u"文件夹不存在");
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

}  // namespace
}  // namespace bytally
