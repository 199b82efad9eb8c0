#pragma once

#include <cstdint>
#include <span>

namespace bytally {

// The largest value RunningSum may hold; passing it is SumOverflow.
constexpr std::int32_t kMaxSum = 2147483647;

// The plain total of a block of bytes, each taken as 0..255.
std::uint64_t BlockTotal(std::span<const unsigned char> bytes);

// Adds every byte to sum (0..kMaxSum) exactly as adding one byte at a time
// with the limit tested before each addition would. Returns false when a byte
// would take sum past kMaxSum; sum then holds its value before that byte.
bool AddBytes(std::span<const unsigned char> bytes, std::int32_t& sum);

}  // namespace bytally
