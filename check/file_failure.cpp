#include "check/file_failure.h"

#include "check/check_texts.h"
#include "check/os_file.h"
#include "check/system_error_message.h"

namespace bytally {

namespace {

// The reason of a kind of failure, for a file to check and for a report
// (a report is created when missing, so what is missing is its folder).
struct Reasons {
  Bilingual Checked;
  Bilingual Report;
};

Reasons Same(Bilingual reason) { return Reasons{reason, reason}; }

Reasons ReasonsOf(FailureKind kind) {
  switch (kind) {
    case FailureKind::Missing:
      return {{u"文件不存在", u"No such file or directory"}, {u"文件夹不存在", u"No such directory"}};
    case FailureKind::NoAccess: return Same({u"没有访问权限", u"Permission denied"});
    case FailureKind::NotRegularFile: return Same({u"不是普通文件", u"Not a regular file"});
    case FailureKind::HeldByOther:
      return {{u"文件正被其他程序写入", u"Another program is writing the file"},
              {u"报告文件正被其他程序写入", u"Another program is writing the report"}};
    case FailureKind::ChangedWhileReading: return Same({u"读取时文件被改动", u"The file changed while it was read"});
    case FailureKind::NotEncodable:
      return Same({u"路径无法按系统代码页写入记录", u"The path can't be written in the system's code page"});
    case FailureKind::NameHasLineBreak:
      return Same({u"文件名含有换行符，无法写入记录", u"The file name holds a line break and can't be recorded"});
    case FailureKind::IsTheCheckedFile: return Same({u"这是被校验的文件本身", u"This is the file being checked"});
    case FailureKind::NotText: return Same({u"不是文本文件", u"Not a text file"});
    case FailureKind::NotUndone:
      return Same({u"记录未写完整，且无法撤回", u"The record was not written whole and could not be taken back"});
    case FailureKind::DanglingLink:
      return Same({u"是指向不存在文件的符号链接", u"A symbolic link to a file that does not exist"});
    case FailureKind::PathTooLong:
      return Same({u"路径过长，记录将无法再次校验", u"The path is too long to be checked again"});
    case FailureKind::SumOverflow: return Same(texts::kOverflowPrompt);
    case FailureKind::LockUnsupported:
      return Same({u"报告所在的文件系统不支持文件锁", u"The report's file system does not support file locks"});
    case FailureKind::LockHeld:
      return Same(
          {u"报告文件正被其他程序写入（锁文件存在）", u"Another program is writing the report (its lock file exists)"});
    case FailureKind::LockLeft:
      return Same({u"报告文件被锁住：若没有其他程序在写入，请删除此锁文件",
                   u"The report is locked: if no other program is writing it, remove this lock file"});
    case FailureKind::LockNotRemoved:
      return Same({u"记录已写入，但锁文件未能删除，请删除此锁文件",
                   u"The records were written, but the lock file could not be removed: remove it"});
    case FailureKind::LockNotMade: return Same({u"无法创建锁文件：", u"The lock file can't be made: "});
    case FailureKind::System: break;
  }
  return {};
}

}  // namespace

bool IsAboutTheCheckedName(const FileFailure& failure) {
  return failure.Kind == FailureKind::NameHasLineBreak || failure.Kind == FailureKind::NotEncodable ||
         failure.Kind == FailureKind::PathTooLong;
}

std::u16string FailureReason(const FileFailure& failure, FailedFile file, Language language) {
  if (failure.Kind == FailureKind::System) return SystemErrorMessage(failure.SystemError, language);
  Reasons reasons = ReasonsOf(failure.Kind);
  std::u16string reason((file == FailedFile::Report ? reasons.Report : reasons.Checked).In(language));
  if (failure.Kind == FailureKind::LockNotMade) reason += SystemErrorMessage(failure.SystemError, language);
  return reason;
}

}  // namespace bytally
