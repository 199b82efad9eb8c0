#include "cli/list_check.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "check/os/failure_reason.h"
#include "check/base/file_failure.h"
#include "check/os/os_file.h"
#include "check/report/report_reader.h"
#include "check/text/text_encoding.h"
#include "check/os/report_encoding.h"
#include "check/base/thread_start.h"
#include "cli/check_one.h"
#include "cli/messages.h"
#include "cli/list_item.h"
#include "cli/newest_records.h"
#include "cli/ordered_checks.h"
#include "cli/output_line.h"
#include "cli/standard_input_sum.h"
#include "cli/sum_list.h"

namespace bytally {
namespace {

std::u16string Number(std::uint64_t n) { return FromUtf8(std::to_string(n)); }

// Takes a list's next item; false when no more are taken.
using Sink = std::function<bool(ListItem)>;

// A sum list's lines in their order.
void FeedSumList(ListSource& source, LineSplit split, const Sink& sink) {
  SumListReader reader([&source](std::span<unsigned char> buffer) { return source.Read(buffer); }, split);
  while (true) {
    Result<SumListItem> next = reader.Next();
    if (!next.Ok()) {
      (void)sink(ListItem{ListItem::Kind::ReadFailed, 0, {}, {}, next.Failure(), {}});
      return;
    }
    SumListItem& item = next.Value();
    if (item.What == SumListItem::Kind::End) return;
    bool taken =
        item.What == SumListItem::Kind::Improper
            ? sink(ListItem{ListItem::Kind::Improper, item.Line, {}, {}, {}, item.LooksLike})
            : sink(ListItem{ListItem::Kind::Check, item.Line, std::move(item.Entry.Name), item.Entry.Sum, {}, {}});
    if (!taken) return;
  }
}

// A report's damaged stretches as they are met, then the newest record of
// each path, in the order of those records.
void FeedReport(ListSource& source, const Sink& sink) {
  ReportReader reader([&source](std::span<unsigned char> buffer) { return source.Read(buffer); });
  NewestRecords newest;
  while (true) {
    Result<ReportItem> next = reader.Next();
    if (!next.Ok()) {
      (void)sink(ListItem{ListItem::Kind::ReadFailed, 0, {}, {}, next.Failure(), {}});
      return;
    }
    const ReportItem& item = next.Value();
    if (item.What == ReportItem::Kind::End) break;
    if (item.What == ReportItem::Kind::Record) {
      newest.Add(item.Record.PathBytes, item.Record.ShownBytes);
    } else if (!sink(ListItem{ListItem::Kind::Damaged, item.Line, {}, {}, {}, {}})) {
      return;
    }
  }
  newest.TakeInOrder([&sink](std::string_view path, const RecordedSum& sum) {
    return sink(ListItem{ListItem::Kind::Check, 0, FromReportEncoding(path), sum, {}, {}});
  });
}

// Whether the file's check now gives the sum recorded, by the same
// definition. A file that can't be read now proves nothing and fails.
bool Matches(const CheckResult& now, const RecordedSum& recorded) {
  return now.What == CheckResult::Kind::Sum && recorded.What == RecordedSum::Kind::Sum && recorded.Value == now.Value;
}

// What the items of one list come to, told as each is taken, and its summary.
class ListVerdicts {
 public:
  ListVerdicts(const std::u16string& list, const SumRequest& request, bool isReport, StandardInputSum& input)
      : list_(list),
        request_(request),
        end_(request.Zero ? LineEnd::Nul : LineEnd::Newline),
        isReport_(isReport),
        input_(input) {}

  // Says what the item calls for; false when the list ends here (its
  // reading failed, or a write of the verdicts failed).
  bool Tell(const CheckedItem& checked) { return TellItem(checked) && !OutputGone(); }

  // The summary, when there is something to sum up; true when all went well.
  bool Finish() const {
    // Standard output is gone: what is left to say would end no sooner.
    if (OutputGone()) return false;
    return Summed();
  }

