#include "check/os/failure_reason.h"

#include "check/base/check_texts.h"
#include "check/base/failure_texts.h"
#include "check/os/system_error_message.h"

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
    case FailureKind::Missing: return {texts::kMissing, texts::kMissingReport};
    case FailureKind::NoAccess: return Same(texts::kNoAccess);
    case FailureKind::NotRegularFile: return Same(texts::kNotRegularFile);
    case FailureKind::HeldByOther: return {texts::kHeldByOther, texts::kHeldByOtherReport};
    case FailureKind::ChangedWhileReading: return Same(texts::kChangedWhileReading);
    case FailureKind::NotEncodable: return Same(texts::kNotEncodable);
    case FailureKind::NameHasLineBreak: return Same(texts::kNameHasLineBreak);
    case FailureKind::IsTheCheckedFile: return Same(texts::kIsTheCheckedFile);
    case FailureKind::NotText: return Same(texts::kNotText);
    case FailureKind::NotUndone: return Same(texts::kNotUndone);
    case FailureKind::DanglingLink: return Same(texts::kDanglingLink);
    case FailureKind::PathTooLong: return Same(texts::kPathTooLong);
    case FailureKind::SumOverflow: return Same(texts::kOverflowPrompt);
    case FailureKind::LockUnsupported: return Same(texts::kLockUnsupported);
    case FailureKind::LockHeld: return Same(texts::kLockHeld);
    case FailureKind::LockLeft: return Same(texts::kLockLeft);
    case FailureKind::RecordDamaged: return Same(texts::kRecordDamaged);
    case FailureKind::LockGuardLeft: return Same(texts::kLockGuardLeft);
    case FailureKind::LockNotRemoved: return Same(texts::kLockNotRemoved);
    case FailureKind::LockNotMade: return Same(texts::kLockNotMade);
    case FailureKind::Stopped: return Same(texts::kStopped);
    case FailureKind::System: break;
  }
  return {};
}

}  // namespace

std::u16string FailureReason(const FileFailure& failure, FailedFile file, Language language) {
  if (failure.Kind == FailureKind::System) return SystemErrorMessage(failure.SystemError, language);
  Reasons reasons = ReasonsOf(failure.Kind);
  std::u16string reason((file == FailedFile::Report ? reasons.Report : reasons.Checked).In(language));
  if (failure.Kind == FailureKind::LockNotMade) reason += SystemErrorMessage(failure.SystemError, language);
  return reason;
}

}  // namespace bytally
