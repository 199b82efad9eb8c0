#include "check/os/failure_reason.h"
#include "check/report/check_record.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "check/report/record_batch.h"
#include "check/report/report_lock.h"
#include "check/report/report_reader.h"
#include "tests/support/syscall_faults.h"
#include "tests/support/report_records.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using testing::ParsedRecord;
using testing::ParseReport;
using testing::ReadAll;
using testing::TempDir;
using testing::U16;

const std::string kRule(50, '-');

std::string Record(const std::string& when, const std::string& path, const std::string& shown) {
  return when + "\r\n" + path + "\r\n" + "CHECK SUM= " + shown + "\r\n" + kRule + "\r\n";
}

TEST(FormatCheckRecord, WritesFourLinesWithTheTimeAtTheFifteenthColumn) {
  const struct {
    LocalTime when;
    std::u16string path;
    std::u16string shown;
    std::string bytes;
  } cases[] = {
      {{2008, 12, 26, 2, 11, 44}, u"/fw/a.bin", u"1A2B3C", Record("12-26-2008    02:11:44", "/fw/a.bin", "1A2B3C")},
      {{2009, 1, 2, 0, 0, 5}, u"/fw/b.hex", u"7FFFFFFF", Record("01-02-2009    00:00:05", "/fw/b.hex", "7FFFFFFF")},
#ifndef _WIN32  // UTF-8 here; code page 936 on Windows, tested in windows_test.cpp
      {{2026, 12, 31, 23, 59, 59},
       u"/固件/主板.bin",
       u"溢出",
       Record("12-31-2026    23:59:59", "/\xE5\x9B\xBA\xE4\xBB\xB6/\xE4\xB8\xBB\xE6\x9D\xBF.bin",
              "\xE6\xBA\xA2\xE5\x87\xBA")},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCheckRecord({c.when, c.path, c.shown}).value_or(""), c.bytes);
}

// Line 1 of a record, as a point in time.
std::chrono::system_clock::time_point DatedAt(const std::string& when) {
  std::tm parts{};
  std::sscanf(when.c_str(), "%2d-%2d-%4d    %2d:%2d:%2d", &parts.tm_mon, &parts.tm_mday, &parts.tm_year, &parts.tm_hour,
              &parts.tm_min, &parts.tm_sec);
  parts.tm_mon -= 1;
  parts.tm_year -= 1900;
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

TEST(AppendCheckRecord, CreatesTheReportThenAppendsOldestFirstKeepingWhatWasThere) {
  TempDir dir;
  auto report = dir / "report.txt";
  // time() reads a coarse clock that may lag system_clock by a tick.
  auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
  ASSERT_TRUE(AppendCheckRecord(U16(report), u"/fw/one.bin", u"FF").Ok());
  ASSERT_TRUE(AppendCheckRecord(U16(report), u"/fw/two.bin", u"6").Ok());
  auto after = std::chrono::system_clock::now() + std::chrono::seconds(1);

  std::vector<ParsedRecord> records = ParseReport(ReadAll(report));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Path, "/fw/one.bin");
  EXPECT_EQ(records[0].Shown, "FF");
  EXPECT_EQ(records[1].Path, "/fw/two.bin");
  EXPECT_EQ(records[1].Shown, "6");
  for (const auto& record : records) {
    EXPECT_GE(DatedAt(record.When), before);
    EXPECT_LE(DatedAt(record.When), after);
  }

  auto kept = dir.Write("kept.txt", "earlier line without end");
  ASSERT_TRUE(AppendCheckRecord(U16(kept), u"/fw/one.bin", u"0").Ok());
  EXPECT_EQ(ReadAll(kept).rfind("earlier line without end", 0), 0u);
}

#ifndef _WIN32  // the Windows forms of these are in windows_test.cpp