 private:
  bool TellItem(const CheckedItem& checked) {
    const ListItem& item = checked.Item;
    switch (item.What) {
      case ListItem::Kind::Improper:
        ++improper_;
        if (!otherTool_) otherTool_ = item.LooksLike;
        if (request_.Warn) Say(list_ + u":" + Number(item.Line), bytally::Say(messages::kImproperLine));
        return true;
      case ListItem::Kind::Damaged:
        ++damaged_;
        Say(list_ + u":" + Number(item.Line), bytally::Say(messages::kNotWholeRecord));
        return true;
      case ListItem::Kind::ReadFailed:
        readFailed_ = true;
        Say(list_, FailureReason(item.Failure, FailedFile::Checked, UserLanguage()));
        return false;
      case ListItem::Kind::Check: break;
    }
    ++entries_;
    return TellCheck(item, checked.Now);
  }

  bool Summed() const {
    if (readFailed_) return false;
    if (entries_ == 0) {
      std::u16string said = bytally::Say(isReport_ ? messages::kNoRecords : messages::kNoSumLines);
      // Another tool's list, given by mistake: say whose it looks like.
      if (!isReport_ && otherTool_) {
        std::u16string tool = FromUtf8(otherTool_->Name);
        said += otherTool_->Digits == 0 ? bytally::Say(messages::kOtherToolsDecimalList, {tool})
                                        : bytally::Say(messages::kOtherToolsList, {tool, Number(otherTool_->Digits)});
      }
      Say(list_, said);
      return false;
    }
    if (checked_ == 0) {
      Say(list_, bytally::Say(messages::kNothingChecked));
      return false;
    }
    if (failed_ == 0 && damaged_ == 0 && improper_ == 0) return true;
    std::u16string summary = bytally::Say(messages::kSummary, {Number(checked_), Number(failed_)});
    if (damaged_ > 0) summary += bytally::Say(messages::kSummaryDamaged, {Number(damaged_)});
    if (improper_ > 0) summary += bytally::Say(messages::kSummaryImproper, {Number(improper_)});
    Say(list_, summary);
    return failed_ == 0 && damaged_ == 0 && !(request_.Strict && improper_ > 0);
  }

  void Say(std::u16string_view subject, std::u16string_view reason) const {
    if (!request_.Status) PrintError(subject, reason);
  }

  bool TellCheck(const ListItem& item, const CheckResult& now) {
    if (item.Path == kStandardInput) return TellStandardInput(item);
    // "OK" means the bytes were checked: a record of a failure ("溢出", "读取失败") is not checked.
    if (item.Recorded.What != RecordedSum::Kind::Sum) {
      Say(item.Path, bytally::Say(messages::kRecordedNoSum, {item.Recorded.Shown()}));
      return true;
    }
    bool unreadable = now.What == CheckResult::Kind::Unreadable;
    // Streams are refused, so none is waited on or read; only such a refusal
    // is looked at again, to tell a stream (read once, when it was recorded) from a folder.
    if (unreadable && now.Failure == FailureKind::NotRegularFile && OsFile::IsStreamAt(item.Path)) {
      Say(item.Path, bytally::Say(messages::kStreamSkipped));
      return true;
    }
    if (unreadable && now.Failure == FailureKind::Missing && request_.IgnoreMissing) return true;
    return TellVerdict(item, now);
  }

  // A "-" line of a sum list is checked against standard input, read once
  // for the run; a report's "-" is standard input as it was when it was recorded.
  bool TellStandardInput(const ListItem& item) {
    if (isReport_) {
      Say(item.Path, bytally::Say(messages::kStandardInputSkipped));
      return true;
    }
    StandardInputSum::Given given = input_.By(item.Recorded.Definition);
    if (given.Now) return TellVerdict(item, *given.Now);
    bool wasList = given.Why == StandardInputSum::Unread::TakenAsList;
    Say(item.Path, bytally::Say(wasList ? messages::kStandardInputIsTheList : messages::kStandardInputReadOnce));
    return true;
  }

