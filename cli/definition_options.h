#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check/definition/sum_definition.h"

namespace bytally {

// The options with a value that say what a sum is: --fill, --range,
// --exclude, --base, --crc, --words, --bits and --complement.
enum class DefinitionOption { Fill, Range, Exclude, Base, Crc, Words, Bits, Complement };

// Puts the option's value into the definition (a range or an exclude is
// added to those before it); the usage error's text when the value is none.
// Every hex number may be written with or without "0x".
std::optional<std::u16string> TakeDefinitionValue(SumDefinition& definition, DefinitionOption option,
                                                  const std::u16string& value);

// Why options that don't go together don't, as a usage error says it.
std::u16string ProblemText(DefinitionProblem problem);

// The value an expected sum (--expect) stands for by the definition: its hex
// digits with blanks and line breaks left out, with or without "0x", in any
// case; none when it is no number or is wider than the definition's sums.
std::optional<std::uint64_t> ExpectedValue(const SumDefinition& definition, std::u16string_view expected);

// Each of the text's numbers, those around a "-", as HexDigitsGiven reads
// one ("0x0800-0x008FF" gives "800-8FF"), so that every hex option takes
// what --expect takes.
std::string HexNumbersGiven(std::string_view text);

}  // namespace bytally
