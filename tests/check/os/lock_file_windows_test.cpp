// The report's lock file on Windows: made whole by a hard link and refused
// when it exists, replaced in one step, removed only when it is ours, and
// its holder judged by the process's number and creation time. Run under
// Wine (make test-windows).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "check/os/lock_file.h"
#include "check/report/record_batch.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::U16;

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The names in a folder, hidden ones too.
std::string Names(const std::filesystem::path& folder) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names += entry.path().filename().string() + " ";
  return names;
}

// A child process, started suspended so that it runs until it is ended.
struct Child {
  Child() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    wchar_t line[] = L"cmd.exe /c exit 0";
    started =
        CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup, &info);
    FILETIME created{}, exited{}, kernel{}, user{};
    if (started && GetProcessTimes(info.hProcess, &created, &exited, &kernel, &user)) {
      start = (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    }
  }
  ~Child() { Close(); }
  void End() {
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, INFINITE);
  }
  void Close() {
    if (!started) return;
    End();
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    started = false;
  }
  BOOL started = FALSE;
  PROCESS_INFORMATION info{};
  std::uint64_t start = 0;
};

// What a writer's lock file says, as the report's lock writes it.
std::string Stamp(const std::string& system, std::uint64_t pid, std::uint64_t start) {
  const ProcessStamp& self = ThisProcessStamp();
  std::string machine = self.Machine.empty() ? "-" : self.Machine;
  return std::to_string(pid) + " " + self.Host + "\nbytally-lock system=" + system + " machine=" + machine +
         " boot=- space=- start=" + std::to_string(start) + "\n";
}

