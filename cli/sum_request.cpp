#include "cli/sum_request.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "check/sum/sum_compare.h"
#include "check/text/text_encoding.h"
#include "cli/check_one.h"
#include "cli/definition_options.h"
#include "cli/messages.h"
#include "cli/output_line.h"

namespace bytally {
namespace {

// Long options with no letter of their own get these codes from getopt_long.
enum : int {
  kReportCode = 1000,
  kIgnoreMissingCode,
  kQuietCode,
  kStatusCode,
  kStrictCode,
  kVersionCode,
  kImageCode,
  kFillCode,
  kRangeCode,
  kWrapCode,
  kSegmentsCode,
  kExpectCode,
  kTagCode,
  kNoNamesCode,
  kNumThreadsCode,
  kCrcCode,
  kWordsCode,
  kBitsCode,
  kComplementCode,
  kBaseCode,
  kExcludeCode,
  kAllCode,
};

// -c is a flag, as in coreutils: the operands are the lists of a check, so
// -cw and -wc are the same. ":" first: a missing value is told apart.
constexpr char kShortOptions[] = ":bchtwz";
const option kLongOptions[] = {
    {"report", required_argument, nullptr, kReportCode},
    {"check", optional_argument, nullptr, 'c'},
    {"zero", no_argument, nullptr, 'z'},
    {"binary", no_argument, nullptr, 'b'},
    {"text", no_argument, nullptr, 't'},
    {"tag", no_argument, nullptr, kTagCode},
    {"no-names", no_argument, nullptr, kNoNamesCode},
    {"num-threads", required_argument, nullptr, kNumThreadsCode},
    {"image", no_argument, nullptr, kImageCode},
    {"fill", required_argument, nullptr, kFillCode},
    {"range", required_argument, nullptr, kRangeCode},
    {"wrap", no_argument, nullptr, kWrapCode},
    {"segments", no_argument, nullptr, kSegmentsCode},
    {"crc", required_argument, nullptr, kCrcCode},
    {"words", required_argument, nullptr, kWordsCode},
    {"bits", required_argument, nullptr, kBitsCode},
    {"complement", required_argument, nullptr, kComplementCode},
    {"base", required_argument, nullptr, kBaseCode},
    {"exclude", required_argument, nullptr, kExcludeCode},
    {"all", no_argument, nullptr, kAllCode},
    {"expect", required_argument, nullptr, kExpectCode},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissingCode},
    {"quiet", no_argument, nullptr, kQuietCode},
    {"status", no_argument, nullptr, kStatusCode},
    {"strict", no_argument, nullptr, kStrictCode},
    {"warn", no_argument, nullptr, 'w'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionCode},
    {nullptr, 0, nullptr, 0},
};

// The options that only say how a check reports, with the flag each sets.
struct CheckOnlyOption {
  int Code;
  bool SumRequest::*Flag;
  std::u16string_view Name;
};
constexpr CheckOnlyOption kCheckOnlyOptions[] = {
    {kIgnoreMissingCode, &SumRequest::IgnoreMissing, u"--ignore-missing"},
    {kQuietCode, &SumRequest::Quiet, u"--quiet"},
    {kStatusCode, &SumRequest::Status, u"--status"},
    {kStrictCode, &SumRequest::Strict, u"--strict"},
    {'w', &SumRequest::Warn, u"--warn"},
};

// The options that say what is summed, by the names a usage error gives them.
struct DefiningOption {
  int Code;
  std::u16string_view Name;
  bool Recordable;  // a report can hold such a sum
};
constexpr DefiningOption kDefiningOptions[] = {
    {kImageCode, u"--image", false},       {kFillCode, u"--fill", false},
    {kRangeCode, u"--range", false},       {kWrapCode, u"--wrap", false},
    {kSegmentsCode, u"--segments", false}, {kExpectCode, u"--expect", true},
    {kCrcCode, u"--crc", false},           {kWordsCode, u"--words", false},
    {kBitsCode, u"--bits", false},         {kComplementCode, u"--complement", false},
    {kBaseCode, u"--base", false},         {kExcludeCode, u"--exclude", false},
    {kAllCode, u"--all", false},
};

// The options with a value that go into the definition.
constexpr std::pair<int, DefinitionOption> kDefinitionValues[] = {
    {kFillCode, DefinitionOption::Fill},       {kRangeCode, DefinitionOption::Range},
    {kExcludeCode, DefinitionOption::Exclude}, {kBaseCode, DefinitionOption::Base},
    {kCrcCode, DefinitionOption::Crc},         {kWordsCode, DefinitionOption::Words},
    {kBitsCode, DefinitionOption::Bits},       {kComplementCode, DefinitionOption::Complement},
};

// The options that say what a sum is beyond an image's fill and range,
// which neither --all nor --segments takes.
constexpr int kBeyondImageCodes[] = {kCrcCode, kWordsCode, kBitsCode, kComplementCode, kBaseCode, kExcludeCode};

// An argument as getopt hands it back.
std::u16string ArgumentText(const char* bytes) { return UndoOutputText(bytes); }

// The arguments as getopt takes them, with the program's name first.
struct Argv {
  explicit Argv(const std::vector<std::u16string>& args) {
    bytes.emplace_back("bytally-sum");
    // Arguments go to getopt as the bytes output lines are made of: a POSIX name's own, UTF-8 on Windows.
    for (const std::u16string& arg : args) bytes.push_back(OutputText(arg));
    for (std::string& arg : bytes) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(pointers.size()) - 1; }
  std::string_view At(int index) const {
    return index > 0 && index < Count() ? pointers[static_cast<std::size_t>(index)] : "";
  }
  std::vector<std::string> bytes;
  std::vector<char*> pointers;
};

// What the reading has found so far, besides the request itself.
struct Reading {
  SumRequest Request;
  std::vector<int> Given;              // the codes of the options with a value given
  std::u16string_view FirstCheckOnly;  // the first option given that needs --check
  std::u16string_view FirstDefining;   // the first that says what is summed
  std::u16string_view FirstUnrecordable;
  std::u16string_view FirstSumForm;      // the first that says how a sum line is written
  std::u16string_view FirstBeyondImage;  // the first of kBeyondImageCodes
  int LastMode = 0;                      // 'b' or 't', the last given wins as in sha256sum
};

using Outcome = std::optional<UsageError>;

// How the user wrote the option getopt stopped at: "-x", or the long one as given up to any "=".
std::u16string OptionAsWritten(const Argv& argv, int at, int letter) {
  if (letter != 0 && letter < kReportCode) return std::u16string{u'-', static_cast<char16_t>(letter)};
  std::string given(argv.At(at));
  return ArgumentText(given.substr(0, given.find('=')).c_str());
}

std::u16string NameOf(int code) {
  for (const option& known : kLongOptions) {
    if (known.name != nullptr && known.val == code) return u"--" + FromUtf8(known.name);
  }
  return {};
}

// "4": a count of threads, 1 or more; 0 for anything else.
unsigned ReadThreadCount(std::string_view text) {
  unsigned count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc{} && end == text.data() + text.size() ? count : 0;
}

Outcome TakeReport(SumRequest& request, const std::u16string& value) {
  if (value.empty()) return UsageError{Say(messages::kNeedsValue, {u"--report"})};
  // "-" is standard input or output to every user of such tools, never a file's name.
  if (value == kStandardInput) return UsageError{Say(messages::kReportIsDash)};
  request.Report = value;
  return std::nullopt;
}

// An option with a value, each given once but --range and --exclude.
Outcome TakeValue(Reading& reading, int code, const std::u16string& value) {
  bool repeatable = code == kRangeCode || code == kExcludeCode;
  if (!repeatable && std::find(reading.Given.begin(), reading.Given.end(), code) != reading.Given.end()) {
    return UsageError{Say(messages::kGivenTwice, {NameOf(code)})};
  }
  reading.Given.push_back(code);
  SumRequest& request = reading.Request;
  std::string bytes = ToUtf8(value);
  for (const auto& [definingCode, option] : kDefinitionValues) {
    if (definingCode != code) continue;
    if (std::optional<std::u16string> refused = TakeDefinitionValue(request.Definition, option, value)) {
      return UsageError{*refused};
    }
    return std::nullopt;
  }
  switch (code) {
    case kReportCode: return TakeReport(request, value);
    case kNumThreadsCode:
      request.Threads = ReadThreadCount(bytes);
      if (request.Threads == 0) return UsageError{Say(messages::kBadThreadCount, {value})};
      return std::nullopt;
    case kExpectCode:
    default:
      // The same rule as the window's compare: blanks, case, "0x" and leading zeros don't matter.
      if (CompareWithClipboard(value, u"0").Match == ClipboardMatch::NoHexNumber) {
        return UsageError{Say(messages::kExpectNotASum, {value})};
      }
      request.Expect = value;
      return std::nullopt;
  }
}

// An option that says what is summed: noted, for the rules of which go together.
void TakeDefining(Reading& reading, const DefiningOption& defining) {
  SumRequest& request = reading.Request;
  if (defining.Code == kWrapCode) request.Definition.Options.Wrap = true;
  if (defining.Code == kSegmentsCode) request.Segments = true;
  if (defining.Code == kAllCode) request.All = true;
  // --segments implies --image; --fill, --range and --exclude do too (Normalised), unless --base.
  if (defining.Code == kImageCode || defining.Code == kSegmentsCode) request.Definition.Image = true;
  if (std::find(std::begin(kBeyondImageCodes), std::end(kBeyondImageCodes), defining.Code) !=
          std::end(kBeyondImageCodes) &&
      reading.FirstBeyondImage.empty()) {
    reading.FirstBeyondImage = defining.Name;
  }
  if (reading.FirstDefining.empty()) reading.FirstDefining = defining.Name;
  if (!defining.Recordable && reading.FirstUnrecordable.empty()) reading.FirstUnrecordable = defining.Name;
}

// The long options a shortened "--na" or "--na=VALUE" may stand for.
std::vector<std::string_view> Candidates(std::string_view given) {
  std::vector<std::string_view> candidates;
  if (!given.starts_with("--")) return candidates;
  given = given.substr(2, given.find('=') == std::string_view::npos ? std::string_view::npos : given.find('=') - 2);
  for (const option& known : kLongOptions) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(given)) candidates.push_back(known.name);
  }
  return candidates;
}

