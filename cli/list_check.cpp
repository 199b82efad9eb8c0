#include "cli/list_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/byte_sum.h"
#include "check/file_failure.h"
#include "check/os_file.h"
#include "check/report_reader.h"
#include "check/sum_kernel.h"
#include "check/text_encoding.h"
#include "cli/messages.h"
#include "cli/output_line.h"
#include "cli/parallel_checks.h"

namespace bytally {
namespace {

// Where a list can start: what tells a sum list from a report is in its first lines.
constexpr std::size_t kLongestLine = 128 * 1024;
constexpr std::size_t kPiece = 64 * 1024;

std::u16string Number(std::uint64_t n) { return FromUtf8(std::to_string(n)); }

// The newest record of each path, in the order those records stand. Memory
// grows with the number of paths, not with the report: a path recorded
// again only takes the later place. Paths stay the report's bytes until the end.
class NewestRecords {
 public:
  void Add(const ReadRecord& record) {
    auto found = byPath_.find(record.PathBytes);
    if (found == byPath_.end()) found = byPath_.emplace(std::string(record.PathBytes), Newest{}).first;
    found->second.Order = next_++;
    found->second.Shown.assign(record.ShownBytes);
  }
  bool Empty() const { return byPath_.empty(); }

  // Paths and recorded texts, in the order of their newest records.
  void Take(std::vector<std::u16string>& paths, std::vector<std::u16string>& shown) const {
    std::vector<const Entry*> ordered;
    ordered.reserve(byPath_.size());
    for (const Entry& entry : byPath_) ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(),
              [](const Entry* a, const Entry* b) { return a->second.Order < b->second.Order; });
    for (const Entry* entry : ordered) {
      paths.push_back(FromReportEncoding(entry->first));
      shown.push_back(FromReportEncoding(entry->second.Shown));
    }
  }

 private:
  struct Newest {
    std::uint64_t Order = 0;
    std::string Shown;
  };
  // Looked up by the line's bytes as they stand, with no copy.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
  };
  using Map = std::unordered_map<std::string, Newest, Hash, std::equal_to<>>;
  using Entry = Map::value_type;
  Map byPath_;
  std::uint64_t next_ = 0;
};

// A list's bytes: what was read ahead to tell its kind first, then the rest
// of the file, and of a report only what stood under the lock when opened
// (a record appended meanwhile may be half written).
class ListSource {
 public:
  ListSource(OsFile& file, bool limited) : file_(file), limited_(limited), left_(file.LengthAtOpen()) {}

  Result<std::size_t> Read(std::span<unsigned char> buffer) {
    if (at_ < ahead_.size()) {
      std::size_t n = std::min(buffer.size(), ahead_.size() - at_);
      std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
      at_ += n;
      return n;
    }
    return ReadFile(buffer);
  }

  // Reads ahead until the first line that is neither blank nor a comment is
  // whole (or the list ends, or that line is too long to be a sum line).
  Result<std::string_view> FirstLine() {
    std::vector<unsigned char> piece(kPiece);
    while (true) {
      std::size_t from = 0;
      while (from < ahead_.size()) {
        std::size_t end = ahead_.find('\n', from);
        if (end == std::string::npos) break;
        std::string_view line(ahead_.data() + from, end - from);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty() && line.front() != '#') return line;
        from = end + 1;
      }
      if (ahead_.size() > kLongestLine) return std::string_view(ahead_).substr(from);
      Result<std::size_t> read = ReadFile(piece);
      if (!read.Ok()) return read.Failure();
      if (read.Value() == 0) return std::string_view(ahead_).substr(std::min(from, ahead_.size()));
      ahead_.append(reinterpret_cast<const char*>(piece.data()), read.Value());
    }
  }

 private:
  Result<std::size_t> ReadFile(std::span<unsigned char> buffer) {
    if (limited_) buffer = buffer.first(static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer.size())));
    Result<std::size_t> read = file_.ReadSome(buffer);
    if (read.Ok() && limited_) left_ -= read.Value();
    return read;
  }

  OsFile& file_;
  bool limited_;
  std::uint64_t left_;
  std::string ahead_;
  std::size_t at_ = 0;
};

