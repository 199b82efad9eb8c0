#include "cli/definition_options.h"

#include <array>
#include <charconv>
#include <utility>

#include "check/base/hex_digits.h"
#include "check/definition/crc_presets.h"
#include "check/text/text_encoding.h"
#include "cli/messages.h"

namespace bytally {
namespace {

constexpr std::size_t kAddressDigits = 8;

constexpr std::array kWordNames{
    std::pair{std::string_view("16le"), WordShape{2, false}},
    std::pair{std::string_view("16be"), WordShape{2, true}},
    std::pair{std::string_view("32le"), WordShape{4, false}},
    std::pair{std::string_view("32be"), WordShape{4, true}},
};
constexpr std::array kComplementNames{std::pair{std::string_view("ones"), Complement::Ones},
                                      std::pair{std::string_view("twos"), Complement::Twos}};

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// The value a table gives a name, in any case.
template <typename Table>
auto ValueIn(const Table& table, std::string_view name) -> std::optional<decltype(table[0].second)> {
  const std::string lowered = Lowered(name);
  for (const auto& [tableName, named] : table) {
    if (tableName == lowered) return named;
  }
  return std::nullopt;
}

std::u16string Names(const std::vector<std::string_view>& names) {
  std::u16string joined;
  const std::u16string separator = Say(messages::kListSeparator);
  for (std::string_view name : names) joined += (joined.empty() ? u"" : separator) + FromUtf8(std::string(name));
  return joined;
}

const Bilingual& ParameterReason(CrcParameterProblem problem) {
  switch (problem) {
    case CrcParameterProblem::NotAParameter: return messages::kCrcNotAParameter;
    case CrcParameterProblem::Repeated: return messages::kCrcRepeated;
    case CrcParameterProblem::Missing: return messages::kCrcMissing;
    case CrcParameterProblem::NotAWidth: return messages::kCrcNotAWidth;
    case CrcParameterProblem::NotHex: return messages::kCrcNotHex;
    case CrcParameterProblem::TooWide: return messages::kCrcTooWide;
    case CrcParameterProblem::ZeroPoly: return messages::kCrcZeroPoly;
    case CrcParameterProblem::NotTrueOrFalse:
    default: return messages::kCrcNotTrueOrFalse;
  }
}

// A preset's name, or every parameter named: "width=16,poly=1021,...".
std::optional<std::u16string> TakeCrc(SumDefinition& definition, std::string_view text, const std::u16string& value) {
  if (text.find('=') != std::string_view::npos) {
    Result<CrcParameters, CrcParameterFailure> parameters = ReadCrcParameters(text);
    if (!parameters.Ok()) {
      const CrcParameterFailure& failure = parameters.Failure();
      return Say(messages::kCrcParameter, {FromUtf8(failure.Parameter), Say(ParameterReason(failure.Problem))});
    }
    definition.Crc = CrcChoice{parameters.Value(), CrcFeed::Bytes};
    return std::nullopt;
  }
  Result<const CrcPreset*, CrcNameFailure> preset = FindCrcPreset(text);
  if (preset.Ok()) {
    definition.Crc = CrcChoice{preset.Value()->Parameters, preset.Value()->Feed};
    return std::nullopt;
  }
  if (preset.Failure().Problem == CrcNameProblem::Ambiguous) {
    return Say(messages::kAmbiguousCrc, {value, Names(preset.Failure().Candidates)});
  }
  std::vector<std::string_view> all;
  for (const CrcPreset& known : CrcPresets()) all.push_back(known.Name);
  return Say(messages::kUnknownCrc, {value, Names(all)});
}

// "8" or "16"; any other number is left to ProblemOf, which says why.
std::optional<unsigned> ReadBits(std::string_view text) {
  unsigned bits = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits);
  if (error != std::errc{} || end != text.data() + text.size() || (bits != 8 && bits != 16)) return std::nullopt;
  return bits;
}

}  // namespace

std::string HexNumbersGiven(std::string_view text) {
  std::string plain;
  while (true) {
    std::size_t dash = text.find('-');
    plain += HexDigitsGiven(text.substr(0, dash));
    if (dash == std::string_view::npos) return plain;
    plain += '-';
    text.remove_prefix(dash + 1);
  }
}

std::optional<std::u16string> TakeDefinitionValue(SumDefinition& definition, DefinitionOption option,
                                                  const std::u16string& value) {
  const std::string text = ToUtf8(value);
  ImageSelection& selection = definition.Options.Selection;
  switch (option) {
    case DefinitionOption::Fill:
      if (!(selection.Fill = ReadFillByte(HexNumbersGiven(text)))) return Say(messages::kBadFill, {value});
      return std::nullopt;
    case DefinitionOption::Range:
    case DefinitionOption::Exclude: {
      std::optional<AddressRange> range = ReadAddressRange(HexNumbersGiven(text));
      bool isRange = option == DefinitionOption::Range;
      if (!range) return Say(isRange ? messages::kBadRange : messages::kBadExclude, {value});
      (isRange ? selection.Ranges : selection.Excludes).push_back(*range);
      return std::nullopt;
    }
    case DefinitionOption::Base:
      if (!(definition.Base = ReadHexNumber(HexNumbersGiven(text), kAddressDigits))) {
        return Say(messages::kBadBase, {value});
      }
      return std::nullopt;
    case DefinitionOption::Crc: return TakeCrc(definition, text, value);
    case DefinitionOption::Words:
      if (!(definition.Words = ValueIn(kWordNames, text))) return Say(messages::kBadWords, {value});
      return std::nullopt;
    case DefinitionOption::Bits:
      if (!(definition.Bits = ReadBits(text))) return Say(messages::kBadBits, {value});
      return std::nullopt;
    case DefinitionOption::Complement:
    default: {
      std::optional<Complement> complement = ValueIn(kComplementNames, text);
      if (!complement) return Say(messages::kBadComplement, {value});
      definition.Complemented = *complement;
      return std::nullopt;
    }
  }
}

std::optional<std::uint64_t> ExpectedValue(const SumDefinition& definition, std::u16string_view expected) {
  std::u16string compact;
  for (char16_t c : expected) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') compact.push_back(c);
  }
  return ReadGivenSum(Normalised(definition), ToUtf8(compact));
}

std::u16string ProblemText(DefinitionProblem problem) {
  switch (problem) {
    case DefinitionProblem::BaseWithImage: return Say(messages::kBaseWithImage);
    case DefinitionProblem::BitsWithWrap: return Say(messages::kBitsWithWrap);
    case DefinitionProblem::ComplementWithoutKeptTotal: return Say(messages::kComplementWithoutKept);
    case DefinitionProblem::CrcWithSum: return Say(messages::kCrcWithSum);
    // The options read refuse other bits and word shapes themselves.
    case DefinitionProblem::BitsNotEightOrSixteen: return Say(messages::kBadBits, {u"?"});
    case DefinitionProblem::NotAWordShape:
    default: return Say(messages::kBadWords, {u"?"});
  }
}

}  // namespace bytally