TEST(WindowsLockFile, IsMadeWholeAndASecondIsRefused) {
  TempDir dir;
  std::u16string lock = U16(dir / "report.txt.lock");
  Result<LockFile, LockFile::NotMade> made = LockFile::Create(lock, "12 HOST\nwords\n");
  ASSERT_TRUE(made.Ok()) << made.Failure().SystemError;
  EXPECT_EQ(ReadAll(dir / "report.txt.lock"), "12 HOST\nwords\n");
  EXPECT_EQ(Names(dir.Path()), "report.txt.lock ") << "the file it was written in goes";
  Result<std::string> read = ReadLockFile(lock, 1024);
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(read.Value(), "12 HOST\nwords\n");
  EXPECT_EQ(ReadLockFile(lock, 3).Value(), "12 ") << "no more than asked";

  Result<LockFile, LockFile::NotMade> second = LockFile::Create(lock, "13 OTHER\n");
  ASSERT_FALSE(second.Ok());
  EXPECT_EQ(second.Failure().Why, LockFile::Refusal::Exists);
  EXPECT_EQ(ReadAll(dir / "report.txt.lock"), "12 HOST\nwords\n");
  EXPECT_EQ(Names(dir.Path()), "report.txt.lock ");

  ASSERT_TRUE(made.Value().Remove().Ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock"));
  EXPECT_EQ(ReadLockFile(lock, 1024).Failure().Kind, FailureKind::Missing);
}

TEST(WindowsLockFile, IsRefusedWhereNoneCanBeMade) {
  TempDir dir;
  std::u16string folder = U16(dir.Path());
  std::vector<std::u16string> places = {folder + u"\\missing\\report.txt.lock",
                                        folder + u"\\" + std::u16string(300, u'n') + u".lock"};
  if (const char* readOnly = std::getenv("BYTALLY_READ_ONLY_FOLDER")) {
    places.push_back(U16(std::filesystem::path(readOnly) / "report.txt.lock"));
  }
  for (const std::u16string& place : places) {
    Result<LockFile, LockFile::NotMade> made = LockFile::Create(place, "1 HOST\n");
    ASSERT_FALSE(made.Ok());
    EXPECT_EQ(made.Failure().Why, LockFile::Refusal::CannotBeHere) << made.Failure().SystemError;
  }
}

TEST(WindowsLockFile, IsRemovedOnlyWhileItIsOurs) {
  TempDir dir;
  std::u16string lock = U16(dir / "r.lock");
  Result<LockFile, LockFile::NotMade> made = LockFile::Create(lock, "ours\n");
  ASSERT_TRUE(made.Ok());
  // A user removed it and another writer made its own since.
  ASSERT_TRUE(DeleteFileW(W(lock)));
  dir.Write("r.lock", "theirs\n");
  ASSERT_TRUE(made.Value().Remove().Ok());
  EXPECT_EQ(ReadAll(dir / "r.lock"), "theirs\n");

  Result<LockFile, LockFile::NotMade> gone = LockFile::Create(U16(dir / "g.lock"), "ours\n");
  ASSERT_TRUE(gone.Ok());
  ASSERT_TRUE(DeleteFileW(W(U16(dir / "g.lock"))));
  EXPECT_TRUE(gone.Value().Remove().Ok()) << "one already gone is no failure";
}

TEST(WindowsLockFile, IsTakenOverOnlyWhileItSaysWhatWasJudged) {
  const struct {
    const char* what;
    const char* there;  // nullptr: no lock file
    bool taken;
  } cases[] = {
      {"still as judged", "7 HOST\nold\n", true},
      {"changed since", "8 HOST\nnew\n", false},
      {"gone since", nullptr, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.there) dir.Write("r.lock", c.there);
    Result<LockFile, LockFile::NotMade> taken = LockFile::TakeOver(U16(dir / "r.lock"), "7 HOST\nold\n", "9 ME\n");
    EXPECT_EQ(taken.Ok(), c.taken) << c.what;
    if (!taken.Ok()) {
      EXPECT_EQ(taken.Failure().Why, LockFile::Refusal::Exists) << c.what;
    }
    if (c.there) {
      EXPECT_EQ(ReadAll(dir / "r.lock"), c.taken ? "9 ME\n" : c.there) << c.what;
    }
    if (taken.Ok()) {
      ASSERT_TRUE(taken.Value().Remove().Ok());
    }
    EXPECT_EQ(Names(dir.Path()), c.taken || !c.there ? "" : "r.lock ") << c.what;
  }
}

// Windows replaces no file that is open: a rewrite waits for a reader of
// the lock file to close it, and never leaves the name free.
TEST(WindowsLockFile, IsRewrittenWholeWhileOthersReadIt) {
  TempDir dir;
  std::u16string lock = U16(dir / "r.lock");
  Result<LockFile, LockFile::NotMade> made = LockFile::Create(lock, "first\n");
  ASSERT_TRUE(made.Ok());
  HANDLE reader = CreateFileW(W(lock), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::thread closer([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    CloseHandle(reader);
  });
  Done rewritten = made.Value().Rewrite("second, longer\n");
  closer.join();
  ASSERT_TRUE(rewritten.Ok()) << rewritten.Failure().SystemError;
  EXPECT_EQ(ReadAll(dir / "r.lock"), "second, longer\n");
  EXPECT_EQ(made.Value().Text(), "second, longer\n");
  ASSERT_TRUE(made.Value().Remove().Ok());
  EXPECT_EQ(Names(dir.Path()), "");
}

// A lock judged gone that another program keeps open (Windows then
// replaces it not) stays as it is: the writer looks again, and never writes
// unprotected for it.
TEST(WindowsLockFile, OneKeptOpenIsNotTakenOver) {
  TempDir dir;
  dir.Write("r.lock", "7 HOST\nold\n");
  HANDLE reader =
      CreateFileW(W(U16(dir / "r.lock")), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  Result<LockFile, LockFile::NotMade> taken = LockFile::TakeOver(U16(dir / "r.lock"), "7 HOST\nold\n", "9 ME\n");
  CloseHandle(reader);
  if (taken.Ok()) GTEST_SKIP() << "this system replaces a file that is open";
  EXPECT_EQ(taken.Failure().Why, LockFile::Refusal::Exists);
  EXPECT_EQ(ReadAll(dir / "r.lock"), "7 HOST\nold\n");
  EXPECT_EQ(Names(dir.Path()), "r.lock ");
}

TEST(WindowsLockFile, ReadsNoFolderAndSaysWhenThereIsNone) {
  TempDir dir;
  EXPECT_EQ(ReadLockFile(U16(dir / "none.lock"), 64).Failure().Kind, FailureKind::Missing);
  EXPECT_EQ(ReadLockFile(U16(dir / "no" / "none.lock"), 64).Failure().Kind, FailureKind::Missing);
  std::filesystem::create_directory(dir / "folder.lock");
  Result<std::string> folder = ReadLockFile(U16(dir / "folder.lock"), 64);
  ASSERT_FALSE(folder.Ok());
  EXPECT_EQ(folder.Failure().Kind, FailureKind::System);
}

TEST(WindowsProcessStamp, NamesThisProcessInPrintableWords) {
  const ProcessStamp& self = ThisProcessStamp();
  EXPECT_EQ(self.System, "windows");
  EXPECT_EQ(self.Pid, GetCurrentProcessId());
  EXPECT_NE(self.Start, 0u);
  EXPECT_EQ(self.Boot, "");
  EXPECT_EQ(self.Space, "");
  for (const std::string& word : {self.Host, self.Machine}) {
    for (char c : word) EXPECT_TRUE(c > ' ' && c <= '~' && c != '=') << word;
  }
  EXPECT_FALSE(self.Host.empty());
  EXPECT_TRUE(ProcessRuns(self.Pid, self.Start));
  EXPECT_FALSE(ProcessRuns(self.Pid, self.Start + 1)) << "another process that got the number since";
  EXPECT_FALSE(ProcessRuns(0, self.Start));
  EXPECT_FALSE(ProcessRuns(std::uint64_t{1} << 32 | self.Pid, self.Start)) << "no number Windows gives";
}

TEST(WindowsProcessStamp, AChildRunsUntilItHasEnded) {
  Child child;
  ASSERT_TRUE(child.started) << GetLastError();
  ASSERT_NE(child.start, 0u);
  EXPECT_TRUE(ProcessRuns(child.info.dwProcessId, child.start));
  child.End();
  EXPECT_FALSE(ProcessRuns(child.info.dwProcessId, child.start)) << "ended, its handle still open here";
  DWORD pid = child.info.dwProcessId;
  child.Close();
  EXPECT_FALSE(ProcessRuns(pid, child.start)) << "ended and gone";
}

// A report's lock held by a running writer is waited for and refused; one
// left by a writer gone is taken over; one of another system is never judged.
TEST(WindowsReportLock, IsJudgedByTheHoldersProcessAndStartTime) {
  Child running;
  ASSERT_TRUE(running.started);
  Child ended;
  ASSERT_TRUE(ended.started);
  ended.Close();
  const struct {
    const char* what;
    std::string lock;
    bool saved;
    FailureKind kind;
  } cases[] = {
      {"running", Stamp("windows", running.info.dwProcessId, running.start), false, FailureKind::LockHeld},
      {"its number taken by another", Stamp("windows", running.info.dwProcessId, running.start + 1), true,
       FailureKind::System},
      {"ended", Stamp("windows", ended.info.dwProcessId, ended.start), true, FailureKind::System},
      {"of Linux", Stamp("linux", 1, 1), false, FailureKind::LockLeft},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("report.txt.lock", c.lock);
    RecordBatch batch(U16(dir / "report.txt"), std::chrono::milliseconds(300));
    Done saved = batch.Append(u"C:\\a.bin", u"126");
    EXPECT_EQ(saved.Ok(), c.saved) << c.what;
    EXPECT_TRUE(batch.Finish().Released.Ok()) << c.what;
    if (!c.saved) {
      EXPECT_EQ(saved.Failure().Kind, c.kind) << c.what;
      EXPECT_EQ(ReadAll(dir / "report.txt.lock"), c.lock) << c.what;
      EXPECT_FALSE(std::filesystem::exists(dir / "report.txt")) << c.what;
    } else {
      EXPECT_NE(ReadAll(dir / "report.txt").find("CHECK SUM= 126\r\n"), std::string::npos) << c.what;
      EXPECT_EQ(Names(dir.Path()), "report.txt ") << c.what << ": the lock taken over went too";
    }
  }
}

// Every name of one report gives one lock file: the one its final name has.
TEST(WindowsResolvedPath, TwoNamesOfOneFileGiveOneName) {
  TempDir dir;
  std::filesystem::create_directory(dir / "Sub");
  dir.Write("Report.txt", "r");
  std::u16string folder = U16(dir.Path());
  std::u16string real = ResolvedPath(folder + u"\\Report.txt");
  EXPECT_TRUE(real.ends_with(u"\\Report.txt")) << std::filesystem::path(real).string();
  EXPECT_FALSE(real.starts_with(u"\\\\?\\"));
  ASSERT_TRUE(SetCurrentDirectoryW(W(folder + u"\\Sub")));
  for (const std::u16string& name : {folder + u"\\REPORT.TXT", folder + u"\\Sub\\..\\.\\Report.txt",
                                     std::u16string(u"..\\Report.txt"), u"\\\\?\\" + folder + u"\\Report.txt"}) {
    EXPECT_EQ(ResolvedPath(name), real) << std::filesystem::path(name).string();
  }
  std::u16string realSub = ResolvedPath(folder + u"\\Sub");
  EXPECT_EQ(ResolvedPath(folder + u"\\SUB\\..\\Sub\\new.txt"), realSub + u"\\new.txt") << "a report not made yet";
  EXPECT_EQ(ResolvedPath(u"new.txt"), realSub + u"\\new.txt");
  ASSERT_TRUE(SetCurrentDirectoryW(W(U16(std::filesystem::temp_directory_path()))));
}

TEST(WindowsResolvedPath, FoldersAndDevicesAreNoRegularFiles) {
  TempDir dir;
  dir.Write("report.txt", "r");
  EXPECT_TRUE(IsThereAndNoRegularFile(U16(dir.Path())));
  EXPECT_TRUE(IsThereAndNoRegularFile(u"NUL"));
  EXPECT_TRUE(IsThereAndNoRegularFile(u"\\\\.\\NUL"));
  EXPECT_FALSE(IsThereAndNoRegularFile(U16(dir / "report.txt")));
  EXPECT_FALSE(IsThereAndNoRegularFile(u"\\\\.\\" + U16(dir / "report.txt"))) << "a file named in the device space";
  EXPECT_FALSE(IsThereAndNoRegularFile(U16(dir / "missing.txt")));
}

}  // namespace
}  // namespace bytally
