#pragma once

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "check/base/file_failure.h"
#include "check/base/result.h"
#include "check/os/file_view.h"
#include "check/os/os_file.h"
#include "check/sum/read_progress.h"
#include "check/sum/steady_read.h"

namespace bytally {

// The page-aligned block a check reads into; one a thread serves a whole run.
class ReadBuffer {
 public:
  ReadBuffer();
  ~ReadBuffer();
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  std::span<unsigned char> Block();
  // The block to read a file of length bytes in: for a small file read first, the part of it that is needed.
  std::span<unsigned char> BlockFor(std::uint64_t length);

 private:
  unsigned char* block_;
  bool served_ = false;
};

// The threads a big file is read on: the machine's cores, up to where more stop paying,
// and no more than a limit the user set.
unsigned SumThreads();
// Sets that limit for the rest of the process (bytally-sum --num-threads); at least 1.
void LimitSumThreads(unsigned most);

// How many slices a file of length bytes is read in on at most threads
// threads: 1 for a small file, else each slice at least a few MiB.
unsigned SliceCount(std::uint64_t length, unsigned threads);

// What a read computes of a file's bytes, as a plain struct:
//   State                       what it carries from one block to the next
//   Start()                     the state before any byte
//   Update(state, bytes)        the state after bytes more; any split of the bytes gives the same
//   Combine(first, second, n)   the state after bytes A then n bytes B, from A's state and
//                               B's (B's from Start()): slices read in parallel make the file's
//   Finish(state)               the number it comes to
// Every slice starts at a multiple of kSliceAlignment, and ends at one but
// the one that reaches the file's end (those after it are empty): a kernel of
// words sees whole words at every Combine with bytes in second.
template <typename K>
concept ReadKernel = std::copyable<typename K::State> &&
    requires(const K& k, typename K::State s, std::span<const unsigned char> bytes, std::uint64_t n) {
  { k.Start() } -> std::same_as<typename K::State>;
  { k.Update(s, bytes) } -> std::same_as<typename K::State>;
  { k.Combine(s, s, n) } -> std::same_as<typename K::State>;
  { k.Finish(s) } -> std::same_as<std::uint64_t>;
};

// A kernel whose state is a total that only grows (Combine adds) and may not
// pass Ceiling, the byte sum's: Add(bytes, total) adds bytes in order as one
// at a time would with the ceiling tested before each, false when a byte
// would pass it. Such a read past the ceiling is FailureKind::SumOverflow,
// and slices read in parallel stop once their totals together pass it.
template <typename K>
concept CeilingKernel = ReadKernel<K> && std::same_as<typename K::State, std::uint64_t> &&
    requires(const K& k, std::span<const unsigned char> bytes, std::uint64_t& total) {
  { k.Ceiling } -> std::convertible_to<std::uint64_t>;
  { k.Add(bytes, total) } -> std::same_as<bool>;
};

namespace read_engine {

// Small enough to stay in the L2 cache between the read and the sum, large
// enough that the system calls cost little; memory never grows past it.
constexpr std::size_t kReadBlock = 128 * 1024;
// Slices start at multiples of this: whole large pages, so that each slice's views start on one.
constexpr std::uint64_t kSliceAlignment = kFileViewAlignment;
// On up to kMostViewThreads threads a big file is summed through views of the
// cache, kViewBytes at a time, while they pay: a view costs a fault for each
// folio the cache holds the file in, and a file held in small ones (64 KiB:
// written in small pieces) is faster copied (2 GiB on two cores: 2 MiB
// folios 0.06 s viewed, 0.10 s read; 64 KiB folios 0.35 s viewed, 0.20 s
// read). A view with more than one fault per kPayingFaultBytes does not pay;
// kCostlyViewsInARow of them and the thread reads the rest of its slice.
// On more threads the unmapping of each view stops every one of them for a
// flush of its address cache, and views gain little on reads.
constexpr unsigned kMostViewThreads = 4;
constexpr std::size_t kViewBytes = std::size_t{32} << 20;
constexpr std::uint64_t kPayingFaultBytes = 512 * 1024;
constexpr int kCostlyViewsInARow = 2;

inline constexpr FileFailure kChanged{FailureKind::ChangedWhileReading, 0};
inline constexpr FileFailure kOverflow{FailureKind::SumOverflow, 0};
inline constexpr FileFailure kStopped{FailureKind::Stopped, 0};

// What a read looks at between its blocks: whether it is to stop, and where it says how far it got.
struct Watch {
  std::stop_token Stop;
  ReadProgress* Progress = nullptr;