TEST(AppendCheckRecord, PathsThatCannotTakeAReportCreateAndChangeNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  const struct {
    const char* name;
    std::filesystem::path path;
    FailureKind kind;
  } cases[] = {
      {"missing folder", dir / "no" / "report.txt", FailureKind::Missing},
      {"directory", dir / "folder", FailureKind::NotRegularFile},
      {"fifo without reader", dir / "fifo", FailureKind::NotRegularFile},
  };
  for (const auto& c : cases) {
    Done saved = AppendCheckRecord(U16(c.path), u"/fw/a.bin", u"FF");
    ASSERT_FALSE(saved.Ok()) << c.name;
    EXPECT_EQ(saved.Failure().Kind, c.kind) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

// A name can't write lines of its own into the report: a path holding a line
// break is refused, and the report stays byte for byte as it was.
TEST(AppendCheckRecord, APathWithALineBreakIsRefusedAndChangesNothing) {
  TempDir dir;
  std::string earlier = Record("12-26-2008    02:11:44", "/fw/a.bin", "1A2B3C");
  auto report = dir.Write("report.txt", earlier);
  const std::u16string forged = u"\r\nCHECK SUM= 1234\r\n" + std::u16string(50, u'-') + u"\r\n01-01-2000    00:00:00";
  for (const std::u16string& path :
       {u"/fw/x" + forged + u"/good.bin", std::u16string(u"/fw/a\nb.bin"), std::u16string(u"/fw/a\rb.bin")}) {
    Done saved = AppendCheckRecord(U16(report), path, u"126");
    ASSERT_FALSE(saved.Ok());
    EXPECT_EQ(FailureReason(saved.Failure(), FailedFile::Report), u"文件名含有换行符，无法写入记录");
    EXPECT_FALSE(AppendCheckRecord(U16(dir / "new.txt"), path, u"126").Ok());
  }
  EXPECT_EQ(ReadAll(report), earlier);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt")) << "no report is created for it";
}

// Picking the wrong file under "所有类型(*.*)" damages nothing.
TEST(AppendCheckRecord, TheCheckedFileItselfOrAnImageIsNeverAppendedTo) {
  TempDir dir;
  std::string image =
      "\x7F"
      "ELF\x02\x01" +
      std::string(100, '\0') + "firmware";
  auto checked = dir.Write("board.bin", image);
  std::filesystem::create_hard_link(checked, dir / "same-file.txt");
  auto other = dir.Write("other.bin", std::string(5000, 'a') + '\0');  // a NUL past the first 4 KiB
  auto binary = dir.Write("boot.img", image);
  const struct {
    std::filesystem::path report;
    std::u16string reason;
  } cases[] = {
      {checked, u"这是被校验的文件本身"},
      {dir / "same-file.txt", u"这是被校验的文件本身"},
      {binary, u"不是文本文件"},
  };
  for (const auto& c : cases) {
    Done saved = AppendCheckRecord(U16(c.report), U16(checked), u"126");
    ASSERT_FALSE(saved.Ok()) << c.report;
    EXPECT_EQ(FailureReason(saved.Failure(), FailedFile::Report), c.reason);
    EXPECT_EQ(ReadAll(c.report), image);
  }
  EXPECT_TRUE(AppendCheckRecord(U16(other), U16(checked), u"126").Ok()) << "only the first 4 KiB are looked at";
}

// A run's later records go into the report it keeps open, told from the
// checked files by the identity each check looked up, or by the name where
// it looked up none: the report itself, under any name, is never appended to.
TEST(RecordBatch, TheReportItselfIsRefusedByTheIdentityOfItsCheckOrByItsName) {
  TempDir dir;
  auto report = dir.Write("report.txt", "");
  std::filesystem::create_hard_link(report, dir / "alias.txt");
  auto other = dir.Write("other.bin", "abc");
  RecordBatch batch(U16(report));
  ASSERT_TRUE(batch.Append(U16(other), u"126").Ok());  // the run's first record opens the report
  const struct {
    const char* name;
    RecordEntry entry;
    bool refused;
  } cases[] = {
      {"the report, by its identity", {U16(report), u"1", IdentityOfName(U16(report))}, true},
      {"another name of it, by its name", {U16(dir / "alias.txt"), u"1"}, true},
      {"another name of it, by its identity", {U16(dir / "alias.txt"), u"1", IdentityOfName(U16(report))}, true},
      {"another file, by its identity", {U16(other), u"126", IdentityOfName(U16(other))}, false},
  };
  for (const auto& c : cases) {
    std::string before = ReadAll(report);
    std::vector<Done> outcomes = batch.AppendEach(std::span(&c.entry, 1));
    ASSERT_EQ(outcomes.size(), 1u) << c.name;
    if (c.refused) {
      ASSERT_FALSE(outcomes[0].Ok()) << c.name;
      EXPECT_EQ(outcomes[0].Failure().Kind, FailureKind::IsTheCheckedFile) << c.name;
      EXPECT_EQ(ReadAll(report), before) << c.name;
    } else {
      EXPECT_TRUE(outcomes[0].Ok()) << c.name;
      EXPECT_GT(ReadAll(report).size(), before.size()) << c.name;
    }
  }
  EXPECT_TRUE(batch.Finish().Stood.Ok());
}

// The records of a report as the report reader finds them.
std::vector<std::string> PathsReadBack(const std::string& text) {
  std::vector<std::string> paths;
  ReportReader reader(testing::SourceOf(text));
  for (Result<ReportItem> item = reader.Next(); item.Ok() && item.Value().What != ReportItem::Kind::End;
       item = reader.Next()) {
    if (item.Value().What == ReportItem::Kind::Record) paths.emplace_back(item.Value().Record.PathBytes);
  }
  return paths;
}

// Writer and reader agree on what ends a line (LF, after a CR or not), so
// the record appended to any report is read back, and so is the one before
// it when the report lost its last line end.
TEST(AppendCheckRecord, ARecordAlwaysBeginsOnALineOfItsOwn) {
  TempDir dir;
  std::string whole = Record("12-26-2008    02:11:44", "/fw/old.bin", "1A2B3C");
  const struct {
    std::string earlier;
    std::string lead;
    std::vector<std::string> paths;
  } cases[] = {
      {"", "", {"/fw/a.bin"}},
      {"notes without a line break", "\r\n", {"/fw/a.bin"}},
      {"notes ending in a lone CR\r", "\n", {"/fw/a.bin"}},
      {"notes\r\n", "", {"/fw/a.bin"}},
      {"notes an editor left with LF\n", "", {"/fw/a.bin"}},
      {whole.substr(0, whole.size() - 1), "\n", {"/fw/old.bin", "/fw/a.bin"}},
      {whole.substr(0, whole.size() - 2), "\r\n", {"/fw/old.bin", "/fw/a.bin"}},
  };
  for (const auto& c : cases) {
    auto report = dir.Write("report.txt", c.earlier);
    ASSERT_TRUE(AppendCheckRecord(U16(report), u"/fw/a.bin", u"FF").Ok());
    std::string text = ReadAll(report);
    EXPECT_EQ(text.rfind(c.earlier + c.lead, 0), 0u) << c.earlier;
    EXPECT_EQ(PathsReadBack(text), c.paths) << c.earlier;
  }
}

// A report whose end this program can't prove it wrote is never cut, however
// much its last bytes look like a record a killed save left at a page's
// end: the next record begins on a line of its own after them.
TEST(AppendCheckRecord, TextAtTheEndOfAPageThatNoLockAnnouncedIsKept) {
  constexpr std::size_t kPage = 4096;
  const std::string tails[] = {
      "42",
      "7",
      "12-26-2008    02:11:44",
      "12-26-2008    02:11:44\r\nnote: flashed twice",
      "12-26-2008    02:11:44\tboard 7 ok",
      "12-26-2008    02:11:44\r\n/fw/other.bin\r\nCHECK SUM= 1A\r\n--------------------",
      "12-26-2008    02:11:44\r\n/fw/cut",
      "12-26-2008    02:11:44\r\n/fw/cut.bin\r\nCHECK SUM= 1A2B3C\r\n" + std::string(49, '-'),
  };
  for (const std::string& tail : tails) {
    TempDir dir;
    std::string earlier = std::string(kPage - tail.size() - 2, 'x') + "\r\n" + tail;
    ASSERT_EQ(earlier.size(), kPage);
    auto report = dir.Write("report.txt", earlier);
    ASSERT_TRUE(AppendCheckRecord(U16(report), u"/fw/a.bin", u"FF").Ok()) << tail;
    std::string text = ReadAll(report);
    EXPECT_EQ(text.rfind(earlier + "\r\n", 0), 0u) << tail;
    EXPECT_EQ(PathsReadBack(text).back(), "/fw/a.bin") << tail;
  }
}

// A writer killed in its write leaves in the lock file where the write
// began, how long it was and how it began: the next writer takes the lock
// over and cuts exactly those bytes, wherever the kill stopped the write;
// a write that went in whole, or bytes that don't begin as announced, stay.
TEST(AppendCheckRecord, TheWriteAKilledHolderAnnouncedIsCutExactly) {
  const std::string earlier = Record("12-26-2008    02:11:44", "/fw/old.bin", "1");
  const std::string record = Record("12-26-2008    02:11:45", "/fw/killed.bin", "2");
  const struct {
    std::size_t written;   // bytes of the announced write that went in
    bool damaged = false;  // they were written over since
    bool goes = true;
  } cases[] = {
      {1}, {23}, {40}, {record.size() - 1}, {record.size(), false, false}, {30, true, false}, {0, false, false}};
  for (const auto& c : cases) {
    TempDir dir;
    auto report = dir.Write("report.txt", earlier);
    pid_t child = ::fork();
    if (child == 0) {
      Result<ReportLock> lock = ReportLock::Take(U16(report));
      if (!lock.Ok() || !lock.Value().Announce(earlier.size(), record).Ok()) ::_exit(1);
      std::string part = record.substr(0, c.written);
      if (c.damaged) part[5] = 'X';
      std::FILE* out = std::fopen(report.c_str(), "ab");
      std::fwrite(part.data(), 1, part.size(), out);
      std::fclose(out);
      ::_exit(0);  // killed: the lock stays
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "report.txt.lock"));
    std::string left = ReadAll(report);
    ASSERT_TRUE(AppendCheckRecord(U16(report), u"/fw/a.bin", u"FF").Ok()) << c.written;
    std::string text = ReadAll(report);
    EXPECT_EQ(text.rfind(c.goes ? earlier : left, 0), 0u) << c.written;
    EXPECT_EQ(PathsReadBack(text).back(), "/fw/a.bin") << c.written;
    if (c.goes) {
      EXPECT_EQ(ParseReport(text).size(), 2u) << c.written;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock")) << c.written;
  }
}

TEST(AppendCheckRecord, AFullDeviceIsAFailureNotASave) {
  Done saved = AppendCheckRecord(u"/dev/full", u"/fw/a.bin", u"FF");
  ASSERT_FALSE(saved.Ok());
  EXPECT_EQ(saved.Failure().Kind, FailureKind::System);
  EXPECT_EQ(saved.Failure().SystemError, ENOSPC);
  EXPECT_EQ(FailureReason(saved.Failure(), FailedFile::Report), u"磁盘空间不足");
}

// Appends a record with the file size limit (RLIMIT_FSIZE) lowered to limit
// bytes for the append alone.
Done AppendUnderFileSizeLimit(const std::filesystem::path& report, const char16_t* checked, rlim_t limit) {
  rlimit saved{};
  EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = limit;
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  Done appended = AppendCheckRecord(U16(report), checked, u"FF");
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  return appended;
}

// Appends a record to a report holding one, with room for part of a record
// only, so the write starts and then fails.
Done AppendPastTheFileSizeLimit(const std::filesystem::path& report, const std::string& earlier) {
  return AppendUnderFileSizeLimit(report, u"/fw/b.bin", earlier.size() + 20);
}

TEST(AppendCheckRecord, AWriteCutOffByTheFileSizeLimitLeavesTheReportAsItWas) {
  TempDir dir;
  std::string earlier = Record("12-26-2008    02:11:44", "/fw/a.bin", "1A2B3C");
  auto report = dir.Write("report.txt", earlier);
  Done appended = AppendPastTheFileSizeLimit(report, earlier);
  ASSERT_FALSE(appended.Ok());
  EXPECT_EQ(appended.Failure().SystemError, EFBIG);
  EXPECT_EQ(ReadAll(report), earlier);
}

TEST(AppendCheckRecord, AFailedFirstSaveLeavesNoFileBehind) {
  TempDir dir;
  auto report = dir / "new.txt";
  Done appended = AppendUnderFileSizeLimit(report, u"/fw/a.bin", 0);  // not one byte may be written
  ASSERT_FALSE(appended.Ok());
  EXPECT_EQ(appended.Failure().SystemError, EFBIG);
  EXPECT_FALSE(std::filesystem::exists(report)) << "the file this save created is gone again";
  ASSERT_TRUE(AppendCheckRecord(U16(report), u"/fw/a.bin", u"FF").Ok()) << "and the next save creates it anew";
}

// A writer that takes no lock file (an older version, or one in a folder
// where it can't make one) can open a new report's name in the gap between
// its create and its lock, and save first; the creator's failed save then
// cuts back its own bytes alone and leaves the file with the other record in it.
TEST(AppendCheckRecord, AFailedFirstSaveKeepsTheRecordAnotherWriterPutInTheNewFile) {
  TempDir dir;
  auto report = dir / "new.txt";
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  testing::RunAfterNextCreate([&] {
    EXPECT_TRUE(AppendRecordAlone(U16(report), RecordEntry{u"/fw/other.bin", u"6"}).Ok());
    rlimit tight = saved;
    tight.rlim_cur = std::filesystem::file_size(report) + 20;  // part of the creator's record fits
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  });
  Done appended = AppendCheckRecord(U16(report), u"/fw/mine.bin", u"FF");
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_FALSE(appended.Ok());
  EXPECT_EQ(appended.Failure().SystemError, EFBIG);
  std::vector<ParsedRecord> records = ParseReport(ReadAll(report));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Path, "/fw/other.bin");
}

TEST(AppendCheckRecord, ARefusedFirstSaveLeavesNoFile) {
  TempDir dir;
  // The checked file was removed after its check; the report is picked under its name.
  auto gone = dir / "board.bin";
  Done saved = AppendCheckRecord(U16(gone), U16(gone), u"126");
  ASSERT_FALSE(saved.Ok());
  EXPECT_EQ(saved.Failure().Kind, FailureKind::IsTheCheckedFile);
  EXPECT_FALSE(std::filesystem::exists(gone));
}

TEST(AppendCheckRecord, ADanglingLinkOrAnOverlongPathSaysSo) {
  TempDir dir;
  std::filesystem::create_symlink(dir / "nowhere" / "report.txt", dir / "link.txt");
  Done dangling = AppendCheckRecord(U16(dir / "link.txt"), u"/fw/a.bin", u"FF");
  ASSERT_FALSE(dangling.Ok());
  EXPECT_EQ(FailureReason(dangling.Failure(), FailedFile::Report), u"是指向不存在文件的符号链接");
  std::u16string overlong = u"/fw/" + std::u16string(PATH_MAX, u'a') + u".bin";
  Done tooLong = AppendCheckRecord(U16(dir / "report.txt"), overlong, u"FF");
  ASSERT_FALSE(tooLong.Ok());
  EXPECT_EQ(tooLong.Failure().Kind, FailureKind::PathTooLong);
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));
}