  bool TellVerdict(const ListItem& item, const CheckResult& now) {
    ++checked_;
    bool ok = Matches(now, item.Recorded);
    if (!ok) ++failed_;
    if (!request_.Status && !(ok && request_.Quiet)) {
      std::string verdict = ok ? "OK" : now.NotRead ? OutputText(bytally::Say(messages::kFailedOpenOrRead)) : "FAILED";
      if (!PrintLine(VerdictLine(item.Path, verdict, end_))) return false;
    }
    if (ok) return true;
    bool unreadable = now.What == CheckResult::Kind::Unreadable;
    Say(item.Path, unreadable ? now.Reason : bytally::Say(messages::kMismatch, {item.Recorded.Shown(), now.Shown}));
    return true;
  }

  const std::u16string& list_;
  const SumRequest& request_;
  LineEnd end_;
  bool isReport_;
  StandardInputSum& input_;
  std::optional<OtherTool> otherTool_;  // the first improper line's, when another tool's
  std::uint64_t entries_ = 0;           // entries of files, "-" too
  std::uint64_t checked_ = 0;
  std::uint64_t failed_ = 0;
  std::uint64_t damaged_ = 0;   // a report's stretches that are not whole records
  std::uint64_t improper_ = 0;  // a sum list's lines that are not sum lines
  bool readFailed_ = false;
};

void Feed(ListSource& source, const ListForm& form, const Sink& sink) {
  if (form.IsSumList) {
    FeedSumList(source, form.Split, sink);
  } else {
    FeedReport(source, sink);
  }
}

// Reads the list on a thread of its own while the verdicts are told here, each
// as soon as its file is checked and those before it are told; with no thread
// to spare, the list is read here between verdicts.
bool CheckItems(ListSource& source, const ListForm& form, ListVerdicts& verdicts) {
  OrderedChecks checks;
  bool stopped = false;
  auto tellNext = [&] {
    std::optional<CheckedItem> taken = checks.Take(FlushOutput);
    if (!taken) return false;
    if (!verdicts.Tell(*taken)) {
      stopped = true;
      checks.Stop();
    }
    return !stopped;
  };
  std::vector<std::jthread> reader;
  bool onItsOwn = TryStartThread(reader, [&] {
    Feed(source, form, [&checks](ListItem item) { return checks.Put(std::move(item)); });
    checks.Close();
  });
  if (!onItsOwn) {
    Feed(source, form, [&](ListItem item) {
      while (checks.Full()) {
        if (!tellNext()) return false;
      }
      return checks.Put(std::move(item));
    });
    checks.Close();
  }
  while (!stopped && tellNext()) {
  }
  reader.clear();  // joins
  return !stopped;
}

// Checks one list; false when anything failed.
bool CheckList(const std::u16string& list, const SumRequest& request, StandardInputSum& input) {
  auto say = [&request, &list](const FileFailure& failure) {
    if (!request.Status) PrintError(list, OperandReason(list, failure, UserLanguage()));
  };
  bool fromInput = list == kStandardInput;
  if (fromInput) input.TakenAsList();
  Result<OsFile> opened =
      fromInput ? Result<OsFile>(OsFile::StandardInput()) : OsFile::OpenReportToRead(list, OsFile::Streams::Read);
  if (!opened.Ok()) {
    say(opened.Failure());
    return false;
  }
  // A regular file is read to the length it had under its lock; a stream to its end.
  ListSource source(opened.Value());
  Result<ListForm> form = TellListForm(source, request.Zero);
  if (!form.Ok()) {
    say(form.Failure());
    return false;
  }
  ListVerdicts verdicts(list, request, !form.Value().IsSumList, input);
  bool told = CheckItems(source, form.Value(), verdicts);
  (void)opened.Value().Close();
  return verdicts.Finish() && told;
}

}  // namespace

int RunListChecks(const SumRequest& request) {
  bool allWell = true;
  StandardInputSum input;
  for (const std::u16string& list : request.Files) {
    allWell = CheckList(list, request, input) && allWell;
    // The verdicts can't be written: the lists left are not checked for no one.
    if (OutputGone()) break;
  }
  // A full disk or a closed pipe on standard output loses verdicts.
  if (!OutputKept()) allWell = false;
  return allWell ? 0 : 1;
}

}  // namespace bytally
