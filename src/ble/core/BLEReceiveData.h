#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Json.h"
#include "base/Signal.h"
#include "ble/core/BLETaskOptions.h"

// What a task gives back: the four statuses (kBLEStatus...), the results and
// the subjects through which results, watched values and progress reach the
// caller. The statuses are written on the central's queue and polled by the
// task's thread; every member is thread safe.
class BLEReceiveData {
 public:
  int64_t status() const { return status_.load(); }
  void setStatus(int64_t v) { status_.store(v); }
  int64_t wstatus() const { return wstatus_.load(); }
  void setWstatus(int64_t v) { wstatus_.store(v); }
  int64_t rstatus() const { return rstatus_.load(); }
  void setRstatus(int64_t v) { rstatus_.store(v); }
  int64_t nstatus() const { return nstatus_.load(); }
  void setNstatus(int64_t v) { nstatus_.store(v); }

  std::vector<std::shared_ptr<BLEPeripheralModal>> array() const;
  void setArray(std::vector<std::shared_ptr<BLEPeripheralModal>> array);
  // "start" while running, else the error text.
  std::string msg() const;
  void setMsg(std::string msg);
  base::Bytes data() const;
  void setData(base::Bytes data);
  std::any obj() const;
  void setObj(std::any obj);
  std::optional<base::json> dict() const;
  void setDict(const base::json& dict);

  // Ends with an error when the task fails and completes when the room is
  // done with it; a subject that ended with an error ignores the completion,
  // so an observer sees exactly one ending. Carries no values.
  const base::Subject<bool>& resultSignal() const { return resultSignal_; }
  // Accepted scan records (scan tasks) or watched values (watch tasks).
  const base::Subject<BLEWatchValue>& watchSignal() const { return watchSignal_; }
  // Installed by the caller before a long write.
  std::optional<base::Subject<double>> progressSignal() const;
  void setProgressSignal(base::Subject<double> signal);

  // msg "start", array cleared, all four statuses 1.
  void setStart();
  // msg = the text, array cleared, status 2; the other statuses stay.
  void setError(std::string text);
  // Sends the task's failure (msg as the message) on the result subject.
  void sendResultError() const;

  std::string description() const;

 private:
  std::atomic<int64_t> status_{kBLEStatusNotStarted};
  std::atomic<int64_t> wstatus_{kBLEStatusNotStarted};
  std::atomic<int64_t> rstatus_{kBLEStatusNotStarted};
  std::atomic<int64_t> nstatus_{kBLEStatusNotStarted};

  mutable std::mutex mutex_;  // guards every field below
  std::vector<std::shared_ptr<BLEPeripheralModal>> array_;
  std::string msg_;
  base::Bytes data_;
  std::any obj_;
  std::shared_ptr<const base::json> dict_;
  std::optional<base::Subject<double>> progressSignal_;

  base::Subject<bool> resultSignal_;
  base::Subject<BLEWatchValue> watchSignal_;
};

// A first-in first-out buffer of received packets (the band's
// synchronisation fills it on the central's queue and drains it elsewhere).
class BLEDataStask {
 public:
  // Appends; none (nullopt) is ignored.
  void pushData(const std::optional<base::Bytes>& data);
  // The oldest packet, removed; none when empty.
  std::optional<base::Bytes> popData();
  void cleanup();
  size_t count() const;

 private:
  mutable std::mutex mutex_;  // guards stackArr_
  std::deque<base::Bytes> stackArr_;
};