  bool Stopped() const { return Stop.stop_requested(); }
  void Count(std::size_t bytes) const {
    if (Progress != nullptr) Progress->Read.fetch_add(bytes, std::memory_order_relaxed);
  }
};

// Bytes added in order: with the ceiling tested where the kernel has one.
template <ReadKernel K>
bool AddInOrder(const K& kernel, typename K::State& state, std::span<const unsigned char> bytes) {
  if constexpr (CeilingKernel<K>) {
    return kernel.Add(bytes, state);
  } else {
    state = kernel.Update(state, bytes);
    return true;
  }
}

// Reads and adds until the end of the stream.
template <ReadKernel K>
Done ReadStream(OsFile& stream, std::span<unsigned char> buffer, const K& kernel, typename K::State& state,
                const Watch& watch) {
  while (true) {
    if (watch.Stopped()) return kStopped;
    BYTALLY_TRY(read, stream.ReadSome(buffer));
    if (read == 0) return {};
    watch.Count(read);
    if (!AddInOrder(kernel, state, buffer.first(read))) return kOverflow;
  }
}

// The bytes [from, to) in order, a ceiling tested as one byte at a time
// would; a file that ends before `to` is a failure.
template <ReadKernel K>
Done ReadRange(const OsFile& file, std::uint64_t from, std::uint64_t to, std::span<unsigned char> buffer,
               const K& kernel, typename K::State& state, const Watch& watch) {
  while (from < to) {
    if (watch.Stopped()) return kStopped;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - from));
    BYTALLY_TRY(read, file.ReadAt(buffer.first(want), from));
    std::size_t got = read;
    // A sysfs file gives its length as a page and holds fewer bytes: its end is its end.
    if (got == 0) return file.IsKernelFile() ? Done{} : Done{kChanged};
    from += got;
    watch.Count(got);
    if (!AddInOrder(kernel, state, buffer.first(got))) return kOverflow;
  }
  return {};
}

// One thread's part of the file: how far it got and the state of that.
template <typename State>
struct Slice {
  std::uint64_t Begin = 0;
  std::uint64_t End = 0;
  std::uint64_t Summed = 0;  // bytes taken from Begin
  State Value;
};

// What the slices of one file share: when to stop. A kernel with a ceiling
// adds the totals of its blocks to All, and the slices stop once those pass
// the headroom left under the ceiling.
struct Tally {
  std::atomic<std::uint64_t> All{0};
  std::uint64_t Headroom = 0;
  const Watch& Seen;

  bool Ends() const { return All.load(std::memory_order_relaxed) > Headroom || Seen.Stopped(); }
};

// The state after one block more of a slice's bytes, without the ceiling.
template <ReadKernel K>
typename K::State Taken(const K& kernel, typename K::State state, Tally& tally, std::span<const unsigned char> block) {
  if constexpr (CeilingKernel<K>) {
    std::uint64_t total = kernel.Update(kernel.Start(), block);
    tally.All.fetch_add(total, std::memory_order_relaxed);
    return state + total;
  } else {
    return kernel.Update(state, block);
  }
}

// Takes the rest of a slice block by block until it ends, a read fails or
// ends early, or the tally ends.
template <ReadKernel K>
void ReadSlice(const OsFile& file, Slice<typename K::State>& slice, Tally& tally, std::span<unsigned char> buffer,
               const K& kernel) {
  for (std::uint64_t at = slice.Begin + slice.Summed; at < slice.End;) {
    if (tally.Ends()) return;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), slice.End - at));
    Result<std::size_t> read = file.ReadAt(buffer.first(want), at);
    if (!read.Ok() || read.Value() == 0) return;  // redone in order, which says why
    std::size_t got = read.Value();
    slice.Value = Taken(kernel, slice.Value, tally, buffer.first(got));
    slice.Summed += got;
    tally.Seen.Count(got);
    at += got;
  }
}

