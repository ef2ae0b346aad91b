/*
 * Holds a task's outcome with atomics for the four statuses and one mutex for the message and
 * result fields. Getters return copies taken under the lock, but two getter calls may straddle a
 * change. Starting and failing write the text first and the status after it. The packet buffer at
 * the end has its own mutex and is independent of the results.
 */
#include "ble/core/BLEReceiveData.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"

std::vector<std::shared_ptr<BLEPeripheralModal>> BLEReceiveData::array() const {
  std::lock_guard lock(mutex_);
  return array_;
}

void BLEReceiveData::setArray(std::vector<std::shared_ptr<BLEPeripheralModal>> array) {
  std::lock_guard lock(mutex_);
  array_ = std::move(array);
}

std::string BLEReceiveData::msg() const {
  std::lock_guard lock(mutex_);
  return msg_;
}

void BLEReceiveData::setMsg(std::string msg) {
  std::lock_guard lock(mutex_);
  msg_ = std::move(msg);
}

base::Bytes BLEReceiveData::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

void BLEReceiveData::setData(base::Bytes data) {
  std::lock_guard lock(mutex_);
  data_ = std::move(data);
}

std::any BLEReceiveData::obj() const {
  std::lock_guard lock(mutex_);
  return obj_;
}

void BLEReceiveData::setObj(std::any obj) {
  std::lock_guard lock(mutex_);
  obj_ = std::move(obj);
}

std::optional<base::json> BLEReceiveData::dict() const {
  std::lock_guard lock(mutex_);
  if (!dict_) return std::nullopt;
  return *dict_;
}

void BLEReceiveData::setDict(const base::json& dict) {
  // Copied before the lock is taken, so a large document doesn't hold up the other members.
  auto copy = std::make_shared<const base::json>(dict);
  std::lock_guard lock(mutex_);
  dict_ = std::move(copy);
}

std::optional<base::Subject<double>> BLEReceiveData::progressSignal() const {
  std::lock_guard lock(mutex_);
  return progressSignal_;
}

void BLEReceiveData::setProgressSignal(base::Subject<double> signal) {
  std::lock_guard lock(mutex_);
  progressSignal_ = std::move(signal);
}

void BLEReceiveData::setStart() {
  {
    std::lock_guard lock(mutex_);
    msg_ = "start";
    array_.clear();
  }
  status_.store(kBLEStatusStarted);
  wstatus_.store(kBLEStatusStarted);
  rstatus_.store(kBLEStatusStarted);
  nstatus_.store(kBLEStatusStarted);
}

void BLEReceiveData::setError(std::string text) {
  {
    std::lock_guard lock(mutex_);
    msg_ = std::move(text);
    array_.clear();
  }
  // Stored last, so a thread that polls the status and sees 2 finds the error text already in
  // place.
  status_.store(kBLEStatusFailed);
}

void BLEReceiveData::sendResultError() const {
  // msg() takes the mutex itself, so it must not be held here; an observer can also call the
  // getters while the error is delivered.
  resultSignal_.sendError(base::Error{kBLETaskErrorDomain, static_cast<long>(status()), msg()});
}

std::string BLEReceiveData::description() const {
  return base::stringWithFormat("[BLEReceiveData]: status:[%lld] w:[%lld] r:[%lld] n:[%lld] msg:[%@]",
                                static_cast<long long>(status()), static_cast<long long>(wstatus()),
                                static_cast<long long>(rstatus()), static_cast<long long>(nstatus()), msg());
}

void BLEDataStask::pushData(const std::optional<base::Bytes>& data) {
  // A packet of zero bytes is still queued; only nullopt is dropped.
  if (!data) return;
  std::lock_guard lock(mutex_);
  stackArr_.push_back(*data);
}

// The empty test and the removal share one lock, so two drainers can't take the same packet. After
// pushing A then B, the first call returns A and leaves a count of 1.
std::optional<base::Bytes> BLEDataStask::popData() {
  std::lock_guard lock(mutex_);
  if (stackArr_.empty()) return std::nullopt;
  base::Bytes front = std::move(stackArr_.front());
  stackArr_.pop_front();
  return front;
}

void BLEDataStask::cleanup() {
  std::lock_guard lock(mutex_);
  stackArr_.clear();
}

size_t BLEDataStask::count() const {
  std::lock_guard lock(mutex_);
  return stackArr_.size();
}
