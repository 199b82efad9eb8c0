#include "check/report/report_lock.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "check/base/failure_texts.h"
#include "check/base/hex_digits.h"

namespace bytally {
namespace {

// The guard that lets one writer alone take over a lock left by a holder that is gone.
constexpr char16_t kTakeOverSuffix[] = u".takeover";
// A lock file holds three short lines; anything longer is no lock this program made.
constexpr std::size_t kLockBytes = 1024;
// How many of a write's first bytes its announcement holds.
constexpr std::size_t kHeadBytes = 64;
// The second line's first word: what follows is this program's stamp.
constexpr std::string_view kStampWord = "bytally-lock";
constexpr std::string_view kWriteKey = "write=";
// The digits of a number on the write line: any 64-bit number.
constexpr std::size_t kNumberWidth = 20;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A word of a lock file: printable ASCII, no blanks.
bool IsWord(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::optional<std::uint64_t> NumberOf(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The next word of text, taken off it.
std::string_view NextWord(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  std::size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// The next line of text, taken off it, without its line end.
std::string_view NextLine(std::string_view& text) {
  std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// "PID HOST", then "bytally-lock system=... machine=... boot=... space=... start=...".
// The first line alone is what earlier versions wrote and still read.
std::string StampText(const ProcessStamp& stamp) {
  auto field = [](std::string_view key, const std::string& value) {
    std::string text(" ");
    text.append(key).append("=").append(value.empty() ? std::string_view("-") : std::string_view(value));
    return text;
  };
  return std::to_string(stamp.Pid) + " " + stamp.Host + "\n" + std::string(kStampWord) + field("system", stamp.System) +
         field("machine", stamp.Machine) + field("boot", stamp.Boot) + field("space", stamp.Space) +
         field("start", std::to_string(stamp.Start)) + "\n";
}

bool ReadStampField(std::string_view word, ProcessStamp& stamp) {
  std::size_t equals = word.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view key = word.substr(0, equals), value = word.substr(equals + 1);
  std::string text = value == "-" ? std::string() : std::string(value);
  if (key == "system")
    stamp.System = text;
  else if (key == "machine")
    stamp.Machine = text;
  else if (key == "boot")
    stamp.Boot = text;
  else if (key == "space")
    stamp.Space = text;
  else if (key == "start") {
    std::optional<std::uint64_t> start = NumberOf(value);
    if (!start) return false;
    stamp.Start = *start;
  } else {
    return false;
  }
  return true;
}

std::optional<ProcessStamp> ReadStamp(std::string_view& text) {
  std::string_view first = NextLine(text), second = NextLine(text);
  ProcessStamp stamp;
  std::optional<std::uint64_t> pid = NumberOf(NextWord(first));
  std::string_view host = NextWord(first);
  if (!pid || !IsWord(host) || !NextWord(first).empty() || NextWord(second) != kStampWord) return std::nullopt;
  stamp.Pid = *pid;
  stamp.Host = std::string(host);
  for (std::string_view word = NextWord(second); !word.empty(); word = NextWord(second)) {
    if (!IsWord(word) || !ReadStampField(word, stamp)) return std::nullopt;
  }
  if (stamp.System.empty()) return std::nullopt;
  return stamp;
}

// "write=AT LENGTH HEAD", each of a fixed width, so that the holder writes a
// new one over the last in place: the numbers in 20 digits, the head in hex
// filled out with dots.
std::string WriteLine(std::uint64_t at, std::string_view bytes) {
  auto digits = [](std::uint64_t value) {
    std::string text = std::to_string(value);
    return std::string(kNumberWidth - text.size(), '0') + text;
  };
  std::string head;
  for (unsigned char c : bytes.substr(0, kHeadBytes)) head += HexAscii(c, 2);
  head.resize(2 * kHeadBytes, '.');
  return std::string(kWriteKey) + digits(at) + " " + digits(bytes.size()) + " " + head + "\n";
}

std::optional<AnnouncedWrite> ReadWrite(std::string_view line) {
  if (!line.starts_with(kWriteKey)) return std::nullopt;
  line.remove_prefix(kWriteKey.size());
  std::optional<std::uint64_t> at = NumberOf(NextWord(line)), length = NumberOf(NextWord(line));
  std::string_view head = NextWord(line);
  while (head.ends_with('.')) head.remove_suffix(1);
  if (!at || !length || head.size() % 2 != 0 || head.size() / 2 > kHeadBytes || !NextWord(line).empty()) {
    return std::nullopt;
  }
  AnnouncedWrite write{*at, *length, std::string(head.size() / 2, '\0')};
  if (DecodeHex(head, reinterpret_cast<unsigned char*>(write.Head.data())).Run != HexRun::Ok) return std::nullopt;
  return write;
}

LockHolder::State Judge(const ProcessStamp& holder) {
  const ProcessStamp& self = ThisProcessStamp();
  if (holder.System != self.System || holder.Host != self.Host) return LockHolder::State::Unknown;
  bool sameMachine = !holder.Machine.empty() && holder.Machine == self.Machine;
  if (!holder.Machine.empty() && !self.Machine.empty() && !sameMachine) return LockHolder::State::Unknown;
  if (holder.Boot != self.Boot) return sameMachine ? LockHolder::State::Gone : LockHolder::State::Unknown;
  if (holder.Space != self.Space) return LockHolder::State::Unknown;
  return ProcessRuns(holder.Pid, holder.Start) ? LockHolder::State::Running : LockHolder::State::Gone;
}

FileFailure Failure(FailureKind kind, int code = 0) { return FileFailure{kind, code}; }

std::u16string GuardPath(const std::u16string& lockPath) { return lockPath + kTakeOverSuffix; }

// What one try at a lock came to: taken, or held by a holder judged so.
struct Attempt {
  std::optional<LockFile> Taken;
  LockHolder Holder;
  std::optional<AnnouncedWrite> Left;  // what a holder taken over from had announced
  bool GuardStuck = false;             // a guard left by a holder that can't be judged stops the take-over
};

enum class Kind { Lock, Guard };

Result<Attempt, LockFile::NotMade> TryOnce(const std::u16string& name, const std::string& identity, Kind kind);

// Replaces, under the take-over guard, the lock at name that says said,
// left by a holder judged gone; the guard itself is taken over directly.
Result<Attempt, LockFile::NotMade> TakeOver(const std::u16string& name, const std::string& said,
                                            const std::string& identity, Kind kind, Attempt attempt) {
  std::optional<LockFile> guard;
  if (kind == Kind::Lock) {
    BYTALLY_TRY(guarded, TryOnce(GuardPath(name), identity, Kind::Guard));
    if (!guarded.Taken) {
      attempt.GuardStuck = guarded.Holder.Is == LockHolder::State::Unknown;
      return attempt;
    }
    guard = std::move(guarded.Taken);
  }
  Result<LockFile, LockFile::NotMade> taken = LockFile::TakeOver(name, said, identity);
  if (guard) (void)guard->Remove();
  if (taken.Ok()) {
    attempt.Taken.emplace(std::move(taken.Value()));
    attempt.Left = attempt.Holder.Writing;
    return attempt;
  }
  if (taken.Failure().Why != LockFile::Refusal::Exists) return taken.Failure();
  return attempt;
}

Result<Attempt, LockFile::NotMade> TryOnce(const std::u16string& name, const std::string& identity, Kind kind) {
  Attempt attempt;
  Result<LockFile, LockFile::NotMade> made = LockFile::Create(name, identity);
  if (made.Ok()) {
    attempt.Taken.emplace(std::move(made.Value()));
    return attempt;
  }
  if (made.Failure().Why != LockFile::Refusal::Exists) return made.Failure();
  Result<std::string> read = ReadLockFile(name, kLockBytes);
  if (!read.Ok()) {
    // Gone meanwhile: the next try makes it.
    bool gone = read.Failure().Kind == FailureKind::Missing;
    attempt.Holder.Is = gone ? LockHolder::State::Running : LockHolder::State::Unknown;
    return attempt;
  }
  attempt.Holder = JudgeLockText(read.Value());
  if (attempt.Holder.Is != LockHolder::State::Gone) return attempt;
  return TakeOver(name, read.Value(), identity, kind, std::move(attempt));
}

}  // namespace

LockHolder JudgeLockText(std::string_view text) {
  LockHolder holder;
  std::optional<ProcessStamp> stamp = ReadStamp(text);
  if (!stamp) return holder;
  holder.Stamp = std::move(stamp);
  holder.Writing = ReadWrite(NextLine(text));
  holder.Is = Judge(*holder.Stamp);
  return holder;
}

ReportLock::~ReportLock() { (void)Release(); }

ReportLock::ReportLock(ReportLock&& other) noexcept
    : file_(std::move(other.file_)), identity_(std::move(other.identity_)), left_(std::move(other.left_)) {}

ReportLock& ReportLock::operator=(ReportLock&& other) noexcept {
  if (this != &other) {
    (void)Release();
    file_ = std::move(other.file_);
    identity_ = std::move(other.identity_);
    left_ = std::move(other.left_);
  }
  return *this;
}

Result<ReportLock> ReportLock::Take(const std::u16string& reportPath, std::chrono::milliseconds wait) {
  ReportLock lock;
  if (IsThereAndNoRegularFile(reportPath)) return lock;
  std::u16string name = ReportLockPath(reportPath);
  std::string identity = StampText(ThisProcessStamp());
  // No write yet: the line the holder's announcements are written over.
  std::string text = identity + WriteLine(0, {});
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    Result<Attempt, LockFile::NotMade> attempt = TryOnce(name, text, Kind::Lock);
    if (!attempt.Ok()) {
      const LockFile::NotMade& refused = attempt.Failure();
      if (refused.Why == LockFile::Refusal::CannotBeHere) return ReportLock{};
      return Failure(FailureKind::LockNotMade, refused.SystemError);
    }
    if (attempt.Value().Taken) {
      lock.file_ = std::move(*attempt.Value().Taken);
      lock.identity_ = std::move(identity);
      lock.left_ = std::move(attempt.Value().Left);
      return lock;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (attempt.Value().GuardStuck) return Failure(FailureKind::LockGuardLeft);
      bool running = attempt.Value().Holder.Is == LockHolder::State::Running;
      return Failure(running ? FailureKind::LockHeld : FailureKind::LockLeft);
    }
    std::this_thread::sleep_for(kReportLockRetry);
  }
}

Done ReportLock::Announce(std::uint64_t at, std::string_view bytes) {
  if (!file_.Held()) return {};
  return file_.Rewrite(identity_ + WriteLine(at, bytes));
}

Done ReportLock::Release() {
  if (!file_.Held()) return {};
  // Only our own lock goes: one a user removed and another writer made since stays.
  Done removed = file_.Remove();
  if (!removed.Ok()) return Failure(FailureKind::LockNotRemoved, removed.Failure().SystemError);
  return {};
}

std::u16string ReportLockPath(const std::u16string& reportPath) { return ResolvedPath(reportPath) + u".lock"; }

void LetGoOfOwnLock(const std::u16string& reportPath) {
  std::u16string name = ReportLockPath(reportPath);
  Result<std::string> read = ReadLockFile(name, kLockBytes);
  if (!read.Ok()) return;
  std::string_view text = read.Value();
  std::optional<ProcessStamp> stamp = ReadStamp(text);
  const ProcessStamp& self = ThisProcessStamp();
  if (stamp && stamp->Pid == self.Pid && stamp->Start == self.Start && stamp->Host == self.Host &&
      stamp->System == self.System && stamp->Boot == self.Boot && stamp->Space == self.Space) {
    RemoveLockFile(name);
  }
}

std::u16string LockFailurePath(const FileFailure& failure, const std::u16string& reportPath) {
  std::u16string lock = ReportLockPath(reportPath);
  return failure.Kind == FailureKind::LockGuardLeft ? GuardPath(lock) : lock;
}

bool IsLockFailure(const FileFailure& failure) {
  return failure.Kind == FailureKind::LockHeld || failure.Kind == FailureKind::LockLeft ||
         failure.Kind == FailureKind::LockGuardLeft || failure.Kind == FailureKind::LockNotRemoved ||
         failure.Kind == FailureKind::LockNotMade;
}

std::u16string DescribeLockHolder(const std::u16string& reportPath, Language language) {
  Result<std::string> read = ReadLockFile(ReportLockPath(reportPath), kLockBytes);
  if (!read.Ok()) return {};
  std::string_view text = read.Value();
  std::optional<ProcessStamp> stamp = ReadStamp(text);
  if (!stamp) return {};
  // The words of a stamp are printable ASCII, so they go into a message as they are.
  auto ascii = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
  return std::u16string(texts::kLockHolder.In(language)) + ascii(std::to_string(stamp->Pid)) +
         std::u16string(texts::kLockHolderHost.In(language)) + ascii(stamp->Host) +
         std::u16string(texts::kLockHolderSystem.In(language)) + ascii(stamp->System);
}

}  // namespace bytally
