#include "check/report_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "check/text_encoding.h"

namespace bytally {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kRecordLines = 4;
constexpr std::string_view kSumKey = "CHECK SUM= ";
constexpr std::string_view kRule = "--------------------------------------------------";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool Digits(std::string_view text, std::size_t at, std::size_t count, int low, int high) {
  if (at + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return value >= low && value <= high;
}

// "MM-DD-YYYY", blanks or nothing, "HH:MM:SS".
bool IsDateLine(std::string_view line) {
  if (line.size() < 18 || !Digits(line, 0, 2, 1, 12) || line[2] != '-' || !Digits(line, 3, 2, 1, 31) ||
      line[5] != '-' || !Digits(line, 6, 4, 0, 9999)) {
    return false;
  }
  std::size_t time = line.find_first_not_of(" \t", 10);
  return time != std::string_view::npos && line.size() - time == 8 && Digits(line, time, 2, 0, 23) &&
         line[time + 2] == ':' && Digits(line, time + 3, 2, 0, 59) && line[time + 5] == ':' &&
         Digits(line, time + 6, 2, 0, 60);
}

// No record line holds a CR or a NUL: a NUL would cut a path short when it is opened.
// (Two finds, each one pass of memchr, where find_first_of would search the set at every byte.)
bool Clean(std::string_view line) {
  return line.find('\r') == std::string_view::npos && line.find('\0') == std::string_view::npos;
}

}  // namespace

std::u16string ReadRecord::CheckedPath() const { return FromReportEncoding(PathBytes); }
std::u16string ReadRecord::ShownText() const { return FromReportEncoding(ShownBytes); }

ReportReader::ReportReader(Source source) : source_(std::move(source)), buffer_(kChunk), pending_(kRecordLines) {}

Done ReportReader::Fill() {
  at_ = end_ = 0;
  if (sourceDone_) return {};
  Result<std::size_t> read = source_(std::span(buffer_));
  if (!read.Ok()) {
    sourceDone_ = true;
    return read.Failure();
  }
  end_ = std::min(read.Value(), buffer_.size());
  if (end_ == 0) sourceDone_ = true;
  return {};
}

Result<bool> ReportReader::ReadLine(Line& line) {
  line.Bytes.clear();
  line.TooLong = false;
  line.Ended = false;
  bool any = false;
  while (true) {
    if (at_ == end_) {
      if (Done filled = Fill(); !filled.Ok()) return filled.Failure();
      if (end_ == 0) break;
    }
    any = true;
    const unsigned char* from = buffer_.data() + at_;
    const void* found = std::memchr(from, '\n', end_ - at_);
    std::size_t take = found ? static_cast<const unsigned char*>(found) - from : end_ - at_;
    if (!line.TooLong && line.Bytes.size() + take <= kMaxLine + 1) {
      line.Bytes.append(reinterpret_cast<const char*>(from), take);
    } else if (!line.TooLong) {
      line.TooLong = true;
      line.Bytes.clear();
      line.Bytes.shrink_to_fit();
    }
    at_ += take;
    if (found) {
      ++at_;
      line.Ended = true;
      break;
    }
  }
  if (!any) return false;
  if (!line.Bytes.empty() && line.Bytes.back() == '\r') line.Bytes.pop_back();
  if (line.Bytes.size() > kMaxLine) {
    line.TooLong = true;
    line.Bytes.clear();
  }
  if (std::exchange(firstLine_, false) && line.Bytes.starts_with(kByteOrderMark)) {
    line.Bytes.erase(0, kByteOrderMark.size());
  }
  return true;
}

bool ReportReader::StartsRecord() const {
  if (pendingCount_ < kRecordLines) return false;
  for (std::size_t i = 0; i < kRecordLines; ++i) {
    const Line& line = pending_[i];
    // The last line of a report may have lost its line end to an editor.
    if (line.TooLong || !Clean(line.Bytes) || (!line.Ended && i + 1 < kRecordLines)) return false;
  }
  return IsDateLine(pending_[0].Bytes) && !pending_[1].Bytes.empty() && pending_[2].Bytes.starts_with(kSumKey) &&
         pending_[3].Bytes == kRule;
}

Result<ReportItem> ReportReader::Next() {
  // The lines of the record given last time go now.
  if (recordGiven_) {
    recordGiven_ = false;
    pendingCount_ = 0;
    firstPending_ += kRecordLines;
  }
  while (true) {
    while (pendingCount_ < kRecordLines) {
      Result<bool> read = ReadLine(pending_[pendingCount_]);
      if (!read.Ok()) return read.Failure();
      if (!read.Value()) break;
      ++pendingCount_;
    }
    if (pendingCount_ == 0) return ReportItem{};
    ReportItem item;
    if (StartsRecord()) {
      item.What = ReportItem::Kind::Record;
      item.Line = firstPending_;
      item.Record.SavedAt = pending_[0].Bytes;
      item.Record.PathBytes = pending_[1].Bytes;
      item.Record.ShownBytes = std::string_view(pending_[2].Bytes).substr(kSumKey.size());
      recordGiven_ = true;
      inDamage_ = false;
      return item;
    }
    // Not a record here: this line is damage, and the next may begin one.
    std::rotate(pending_.begin(), pending_.begin() + 1, pending_.begin() + static_cast<std::ptrdiff_t>(pendingCount_));
    --pendingCount_;
    item.What = ReportItem::Kind::Damaged;
    item.Line = firstPending_++;
    if (!std::exchange(inDamage_, true)) return item;
  }
}

}  // namespace bytally
