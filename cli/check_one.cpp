#include "cli/check_one.h"

#include "check/sum_text.h"
#include "cli/messages.h"

namespace bytally {

CheckResult CheckOne(const std::u16string& file, unsigned threads, ReadBuffer& buffer, OsFile::Streams streams) {
  Result<std::int32_t> sum = [&]() -> Result<std::int32_t> {
    if (file != kStandardInput) return ByteSum(file, threads, buffer, streams);
    OsFile input = OsFile::StandardInput();
    return ByteSumOfStream(input);
  }();
  if (sum.Ok()) return CheckResult{CheckResult::Kind::Sum, FormatSumText(sum.Value()), {}, {}, sum.Value()};
  FailedSumText failed = DescribeFailedSum(sum.Failure(), UserLanguage());
  auto kind =
      sum.Failure().Kind == FailureKind::SumOverflow ? CheckResult::Kind::Overflow : CheckResult::Kind::Unreadable;
  return CheckResult{kind, failed.Shown, failed.Reason, sum.Failure().Kind};
}

}  // namespace bytally
