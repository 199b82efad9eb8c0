#include "cli/sum_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "check/os/failure_reason.h"
#include "check/sum/byte_sum.h"
#include "check/report/check_record.h"
#include "check/report/record_batch.h"
#include "check/sum/sum_compare.h"
#include "check/report/report_lock.h"
#include "check/os/os_file.h"
#include "check/os/system_error_message.h"
#include "check/text/text_encoding.h"
#include "cli/checked_path.h"
#include "cli/definition_options.h"
#include "cli/interruption.h"
#include "cli/messages.h"
#include "cli/ordered_checks.h"
#include "cli/output_line.h"

namespace bytally {

namespace {

// At most this many records go into the report under one lock, so the lock
// is never held long and a run holds few results at once.
constexpr std::size_t kRecordsAtOnce = 64;

// Why a lock stopped a save, with its holder as its lock file names it.
std::u16string LockReason(const FileFailure& failure, const std::u16string& report, Language language) {
  std::u16string reason = FailureReason(failure, FailedFile::Report, language);
  bool named = failure.Kind == FailureKind::LockHeld || failure.Kind == FailureKind::LockLeft;
  std::u16string holder = named ? DescribeLockHolder(report, language) : std::u16string();
  if (!holder.empty()) reason.append(language == Language::Chinese ? u"；" : u"; ").append(holder);
  return reason;
}

// Says why the record of one sum did not go in; false.
bool SayRecordRefused(const Done& saved, const std::u16string& report, const std::u16string& file, Language language) {
  if (saved.Ok()) return true;
  const FileFailure& failure = saved.Failure();
  if (IsAboutTheCheckedName(failure)) {
    PrintError(file, FailureReason(failure, FailedFile::Checked, language));
  } else if (IsLockFailure(failure)) {
    PrintError(LockFailurePath(failure, report), LockReason(failure, report, language));
  } else {
    PrintError(report, FailureReason(failure, FailedFile::Report, language));
  }
  return false;
}

// Syncs the run's records, reads them back where the report had no lock file, and says
// whether every lock file went; false, having said so, when either failed.
bool FinishReport(RecordBatch& batch, const std::u16string& report, Language language) {
  RecordBatch::Ending ending = batch.Finish();
  // The records are in the report by now: the failure to tell is that the
  // disk did not confirm them, or the user would save them twice.
  if (!ending.Synced.Ok()) {
    PrintError(report,
               Say(messages::kWrittenNotSynced) + FailureReason(ending.Synced.Failure(), FailedFile::Report, language));
  }
  if (!ending.Stood.Ok()) PrintError(report, FailureReason(ending.Stood.Failure(), FailedFile::Report, language));
  if (!ending.Released.Ok()) {
    PrintError(ReportLockPath(report), FailureReason(ending.Released.Failure(), FailedFile::Report, language));
  }
  return ending.Synced.Ok() && ending.Stood.Ok() && ending.Released.Ok();
}

}  // namespace

namespace {

// The line that gives one file's sum: "SUM  NAME" for a plain sum, as the
// common tools write theirs; "TAG (NAME) = SUM" for a sum by any other
// definition, or with --tag, so that -c checks it again the same way.
std::string LineOf(const SumRequest& request, const CheckResult& result, const std::u16string& file, LineEnd end) {
  if (request.NoNames) return OutputText(result.Shown) + (end == LineEnd::Nul ? '\0' : '\n');
  if (request.Definition.IsPlain() && !request.Tag) return SumLine(result.Shown, file, end, request.Binary);
  return TaggedLine(TagOf(request.Definition), result.Shown, file, end);
}

// --expect: "FILE: OK" when the sum is the one expected, else "FILE: FAILED"
// and both values; false when it failed or the output is gone.
// The sum and the expected value are compared as numbers of the definition's width.
bool TellExpected(const SumRequest& request, const std::u16string& file, const CheckResult& result, LineEnd end) {
  const std::u16string& expected = *request.Expect;
  bool summed = result.What == CheckResult::Kind::Sum;
  ClipboardComparison comparison = CompareWithClipboard(expected, summed ? result.Shown : u"0");
  std::optional<std::uint64_t> value = ExpectedValue(request.Definition, expected);
  bool ok = summed && value && *value == result.Value;
  if (!PrintLine(VerdictLine(file, ok ? "OK" : "FAILED", end))) return false;
  if (ok) return true;
  if (result.What == CheckResult::Kind::Unreadable) {
    PrintError(file, result.Reason);
  } else {
    PrintError(file, Say(messages::kExpectMismatch, {comparison.Found, result.Shown}));
  }
  return false;
}

// What became of one file of the run.
enum class FileOutcome { Done, Failed, OutputGone };

// Whether the file's line can be printed: it names the file (unless
// --no-names) only where the output can hold the name.
bool LinePrintable(const SumRequest& request, const std::u16string& file) {
  return request.NoNames || OutputHolds(file);
}

// Whether the file's result gets a record: a sum, with a report asked for, whose line can be printed.
bool WantsRecord(const SumRequest& request, const std::u16string& file, const CheckResult& result) {
  return !request.Report.empty() && result.What == CheckResult::Kind::Sum && LinePrintable(request, file);
}

// Takes the result of files[first] and those after it that are in already, at most most of them.
std::vector<CheckResult> TakeReady(OrderedChecks& checks, std::size_t first, std::size_t end, std::size_t most) {
  std::vector<CheckResult> taken;
  taken.push_back(std::move(checks.Take()->Now));
  while (taken.size() < most && first + taken.size() < end && checks.Ready()) {
    taken.push_back(std::move(checks.Take()->Now));
  }
  return taken;
}

// Appends the records of the results that get one, in one go, before any of
// their lines is printed, so a printed line is a recorded one whenever the
// run is interrupted: the outcome of each result's record.
std::vector<Done> SaveRecords(const SumRequest& request, std::span<const CheckResult> results, std::size_t first,
                              RecordBatch& batch) {
  std::vector<RecordEntry> entries;
  std::vector<std::size_t> owners;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::u16string& file = request.Files[first + i];
    if (!WantsRecord(request, file, results[i])) continue;
    entries.push_back(RecordEntry{CheckedPath(file), results[i].Shown, results[i].Identity});
    owners.push_back(i);
  }
  std::vector<Done> outcomes(results.size());
  if (entries.empty()) return outcomes;
  bool unprotected = batch.Unprotected();
  std::vector<Done> saved = batch.AppendEach(entries);
  // Said once, with the first record that went in so.
  if (!unprotected && batch.Unprotected()) PrintError(request.Report, Say(messages::kReportUnprotected));
  for (std::size_t k = 0; k < saved.size(); ++k) outcomes[owners[k]] = saved[k];
  return outcomes;
}

FileOutcome SumOneFile(const SumRequest& request, const std::u16string& file, const CheckResult& result,
                       const Done& recorded) {
  const LineEnd end = request.Zero ? LineEnd::Nul : LineEnd::Newline;
  const Language language = UserLanguage();
  bool summed = result.What == CheckResult::Kind::Sum;
  if (!summed && !request.Expect) {
    PrintError(file, result.Reason);
    return OutputGone() ? FileOutcome::OutputGone : FileOutcome::Failed;
  }
  if (!LinePrintable(request, file)) {
    PrintError(file, FailureReason(FileFailure{FailureKind::NotEncodable, 0}, FailedFile::Checked, language));
    return FileOutcome::Failed;
  }
  // Said in the file's turn, before its line.
  bool well = SayRecordRefused(recorded, request.Report, file, language);
  if (request.Expect) {
    well = TellExpected(request, file, result, end) && well;
    if (OutputGone()) return FileOutcome::OutputGone;
    return well ? FileOutcome::Done : FileOutcome::Failed;
  }
  // Standard output is gone (a full disk, the reader of a pipe): no more
  // checks, but the records made so far are synced below.
  if (!PrintLine(LineOf(request, result, file, end)) || OutputGone()) return FileOutcome::OutputGone;
  return well ? FileOutcome::Done : FileOutcome::Failed;
}

}  // namespace