// Takes one view, or as much of it as comes before the tally ends; false
// when it ended or the file was cut under the view (then nothing of it
// counts, and the slice is read again in order).
template <ReadKernel K>
bool TakeView(const FileView& view, Slice<typename K::State>& slice, Tally& tally, const K& kernel) {
  std::span<const unsigned char> bytes = view.Bytes();
  typename K::State state = slice.Value;
  std::size_t done = 0;
  for (std::size_t block = 0; done < bytes.size(); done += block) {
    if (tally.Ends()) break;
    block = std::min(kReadBlock, bytes.size() - done);
    state = Taken(kernel, state, tally, bytes.subspan(done, block));
  }
  if (view.Cut()) return false;
  slice.Value = state;
  slice.Summed += done;
  tally.Seen.Count(done);
  return done == bytes.size();
}

// Maps the views of a slice one after another, from its first byte not yet
// taken, and hands each to take while they pay: false when the slice is done
// with (take said so, or it ended); true when the rest is to be read.
bool ViewSlice(const OsFile& file, const std::function<std::uint64_t()>& at, std::uint64_t end,
               const std::function<bool(const FileView&)>& take);

// Takes a slice until it ends, a read fails or ends early, or the tally ends:
// through views where viewed and while they pay, then by reads.
template <ReadKernel K>
void TakeSlice(const OsFile& file, Slice<typename K::State>& slice, Tally& tally, bool viewed,
               std::span<unsigned char> buffer, const K& kernel) {
  auto at = [&] { return slice.Begin + slice.Summed; };
  auto take = [&](const FileView& view) { return TakeView(view, slice, tally, kernel); };
  if (!viewed || ViewSlice(file, at, slice.End, take)) ReadSlice(file, slice, tally, buffer, kernel);
}

// Runs work for slices 1 to count - 1 on threads of their own, each with a
// read buffer of its own, and slice 0 on the caller's thread with buffer,
// and waits for them all. Slices that got no thread are left as they are.
void RunSlices(unsigned count, std::span<unsigned char> buffer,
               const std::function<void(unsigned, std::span<unsigned char>)>& work);

// The slices of a file of length bytes on count threads, each starting at a multiple of kSliceAlignment.
template <typename State>
std::vector<Slice<State>> LaidOut(std::uint64_t length, unsigned count, const State& start) {
  std::vector<Slice<State>> slices(count, Slice<State>{0, 0, 0, start});
  std::uint64_t per = (length / count + kSliceAlignment - 1) / kSliceAlignment * kSliceAlignment;
  for (unsigned t = 0; t < count; ++t) {
    slices[t].Begin = std::min(length, per * t);
    slices[t].End = t + 1 == count ? length : std::min(length, per * (t + 1));
  }
  return slices;
}

// Joins the slices to state in order. A slice that stopped early (or got no
// thread) is finished in order. With a ceiling: totals only grow, so the
// running total passes it exactly where the slices' totals taken in order
// do; only that slice is read again, with the ceiling tested as one byte at a
// time would. A slice that passed it on the first read and not on the
// second was rewritten in between: its total is no total of the file.
template <ReadKernel K>
Done Joined(const OsFile& file, const std::vector<Slice<typename K::State>>& slices, std::span<unsigned char> buffer,
            const K& kernel, typename K::State& state, const Watch& watch) {
  for (const Slice<typename K::State>& slice : slices) {
    if constexpr (CeilingKernel<K>) {
      if (slice.Value > kernel.Ceiling - state) {
        Done again = ReadRange(file, slice.Begin, slice.Begin + slice.Summed, buffer, kernel, state, watch);
        return again.Ok() ? kChanged : again;
      }
    }
    state = kernel.Combine(state, slice.Value, slice.Summed);
    if (slice.Begin + slice.Summed < slice.End) {
      BYTALLY_TRY_DONE(ReadRange(file, slice.Begin + slice.Summed, slice.End, buffer, kernel, state, watch));
    }
  }
  return {};
}

