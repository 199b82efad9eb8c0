#include "cli/check_one.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "check/os/failure_reason.h"
#include "check/os/system_error_message.h"
#include "check/sum/sum_text.h"
#include "cli/messages.h"
#include "cli/output_line.h"

namespace bytally {

std::u16string OperandReason(const std::u16string& file, const FileFailure& failure, Language language) {
#ifndef _WIN32
  if (failure.Kind == FailureKind::NotRegularFile) {
    if (failure.SystemError != 0) return SystemErrorMessage(failure.SystemError, language);
    std::error_code ignored;
    if (std::filesystem::is_directory(std::filesystem::path(OutputText(file)), ignored)) {
      return SystemErrorMessage(EISDIR, language);
    }
  }
#else
  (void)file;
#endif
  return FailureReason(failure, FailedFile::Checked, language);
}

CheckResult CheckOne(const std::u16string& file, const SumDefinition& definition, unsigned threads, ReadBuffer& buffer,
                     OsFile::Streams streams) {
  Result<std::uint64_t, ImageFailure> sum =
      file == kStandardInput ? DefinedSumOfInput(definition) : DefinedSum(file, definition, threads, buffer, streams);
  if (sum.Ok()) return CheckResult{CheckResult::Kind::Sum, ShownSum(definition, sum.Value()), {}, {}, sum.Value()};
  const ImageFailure& failure = sum.Failure();
  if (failure.Kind != ImageFailureKind::File) {
    // A bad record, or no image at all: the file was read and gives no sum.
    return CheckResult{
        CheckResult::Kind::Unreadable, {}, ImageFailureReason(failure, UserLanguage()), FailureKind::System};
  }
  FailedSumText failed = DescribeFailedSum(failure.File, UserLanguage());
  auto kind =
      failure.File.Kind == FailureKind::SumOverflow ? CheckResult::Kind::Overflow : CheckResult::Kind::Unreadable;
  // Under a definition it is the image's sum that passes the limit, not the file's bytes.
  const bool definedOverflow = kind == CheckResult::Kind::Overflow && !definition.IsPlain();
  std::u16string reason =
      definedOverflow ? Say(messages::kImageSumOverflow) : OperandReason(file, failure.File, UserLanguage());
  return CheckResult{kind, failed.Shown, reason, failure.File.Kind, 0, kind == CheckResult::Kind::Unreadable};
}

}  // namespace bytally