// -b, -t, --tag and --no-names, which say how a sum line is written.
bool TakeSumForm(Reading& reading, int option) {
  SumRequest& request = reading.Request;
  std::u16string_view name;
  switch (option) {
    case 'b':
    case 't':
      request.Binary = option == 'b';
      reading.LastMode = option;
      name = option == 'b' ? u"--binary" : u"--text";
      break;
    case kTagCode:
      request.Tag = true;
      name = u"--tag";
      break;
    case kNoNamesCode:
      request.NoNames = true;
      name = u"--no-names";
      break;
    default: return false;
  }
  if (reading.FirstSumForm.empty()) reading.FirstSumForm = name;
  return true;
}

// getopt's own refusals: a value missing or not wanted, an unknown option.
UsageError Refused(int option, const Argv& argv) {
  std::u16string written = OptionAsWritten(argv, optind - 1, optopt);
  if (option == ':') {
    // mingw-w64's getopt_long says ':' also for a value given to an
    // option that takes none ("--quiet=yes"); a missing value has no '='.
    std::string_view given = argv.At(optind - 1);
    bool valueGiven = given.starts_with("--") && given.find('=') != std::string_view::npos;
    return UsageError{Say(valueGiven ? messages::kTakesNoValue : messages::kNeedsValue, {written})};
  }
  std::vector<std::string_view> candidates = Candidates(argv.At(optind - 1));
  if (optopt == 0 && candidates.size() > 1) {
    std::u16string names;
    for (std::string_view name : candidates) names += (names.empty() ? u"--" : u" --") + FromUtf8(name);
    return UsageError{Say(messages::kAmbiguousOption, {written, names})};
  }
  // A known long option given a value it does not take comes with its code in optopt.
  bool known = optopt != 0 && written.starts_with(u"--");
  return UsageError{Say(known ? messages::kTakesNoValue : messages::kUnknownOption, {written})};
}