// The file's bytes in count slices on as many threads, joined to state.
template <ReadKernel K>
Done ReadSlices(const OsFile& file, std::uint64_t length, unsigned count, std::span<unsigned char> buffer,
                const K& kernel, typename K::State& state, const Watch& watch) {
  std::vector<Slice<typename K::State>> slices = LaidOut(length, count, kernel.Start());
  std::uint64_t headroom = ~std::uint64_t{0};
  if constexpr (CeilingKernel<K>) headroom = kernel.Ceiling - state;
  Tally tally{{0}, headroom, watch};
  const bool viewed = count <= kMostViewThreads;
  RunSlices(count, buffer,
            [&](unsigned t, std::span<unsigned char> own) { TakeSlice(file, slices[t], tally, viewed, own, kernel); });
  return Joined(file, slices, buffer, kernel, state, watch);
}

// The bytes [from, to) of an open file in slices on up to threads threads,
// read (a view would need from on a page), joined to state: a part of a file,
// such as an ELF file's section, read as fast as a whole one.
template <ReadKernel K>
Done ReadPart(const OsFile& file, std::uint64_t from, std::uint64_t to, unsigned threads,
              std::span<unsigned char> buffer, const K& kernel, typename K::State& state, const Watch& watch) {
  const unsigned count = SliceCount(to - from, threads);
  if (count < 2) return ReadRange(file, from, to, buffer, kernel, state, watch);
  std::vector<Slice<typename K::State>> slices = LaidOut(to - from, count, kernel.Start());
  for (Slice<typename K::State>& slice : slices) {
    slice.Begin += from;
    slice.End += from;
  }
  std::uint64_t headroom = ~std::uint64_t{0};
  if constexpr (CeilingKernel<K>) headroom = kernel.Ceiling - state;
  Tally tally{{0}, headroom, watch};
  RunSlices(count, buffer,
            [&](unsigned t, std::span<unsigned char> own) { TakeSlice(file, slices[t], tally, false, own, kernel); });
  return Joined(file, slices, buffer, kernel, state, watch);
}

// The number a read came to, or why there is none. The read runs first: the
// order of a call's arguments is the compiler's choice.
template <ReadKernel K, typename Read>
Result<std::uint64_t> Finished(const K& kernel, Read read) {
  typename K::State state = kernel.Start();
  BYTALLY_TRY_DONE(read(state));
  return kernel.Finish(state);
}

}  // namespace read_engine

// What kernel comes to over every byte of the regular file at path, or why
// there is none; read as ByteSum reads a file (see ByteSum): the length taken
// once on opening and exactly that many bytes read, a file the system gives
// length 0 read to its end, a big file in slices on up to threads threads
// (through views on a few), a file written meanwhile read again until one
// read stands (SumWhileSteady: two readings compare the numbers they came
// to), a stop asked for ending the read within a block, progress counted.
template <ReadKernel K>
[[nodiscard]] Result<std::uint64_t> ReadFileThrough(const K& kernel, const std::u16string& path, unsigned threads,
                                                    ReadBuffer& buffer,
                                                    OsFile::Streams streams = OsFile::Streams::Refused,
                                                    std::stop_token stop = {}, ReadProgress* progress = nullptr) {
  using namespace read_engine;
  BYTALLY_TRY(file, OsFile::OpenForCheck(path, streams));
  std::uint64_t length = file.LengthAtOpen();
  if (progress != nullptr) progress->Length.store(length, std::memory_order_relaxed);
  const Watch watch{stop, progress};
  std::span<unsigned char> block = buffer.BlockFor(length);
  // procfs and the like give their files no length: those are read to their
  // end. An empty file reads as empty either way.
  if (length == 0) return Finished(kernel, [&](auto& state) { return ReadStream(file, block, kernel, state, watch); });
  const unsigned slices = SliceCount(length, threads);
  return SumWhileSteady(file, path, [&] {
    // A file read again after it changed starts its count again.
    if (progress != nullptr) progress->Read.store(0, std::memory_order_relaxed);
    return Finished(kernel, [&](auto& state) {
      if (slices > 1) return ReadSlices(file, length, slices, block, kernel, state, watch);
      return ReadRange(file, 0, length, block, kernel, state, watch);
    });
  });
}

// The same over an open stream of unknown length, read to its end.
template <ReadKernel K>
[[nodiscard]] Result<std::uint64_t> ReadStreamThrough(const K& kernel, OsFile& stream) {
  ReadBuffer buffer;
  return read_engine::Finished(
      kernel, [&](auto& state) { return read_engine::ReadStream(stream, buffer.Block(), kernel, state, {}); });
}

}  // namespace bytally