// A line of bytally-sum's own output: "SUM  NAME", or "\\SUM  NAME" with
// the name escaped; "SUM *NAME" as other tools mark binary reads. The sum as
// bytally-sum prints it and the name as the line means it.
struct SumLineRead {
  std::u16string Shown;
  std::u16string Name;
};

std::optional<SumLineRead> ReadSumLine(std::string_view line) {
  bool escaped = line.starts_with('\\');
  if (escaped) line.remove_prefix(1);
  std::size_t digits = 0;
  std::uint32_t sum = 0;
  while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) {
    if (digits == 8) return std::nullopt;  // more than a 32-bit sum holds
    char c = line[digits];
    sum = sum * 16 +
          static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
    ++digits;
  }
  if (digits == 0 || sum > static_cast<std::uint32_t>(kMaxSum) || line.size() < digits + 3) return std::nullopt;
  if (line[digits] != ' ' || (line[digits + 1] != ' ' && line[digits + 1] != '*')) return std::nullopt;
  std::string_view name = line.substr(digits + 2);
  std::optional<std::string> bytes = escaped ? UnescapedName(name) : std::string(name);
  if (!bytes || bytes->empty()) return std::nullopt;
  return SumLineRead{FormatSumText(static_cast<std::int32_t>(sum)), FromOutputText(*bytes)};
}

// What a list asks to check again, in its order.
struct ListEntries {
  std::vector<std::u16string> Paths;
  std::vector<std::u16string> Recorded;
  std::uint64_t Damaged = 0;   // a report's stretches that are not whole records
  std::uint64_t Improper = 0;  // a sum list's lines that are not sum lines
  bool IsReport = false;
};

// The newest record of each path in a report, naming each damaged stretch as it is met.
Result<ListEntries> ReadReport(const std::u16string& list, ListSource& source, const SumRequest& request) {
  ReportReader reader([&source](std::span<unsigned char> buffer) { return source.Read(buffer); });
  NewestRecords newest;
  ListEntries entries;
  entries.IsReport = true;
  while (true) {
    Result<ReportItem> item = reader.Next();
    if (!item.Ok()) return item.Failure();
    if (item.Value().What == ReportItem::Kind::End) break;
    if (item.Value().What == ReportItem::Kind::Damaged) {
      ++entries.Damaged;
      if (!request.Status) PrintError(list + u":" + Number(item.Value().Line), Say(messages::kNotWholeRecord));
      continue;
    }
    newest.Add(item.Value().Record);
  }
  newest.Take(entries.Paths, entries.Recorded);
  return entries;
}

// The sum lines of a list, in order; with --warn each line that is none is named.
Result<ListEntries> ReadSumList(const std::u16string& list, ListSource& source, const SumRequest& request) {
  ListEntries entries;
  std::vector<unsigned char> piece(kPiece);
  std::string line;
  bool tooLong = false;
  std::uint64_t number = 0;
  auto take = [&] {
    ++number;
    std::string_view text(line);
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text.empty() || text.front() == '#') return;
    std::optional<SumLineRead> read = tooLong ? std::nullopt : ReadSumLine(text);
    if (read) {
      entries.Paths.push_back(std::move(read->Name));
      entries.Recorded.push_back(std::move(read->Shown));
      return;
    }
    ++entries.Improper;
    if (request.Warn && !request.Status) PrintError(list + u":" + Number(number), Say(messages::kImproperLine));
  };
  while (true) {
    Result<std::size_t> read = source.Read(piece);
    if (!read.Ok()) return read.Failure();
    if (read.Value() == 0) break;
    for (std::size_t i = 0; i < read.Value(); ++i) {
      char c = static_cast<char>(piece[i]);
      if (c == '\n') {
        take();
        line.clear();
        tooLong = false;
      } else if (line.size() < kLongestLine) {
        line += c;
      } else {
        tooLong = true;
      }
    }
  }
  if (!line.empty()) take();
  return entries;
}

// Whether the file's check now shows what was recorded. An overflow shows
// "溢出" again; a file that can't be read now proves nothing and fails.
bool Matches(const CheckResult& now, const std::u16string& recorded) {
  return now.What != CheckResult::Kind::Unreadable && now.Shown == recorded;
}