Outcome TakeOption(Reading& reading, int option, const Argv& argv) {
  SumRequest& request = reading.Request;
  auto checkOnly = std::find_if(std::begin(kCheckOnlyOptions), std::end(kCheckOnlyOptions),
                                [option](const CheckOnlyOption& known) { return known.Code == option; });
  if (checkOnly != std::end(kCheckOnlyOptions)) {
    request.*(checkOnly->Flag) = true;
    // --status and --warn undo each other, the last one given winning, as in sha256sum.
    if (option == kStatusCode) request.Warn = false;
    if (option == 'w') request.Status = false;
    if (reading.FirstCheckOnly.empty()) reading.FirstCheckOnly = checkOnly->Name;
    return std::nullopt;
  }
  auto defining = std::find_if(std::begin(kDefiningOptions), std::end(kDefiningOptions),
                               [option](const DefiningOption& known) { return known.Code == option; });
  if (defining != std::end(kDefiningOptions)) TakeDefining(reading, *defining);
  if (TakeSumForm(reading, option)) return std::nullopt;
  switch (option) {
    case kReportCode:
    case kFillCode:
    case kRangeCode:
    case kNumThreadsCode:
    case kExpectCode:
    case kCrcCode:
    case kWordsCode:
    case kBitsCode:
    case kComplementCode:
    case kBaseCode:
    case kExcludeCode: return TakeValue(reading, option, ArgumentText(optarg));
    case 'c':
      request.Check = true;
      if (optarg != nullptr) request.Files.push_back(ArgumentText(optarg));
      return std::nullopt;
    case 'z': request.Zero = true; return std::nullopt;
    case 'h': request.Help = true; return std::nullopt;
    case kVersionCode: request.Version = true; return std::nullopt;
    case kImageCode:
    case kWrapCode:
    case kSegmentsCode:
    case kAllCode: return std::nullopt;
    default: return Refused(option, argv);
  }
}

