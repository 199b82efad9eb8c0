#include "check/sum_kernel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace bytally {
namespace {

// The definition of the sum: one byte at a time, the limit tested before each.
bool AddOneByOne(const std::vector<unsigned char>& bytes, std::int32_t& sum) {
  for (unsigned char byte : bytes) {
    if (std::int64_t{sum} + byte > kMaxSum) return false;
    sum += byte;
  }
  return true;
}

void ExpectSameAsModel(const std::vector<unsigned char>& bytes, std::int32_t start) {
  std::int32_t model = start;
  std::int32_t fast = start;
  bool modelDone = AddOneByOne(bytes, model);
  bool fastDone = AddBytes(bytes, fast);
  ASSERT_EQ(fastDone, modelDone) << "length " << bytes.size() << " start " << start;
  ASSERT_EQ(fast, model) << "length " << bytes.size() << " start " << start;
}

TEST(AddBytes, AgreesWithTheByteByByteModelOnRandomInput) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t length : {0, 1, 15, 16, 63, 64, 65, 4095, 4096, 4097, 8191, 8193, 70000}) {
    std::vector<unsigned char> bytes(length);
    for (auto& b : bytes) b = static_cast<unsigned char>(byte(random));
    for (std::int32_t start : {0, 1000, kMaxSum - 100000, kMaxSum - 255, kMaxSum}) ExpectSameAsModel(bytes, start);
  }
}

TEST(AddBytes, StopsAtTheSameByteWhereverTheLimitFallsInABlock) {
  // Starting totals chosen so that a run of 0xFF crosses the limit at every
  // position of the first two sub-blocks and at their edges.
  constexpr std::size_t kRun = 2 * 4096 + 64;
  std::vector<unsigned char> run(kRun, 0xFF);
  for (std::size_t crossing = 0; crossing < kRun; ++crossing) {
    std::int32_t start = kMaxSum - static_cast<std::int32_t>(crossing * 255) - 254;
    ExpectSameAsModel(run, start);
  }
}

TEST(AddBytes, ExactlyReachingTheLimitIsNoOverflow) {
  std::vector<unsigned char> bytes(4096, 0);
  bytes.back() = 0x7F;
  std::int32_t sum = kMaxSum - 0x7F;
  EXPECT_TRUE(AddBytes(bytes, sum));
  EXPECT_EQ(sum, kMaxSum);
  std::vector<unsigned char> one{1};
  EXPECT_FALSE(AddBytes(one, sum));
  EXPECT_EQ(sum, kMaxSum);
}

}  // namespace
}  // namespace bytally