int RunFileSums(const SumRequest& request) {
  int exitCode = 0;
  // Before the checks start their threads, which must leave the signals to it.
  // An interruption waits for the batch being written, whose lock goes with
  // it; a lock taken for the next batch and not yet written under goes here.
  Interruption interruption([report = request.Report] { LetGoOfOwnLock(report); }, !request.Report.empty());
  RecordBatch batch(request.Report);
  batch.HoldWritesWith([&interruption] { return interruption.Hold(); });
  OrderedChecks checks(
      request.Files, request.Definition, OsFile::Streams::Read,
      request.Report.empty() ? OrderedChecks::Identities::Skipped : OrderedChecks::Identities::LookedUp);
  const std::size_t atOnce = request.Report.empty() ? 1 : kRecordsAtOnce;
  bool outputGone = false;
  for (std::size_t first = 0; first < request.Files.size() && !outputGone;) {
    std::vector<CheckResult> results = TakeReady(checks, first, request.Files.size(), atOnce);
    std::vector<Done> recorded = SaveRecords(request, results, first, batch);
    for (std::size_t i = 0; i < results.size() && !outputGone; ++i) {
      FileOutcome outcome = SumOneFile(request, request.Files[first + i], results[i], recorded[i]);
      if (outcome != FileOutcome::Done) exitCode = 1;
      outputGone = outcome == FileOutcome::OutputGone;
    }
    first += results.size();
  }
  if (!request.Report.empty()) {
    if (!FinishReport(batch, request.Report, UserLanguage())) exitCode = 1;
  }
  // A full disk or a closed pipe on standard output loses sums: say so.
  if (!OutputKept()) exitCode = 1;
  return exitCode;
}

}  // namespace bytally