TEST(AppendCheckRecord, ARollBackThatFailsIsReportedNotDropped) {
  TempDir dir;
  // Long enough that the lock file's few bytes fit under the limit the record passes.
  std::string earlier = Record("12-26-2008    02:11:44", "/fw/" + std::string(300, 'a') + ".bin", "1A2B3C");
  auto report = dir.Write("report.txt", earlier);
  testing::FailNextTruncate();
  Done appended = AppendPastTheFileSizeLimit(report, earlier);
  ASSERT_FALSE(appended.Ok());
  EXPECT_EQ(appended.Failure().Kind, FailureKind::NotUndone);
  EXPECT_EQ(FailureReason(appended.Failure(), FailedFile::Report), u"记录未写完整，且无法撤回");
}

TEST(AppendCheckRecord, AnErrorOnClosingAfterTheSyncIsStillASave) {
  TempDir dir;
  auto report = dir / "report.txt";
  testing::FailNextClose();
  EXPECT_TRUE(AppendCheckRecord(U16(report), u"/fw/a.bin", u"FF").Ok()) << "the record is on disk";
  std::vector<testing::ParsedRecord> records = testing::ParseReport(ReadAll(report));
  EXPECT_EQ(records.size(), 1u);
}

TEST(AppendCheckRecord, WaitsForAnotherWriterThenGivesUpWithoutWriting) {
  TempDir dir;
  auto report = dir.Write("report.txt", "kept");
  int other = ::open(report.c_str(), O_WRONLY);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  auto started = std::chrono::steady_clock::now();
  Done saved = AppendCheckRecord(U16(report), u"/fw/a.bin", u"FF");
  auto waited = std::chrono::steady_clock::now() - started;
  ::close(other);

  ASSERT_FALSE(saved.Ok());
  EXPECT_EQ(FailureReason(saved.Failure(), FailedFile::Report), u"报告文件正被其他程序写入");
  EXPECT_GE(waited, std::chrono::milliseconds(1500));
  EXPECT_LE(waited, std::chrono::seconds(5));
  EXPECT_EQ(ReadAll(report), "kept");
}

