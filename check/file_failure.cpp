#include "check/file_failure.h"

#include "check/check_texts.h"
#include "check/os_file.h"

namespace bytally {

std::u16string FailureReason(const FileFailure& failure, FailedFile file) {
  bool report = file == FailedFile::Report;
  switch (failure.Kind) {
    // A report is created when missing, so what is missing is its folder.
    case FailureKind::Missing: return report ? u"文件夹不存在" : u"文件不存在";
    case FailureKind::NoAccess: return u"没有访问权限";
    case FailureKind::NotRegularFile: return u"不是普通文件";
    case FailureKind::HeldByOther: return report ? u"报告文件正被其他程序写入" : u"文件正被其他程序写入";
    case FailureKind::ChangedWhileReading: return u"读取时文件被改动";
    case FailureKind::NotEncodable: return u"路径无法按系统代码页写入记录";
    case FailureKind::NameHasLineBreak: return u"文件名含有换行符，无法写入记录";
    case FailureKind::IsTheCheckedFile: return u"这是被校验的文件本身";
    case FailureKind::NotText: return u"不是文本文件";
    case FailureKind::NotUndone: return u"记录未写完整，且无法撤回";
    case FailureKind::DanglingLink: return u"是指向不存在文件的符号链接";
    case FailureKind::PathTooLong: return u"路径过长，记录将无法再次校验";
    case FailureKind::SumOverflow: return texts::kOverflowPrompt;
    case FailureKind::System: break;
  }
  return SystemErrorMessage(failure.SystemError);
}

}  // namespace bytally
