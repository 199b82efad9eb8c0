#include "check/file_failure.h"

#include "check/os_file.h"

namespace bytally {

std::u16string FailureReason(const FileFailure& failure) {
  switch (failure.Kind) {
    case FailureKind::Missing: return u"文件不存在";
    case FailureKind::NoAccess: return u"没有访问权限";
    case FailureKind::NotRegularFile: return u"不是普通文件";
    case FailureKind::HeldByWriter: return u"文件正被其他程序写入";
    case FailureKind::ChangedWhileReading: return u"读取时文件被改动";
    case FailureKind::ReportHeldByWriter: return u"报告文件正被其他程序写入";
    case FailureKind::FolderMissing: return u"文件夹不存在";
    case FailureKind::NotEncodable: return u"路径无法按系统代码页写入记录";
    case FailureKind::System: break;
  }
  return SystemErrorMessage(failure.SystemError);
}

}  // namespace bytally