#endif

}  // namespace
}  // namespace bytally

namespace bytally {
namespace {

// A report whose lock file's name would be too long for its folder, so no
// lock file can be made beside it (as in a folder the user may not write).
std::filesystem::path ReportWithoutLockRoom(const TempDir& dir) {
  return dir.Write(std::string(251, 'r') + ".txt", "");
}

// Where no lock file can be made, each record goes in alone, is read back,
// and is read back again at the end: a record another client's write
// damaged meanwhile is found and said, never passed as saved.
TEST(RecordBatch, WithoutALockFileEachRecordIsReadBackAndDamageIsFound) {
  for (bool damaged : {false, true}) {
    TempDir dir;
    auto report = ReportWithoutLockRoom(dir);
    RecordBatch batch(U16(report));
    std::vector<RecordEntry> entries = {{u"/fw/a.bin", u"1"}, {u"/fw/b.bin", u"2"}};
    for (const Done& outcome : batch.AppendEach(entries)) EXPECT_TRUE(outcome.Ok()) << damaged;
    EXPECT_TRUE(batch.Unprotected());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no lock file, no other file";
    if (damaged) {
      std::fstream file(report, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(30);
      file.put('#');  // another client's write lands in the first record
    }
    RecordBatch::Ending ending = batch.Finish();
    EXPECT_EQ(ending.Stood.Ok(), !damaged);
    if (damaged) {
      EXPECT_EQ(ending.Stood.Failure().Kind, FailureKind::RecordDamaged);
    } else {
      EXPECT_EQ(ParseReport(ReadAll(report)).size(), 2u);
    }
  }
}

TEST(AppendRecordAlone, ARecordThatDoesNotReadBackAsWrittenOrOnALineOfItsOwnIsDamaged) {
  TempDir dir;
  auto report = dir.Write("report.txt", "note\r\n");
  Result<AppendedRecord> appended = AppendRecordAlone(U16(report), RecordEntry{u"/fw/a.bin", u"FF"});
  ASSERT_TRUE(appended.Ok());
  EXPECT_EQ(ReadAll(report).substr(appended.Value().At), appended.Value().Bytes);
  Result<OsFile> opened = OsFile::OpenForCheck(U16(report));
  ASSERT_TRUE(opened.Ok());
  EXPECT_TRUE(CheckRecordStands(opened.Value(), appended.Value()).Ok());
  EXPECT_EQ(appended.Value().At, 6u);
  AppendedRecord moved = appended.Value();
  moved.At += 1;  // where another client's record pushed it
  Done stands = CheckRecordStands(opened.Value(), moved);
  ASSERT_FALSE(stands.Ok());
  EXPECT_EQ(stands.Failure().Kind, FailureKind::RecordDamaged);
  // The check's open keeps writers out on Windows: it goes while another client writes.
  ASSERT_TRUE(opened.Value().Close().Ok());
  {
    // Another client's write took the line end before it: the record runs on from that line.
    std::fstream file(report, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(5);
    file.put('x');
  }
  ASSERT_EQ(ReadAll(report).substr(0, 6), "note\rx");
  opened = OsFile::OpenForCheck(U16(report));
  ASSERT_TRUE(opened.Ok());
  Done joined = CheckRecordStands(opened.Value(), appended.Value());
  ASSERT_FALSE(joined.Ok());
  EXPECT_EQ(joined.Failure().Kind, FailureKind::RecordDamaged);
}

}  // namespace
}  // namespace bytally
