#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/sum_list.h"

namespace bytally {

// The newest record of each path of a report, in the order those records
// stand. Flat memory: the paths' bytes in large blocks, a small entry a path
// and an index of four bytes a slot; a path recorded again takes the later place.
class NewestRecords {
 public:
  void Add(std::string_view pathBytes, std::string_view shownBytes);
  bool Empty() const { return entries_.empty(); }

  // Each path's bytes and recorded sum, in the order of their newest records,
  // until take says to stop. Only once: the index is let go first.
  void TakeInOrder(const std::function<bool(std::string_view, const RecordedSum&)>& take);

 private:
  struct Entry {
    std::uint64_t At = 0;     // the path's bytes, then an Other sum's text
    std::uint64_t Order = 0;  // of the path's newest record
    std::uint32_t PathLength = 0;
    std::uint32_t TextLength = 0;
    std::uint32_t Value = 0;
    RecordedSum::Kind What = RecordedSum::Kind::Other;
  };

  std::uint64_t Store(std::string_view first, std::string_view second);
  const char* BytesAt(std::uint64_t at) const;
  std::string_view PathOf(const Entry& entry) const;
  std::size_t SlotOf(std::string_view path) const;
  void Grow();

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockUsed_ = 0;
  std::deque<Entry> entries_;         // a deque grows without moving what it holds
  std::vector<std::uint32_t> slots_;  // an entry's index + 1; 0 is free
  std::uint64_t next_ = 0;
};

}  // namespace bytally