// Checks one list; false when anything failed.
bool CheckList(const std::u16string& list, const SumRequest& request) {
  auto say = [&request](std::u16string_view subject, std::u16string_view reason) {
    if (!request.Status) PrintError(subject, reason);
  };
  bool fromInput = list == kStandardInput;
  Result<OsFile> opened =
      fromInput ? Result<OsFile>(OsFile::StandardInput()) : OsFile::OpenReportToRead(list, OsFile::Streams::Read);
  if (!opened.Ok()) {
    say(list, FailureReason(opened.Failure(), FailedFile::Checked, UserLanguage()));
    return false;
  }
  // A regular file is read to the length it had under its lock; a stream to its end.
  bool limited = !fromInput && !opened.Value().IsAStream() && opened.Value().LengthAtOpen() > 0;
  ListSource source(opened.Value(), limited);
  Result<std::string_view> first = source.FirstLine();
  if (!first.Ok()) {
    say(list, FailureReason(first.Failure(), FailedFile::Checked, UserLanguage()));
    return false;
  }
  bool isList = ReadSumLine(first.Value()).has_value();
  Result<ListEntries> read = isList ? ReadSumList(list, source, request) : ReadReport(list, source, request);
  (void)opened.Value().Close();
  if (!read.Ok()) {
    say(list, FailureReason(read.Failure(), FailedFile::Checked, UserLanguage()));
    return false;
  }
  ListEntries& entries = read.Value();
  if (entries.Paths.empty()) {
    say(list, Say(entries.IsReport ? messages::kNoRecords : messages::kNoSumLines));
    return false;
  }

  // Standard input was read once, when it was recorded; it can't be read again.
  std::vector<std::u16string> paths;
  std::vector<std::u16string> recorded;
  for (std::size_t i = 0; i < entries.Paths.size(); ++i) {
    if (entries.Paths[i] == kStandardInput) {
      say(entries.Paths[i], Say(messages::kStandardInputSkipped));
    } else {
      paths.push_back(std::move(entries.Paths[i]));
      recorded.push_back(std::move(entries.Recorded[i]));
    }
  }

  const LineEnd end = request.Zero ? LineEnd::Nul : LineEnd::Newline;
  std::uint64_t checked = 0;
  std::uint64_t failed = 0;
  // Streams are refused, so none is waited on or read; only such a refusal
  // is looked at again, to tell a stream (read once, when it was recorded) from a folder.
  ParallelChecks checks(paths, OsFile::Streams::Refused);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    CheckResult now = checks.Take(i);
    bool unreadable = now.What == CheckResult::Kind::Unreadable;
    if (unreadable && now.Failure == FailureKind::NotRegularFile && OsFile::IsStream(paths[i])) {
      say(paths[i], Say(messages::kStreamSkipped));
      continue;
    }
    if (unreadable && now.Failure == FailureKind::Missing && request.IgnoreMissing) continue;
    ++checked;
    bool ok = Matches(now, recorded[i]);
    if (!ok) ++failed;
    if (!request.Status && !(ok && request.Quiet)) {
      if (!PrintLine(VerdictLine(paths[i], ok ? "OK" : "FAILED", end))) return false;
    }
    if (ok) continue;
    if (now.What == CheckResult::Kind::Unreadable) {
      say(paths[i], now.Reason);
    } else {
      say(paths[i], Say(messages::kMismatch, {recorded[i], now.Shown}));
    }
  }
  bool improperFails = request.Strict && entries.Improper > 0;
  if (checked == 0) {
    say(list, Say(messages::kNothingChecked));
    return false;
  }
  if (failed == 0 && entries.Damaged == 0 && entries.Improper == 0) return true;
  std::u16string summary = Say(messages::kSummary, {Number(checked), Number(failed)});
  if (entries.Damaged > 0) summary += Say(messages::kSummaryDamaged, {Number(entries.Damaged)});
  if (entries.Improper > 0) summary += Say(messages::kSummaryImproper, {Number(entries.Improper)});
  say(list, summary);
  return failed == 0 && entries.Damaged == 0 && !improperFails;
}

}  // namespace

int RunListChecks(const SumRequest& request) {
  bool allWell = true;
  for (const std::u16string& list : request.Files) {
    allWell = CheckList(list, request) && allWell;
    // The reader of the verdicts has gone: the lists left are not checked for no one.
    if (OutputPipeClosed()) break;
  }
  // A full disk or a closed pipe on standard output loses verdicts.
  if (!OutputKept()) allWell = false;
  return allWell ? 0 : 1;
}

}  // namespace bytally
