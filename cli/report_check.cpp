#include "cli/report_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/check_texts.h"
#include "check/file_failure.h"
#include "check/os_file.h"
#include "check/report_reader.h"
#include "check/text_encoding.h"
#include "cli/output_line.h"
#include "cli/parallel_checks.h"
#include "cli/sum_command.h"

namespace bytally {
namespace {

constexpr char16_t kNotWholeRecord[] = u"不是完整的检查记录";
constexpr char16_t kNoRecords[] = u"没有检查记录";
constexpr char16_t kStandardInputSkipped[] = u"标准输入的记录无法再次校验，已跳过";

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

// Whether the file's check now shows what was recorded. An overflow shows
// "溢出" again; a file that can't be read now proves nothing and fails.
bool Matches(const CheckResult& now, const std::u16string& recorded) {
  return now.What != CheckResult::Kind::Unreadable && now.Shown == recorded;
}

// The newest record of each path, in the order those records stand, and
// how many damaged stretches the report held.
struct RecordsToCheck {
  std::vector<std::u16string> Paths;
  std::vector<std::u16string> Recorded;
  std::uint64_t Damaged = 0;
};

// Reads the report as it stood when opened, naming each damaged stretch on
// stderr as it is met. Nothing when the report can't be read or holds no
// record, which is said on stderr too.
std::optional<RecordsToCheck> ReadNewestRecords(const std::u16string& report) {
  Result<OsFile> opened = OsFile::OpenReportToRead(report);
  if (!opened.Ok()) {
    PrintError(report, FailureReason(opened.Failure()));
    return std::nullopt;
  }
  OsFile& file = opened.Value();
  // Only what stood under the lock: a record appended meanwhile may be half written.
  std::uint64_t left = file.LengthAtOpen();
  ReportReader reader([&file, &left](std::span<unsigned char> buffer) -> Result<std::size_t> {
    Result<std::size_t> read =
        file.ReadSome(buffer.first(static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()))));
    if (read.Ok()) left -= read.Value();
    return read;
  });
  NewestRecords newest;
  RecordsToCheck records;
  while (true) {
    Result<ReportItem> item = reader.Next();
    if (!item.Ok()) {
      PrintError(report, FailureReason(item.Failure()));
      return std::nullopt;
    }
    if (item.Value().What == ReportItem::Kind::End) break;
    if (item.Value().What == ReportItem::Kind::Damaged) {
      ++records.Damaged;
      PrintError(report + u":" + Number(item.Value().Line), kNotWholeRecord);
      continue;
    }
    newest.Add(item.Value().Record);
  }
  (void)file.Close();
  if (newest.Empty()) {
    PrintError(report, kNoRecords);
    return std::nullopt;
  }
  newest.Take(records.Paths, records.Recorded);
  return records;
}

// Checks each recorded file again and prints its verdict, then a summary
// when anything failed; the exit code.
int CheckRecords(RecordsToCheck records) {
  std::vector<std::u16string>& paths = records.Paths;
  std::vector<std::u16string>& recorded = records.Recorded;
  // Standard input was read once, when it was recorded; it can't be read again.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i] != kStandardInput) continue;
    PrintError(paths[i], kStandardInputSkipped);
    paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(i));
    recorded.erase(recorded.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }

  std::uint64_t failed = 0;
  ParallelChecks checks(paths);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    CheckResult now = checks.Take(i);
    bool ok = Matches(now, recorded[i]);
    if (!PrintLine(VerdictLine(paths[i], ok ? "OK" : "FAILED"))) return 1;
    if (ok) continue;
    ++failed;
    if (now.What == CheckResult::Kind::Unreadable) {
      PrintError(paths[i], now.Reason);
    } else {
      PrintError(paths[i], u"校验和不符（记录 " + recorded[i] + u"，现在 " + now.Shown + u"）");
    }
  }
  bool kept = OutputKept();
  if (failed == 0 && records.Damaged == 0 && !paths.empty()) return kept ? 0 : 1;
  std::u16string summary = u"已校验 " + Number(paths.size()) + u" 个文件，" + Number(failed) + u" 个失败";
  if (records.Damaged > 0) summary += u"，报告中 " + Number(records.Damaged) + u" 处不是完整的检查记录";
  std::fprintf(stderr, "bytally-sum: %s\n", OutputText(summary).c_str());
  return 1;
}

}  // namespace

int RunReportCheck(const std::u16string& report) {
  std::optional<RecordsToCheck> records = ReadNewestRecords(report);
  return records ? CheckRecords(std::move(*records)) : 1;
}

}  // namespace bytally
