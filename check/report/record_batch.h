#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/base/result.h"
#include "check/os/lock_file.h"
#include "check/report/check_record.h"

namespace bytally {

// The records one run appends to one report (a bytally-sum run, one save of
// the window). Each batch of records takes the report's lock file, opens
// the report afresh, writes its records in one write, makes them reach the
// disk and lets the lock go, so that two runs on one report take turns
// batch by batch, whichever mount, name or system each writes through.
// Where no lock file can be made beside the report, each record goes in
// alone as the system appends and is read back, then again at the end.
class RecordBatch {
 public:
  // With RecordSync::AtEnd the records reach the disk once, at Finish.
  explicit RecordBatch(std::u16string reportPath, std::chrono::milliseconds lockWait = kLockFileWait,
                       RecordSync sync = RecordSync::AtEnd);

  // Appends one record as AppendCheckRecord does.
  [[nodiscard]] Done Append(const std::u16string& checkedPath, const std::u16string& shownText);
  // Appends the records in order, as one batch; each is refused alone as
  // Append refuses it: outcomes in the entries' order.
  [[nodiscard]] std::vector<Done> AppendEach(std::span<const RecordEntry> entries);
  // Holds what hold gives while a batch is written (a run's interruption
  // waits for the write), taken once the lock file is.
  void HoldWritesWith(std::function<std::unique_lock<std::mutex>()> hold) { hold_ = std::move(hold); }
  // Whether any record went in.
  bool Recorded() const { return recorded_; }
  // Whether the report had no lock file, so that writers on other machines
  // were not kept out (each record was read back instead).
  bool Unprotected() const { return unprotected_; }

  struct Ending {
    Done Synced;    // the records reached the disk
    Done Stood;     // every record is still as it went in (RecordDamaged: one was not)
    Done Released;  // every lock file taken went again
  };
  // Reads back the records that went in without a lock file, and says
  // whether every lock file went.
  [[nodiscard]] Ending Finish();

 private:
  // A record that went in without a lock file: where, how long, and a print of its bytes.
  struct Placed {
    std::uint64_t At = 0;
    std::uint64_t Length = 0;
    std::uint64_t Print = 0;
  };
  void AppendAlone(std::span<const RecordEntry> entries, std::vector<Done>& outcomes);

  std::function<std::unique_lock<std::mutex>()> hold_;
  std::u16string reportPath_;
  std::chrono::milliseconds lockWait_;
  RecordSync sync_;
  std::optional<FileIdentity> unsynced_;  // the report the last batch went into, until it is synced
  std::vector<Placed> placed_;
  Done released_;
  bool recorded_ = false;
  bool unprotected_ = false;
};

// Appends one record, dated now, to the report file, creating it when
// missing, as a batch of one: the record goes in whole and reaches the
// disk, or nothing changes. It waits up to lockWait for another writer's lock.
[[nodiscard]] Done AppendCheckRecord(const std::u16string& reportPath, const std::u16string& checkedPath,
                                     const std::u16string& shownText,
                                     std::chrono::milliseconds lockWait = kLockFileWait);

}  // namespace bytally