// The rules for the options that say how a sum line is written.
Outcome CheckSumForms(const Reading& reading) {
  const SumRequest& request = reading.Request;
  // A list's lines say how they were written, as in sha256sum.
  if (request.Check && !reading.FirstSumForm.empty()) {
    return UsageError{Say(messages::kMeaninglessWhenChecking, {reading.FirstSumForm})};
  }
  // A tagged line has no mode: --text would be lost on it.
  if (request.Tag && reading.LastMode == 't') return UsageError{Say(messages::kGivenWith, {u"--tag", u"--text"})};
  if (request.Tag && request.NoNames) return UsageError{Say(messages::kGivenWith, {u"--tag", u"--no-names"})};
  std::u16string_view form = request.Tag ? u"--tag" : request.NoNames ? u"--no-names" : u"";
  // --segments and --expect write lines of their own.
  if (!form.empty() && request.Segments) return UsageError{Say(messages::kGivenWith, {form, u"--segments"})};
  if (!form.empty() && request.Expect) return UsageError{Say(messages::kGivenWith, {form, u"--expect"})};
  return std::nullopt;
}

// The option --all is given with, of those that would change its fixed set; none.
std::u16string_view AllGivenWith(const Reading& reading) {
  const SumRequest& request = reading.Request;
  const ImageSumOptions& options = request.Definition.Options;
  if (!reading.FirstBeyondImage.empty()) return reading.FirstBeyondImage;
  if (options.Selection.Fill) return u"--fill";
  if (!options.Selection.Ranges.empty()) return u"--range";
  if (options.Wrap) return u"--wrap";
  if (request.Segments) return u"--segments";
  if (request.Expect) return u"--expect";
  return reading.FirstSumForm;
}

