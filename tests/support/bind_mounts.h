#pragma once

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace bytally::testing {

// One folder seen through two bindfs mounts, as two clients see one network
// share: a flock taken through one view is not seen through the other, a
// file created exclusively is. Unmounted when the object goes, also when a
// test fails. Skip() says why the mounts could not be made (no usable /dev/fuse, no bindfs).
class TwoViews {
 public:
  TwoViews();
  ~TwoViews();
  TwoViews(const TwoViews&) = delete;
  TwoViews& operator=(const TwoViews&) = delete;

  // Empty when both views are mounted.
  const std::string& Skip() const { return skip_; }
  // The folder itself and its two views.
  std::filesystem::path Real() const { return dir_ / "real"; }
  std::filesystem::path View(int which) const { return dir_ / (which == 0 ? "a" : "b"); }

 private:
  TempDir dir_;
  int mounted_ = 0;
  std::string skip_;
};

}  // namespace bytally::testing
