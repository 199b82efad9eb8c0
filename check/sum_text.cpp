#include "check/sum_text.h"

#include "check/check_texts.h"

namespace bytally {
namespace {

constexpr int kHexDigitBits = 4;
constexpr std::uint32_t kHexDigitMask = 0xF;

}  // namespace

FailedSumText DescribeFailedSum(const FileFailure& failure, Language language) {
  bool overflow = failure.Kind == FailureKind::SumOverflow;
  return FailedSumText{overflow ? texts::kOverflowShown : texts::kReadFailedShown,
                       FailureReason(failure, FailedFile::Checked, language)};
}

std::u16string FormatSumText(std::int32_t sum) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  auto value = static_cast<std::uint32_t>(sum);
  std::u16string text;
  do {
    text.insert(text.begin(), kDigits[value & kHexDigitMask]);
    value >>= kHexDigitBits;
  } while (value != 0);
  return text;
}

}  // namespace bytally