// The rules for what a sum is, once no option given with -c or --report is one.
Outcome CheckDefinition(const Reading& reading) {
  const SumRequest& request = reading.Request;
  if (request.All) {
    std::u16string_view with = AllGivenWith(reading);
    if (!with.empty()) return UsageError{Say(messages::kAllWith, {with})};
    if (std::find(request.Files.begin(), request.Files.end(), kStandardInput) != request.Files.end()) {
      return UsageError{Say(messages::kAllReadsFiles)};
    }
  }
  if (request.Segments && !reading.FirstBeyondImage.empty()) {
    return UsageError{Say(messages::kSegmentsWith, {reading.FirstBeyondImage})};
  }
  if (request.Segments && request.Definition.Options.Selection.Fill)
    return UsageError{Say(messages::kSegmentsWithFill)};
  if (std::optional<DefinitionProblem> problem = ProblemOf(request.Definition)) {
    return UsageError{ProblemText(*problem)};
  }
  // A plain sum's expected value is only compared: one it can never have fails as any other.
  if (request.Expect && !request.Definition.IsPlain() && !ExpectedValue(request.Definition, *request.Expect)) {
    return UsageError{Say(messages::kExpectTooWide, {*request.Expect})};
  }
  return std::nullopt;
}

// The rules for options given together.
Outcome CheckTogether(const Reading& reading) {
  const SumRequest& request = reading.Request;
  if (request.Check && !request.Report.empty()) return UsageError{Say(messages::kCheckWithReport)};
  if (request.Check && !reading.FirstDefining.empty()) {
    return UsageError{Say(messages::kNotWhenChecking, {reading.FirstDefining})};
  }
  if (!request.Check && !reading.FirstCheckOnly.empty()) {
    return UsageError{Say(messages::kOnlyWhenChecking, {reading.FirstCheckOnly})};
  }
  // A record says no definition: only a file's sum can be recorded.
  if (!request.Report.empty() && !reading.FirstUnrecordable.empty()) {
    return UsageError{Say(messages::kReportRecordsFileSums, {reading.FirstUnrecordable})};
  }
  if (request.Expect && request.Segments) return UsageError{Say(messages::kExpectWithSegments)};
  if (request.Expect && request.Files.size() != 1) return UsageError{Say(messages::kExpectOneFile)};
  if (Outcome refused = CheckDefinition(reading)) return refused;
  return CheckSumForms(reading);
}

}  // namespace

Result<SumRequest, UsageError> ParseSumRequest(const std::vector<std::u16string>& args) {
#ifdef _WIN32
  // The way Windows programs are asked for their help; after "--" it is a file's name.
  if (auto end = std::find(args.begin(), args.end(), u"--"); std::find(args.begin(), end, u"/?") != end) {
    SumRequest help;
    help.Help = true;
    return help;
  }
#endif
  Argv argv(args);
  Reading reading;
  // getopt keeps its place in globals: 0 starts it afresh, and it says nothing itself.
  optind = 0;
  opterr = 0;
  for (int option;
       (option = getopt_long(argv.Count(), argv.pointers.data(), kShortOptions, kLongOptions, nullptr)) != -1;) {
    if (Outcome refused = TakeOption(reading, option, argv)) return *refused;
  }
  SumRequest& request = reading.Request;
  for (int i = optind; i < argv.Count(); ++i) request.Files.push_back(ArgumentText(argv.pointers[i]));
  if (request.Help || request.Version) return request;
  if (request.Files.empty()) request.Files.emplace_back(kStandardInput);
  if (Outcome refused = CheckTogether(reading)) return *refused;
  return request;
}

}  // namespace bytally
