/*
 * Puts the work on both pools onto one serial queue, which is why the pools need no lock. Changes
 * are queued and return at once, while reads wait and so see the changes issued before them. A
 * hand-out is later followed by the matching clean, and points added between the two stay pooled.
 * Open time spans live outside the queue and have no lock, so beginTime and endTime must be called
 * from one thread.
 */
#include "stats/RvAPointStore.h"

#include <cmath>

#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

std::shared_ptr<RvAPointStore> RvAPointStore::shareSingletion() {
  // The slot is never deleted, so it is still there while other statics are destroyed at exit.
  static auto* slot = new base::SharedInstance<RvAPointStore>();
  return slot->get();
}

std::shared_ptr<platform::DispatchQueue> RvAPointStore::getTaskQueue() {
  std::lock_guard lock(queueMutex_);
  if (!queue_) queue_ = platform::DispatchQueue::create("com.ravoni.stat.localpool");
  return queue_;
}

void RvAPointStore::queued(std::function<void(RvAPointStore&)> work) {
  // The task owns a reference that keeps the store alive until the work has run; shared_from_this
  // needs the store to be held by a shared_ptr already.
  getTaskQueue()->async([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

void RvAPointStore::load() {
  queued([](RvAPointStore& store) {
    store.stat_.load();
    store.net_.load();
  });
}

void RvAPointStore::save() {
  queued([](RvAPointStore& store) {
    store.stat_.save();
    store.net_.save();
  });
}

double RvAPointStore::comingUTCMidnight(double now) {
  // For 100000.5 the day is 13600 seconds old, so the answer is 100000.5 - 13600 + 86400 =
  // 172800.5.
  const double wholeSeconds = std::floor(now);
  return now - std::fmod(wholeSeconds, 86400.0) + 86400.0;
}

std::vector<RvAPointLocalModel> RvAPointStore::getSendPoint() {
  const double before = comingUTCMidnight(platform::Clock::current().now().secondsSince1970);
  std::vector<RvAPointLocalModel> points;
  // `points` can be captured by reference because sync returns only after the task has run.
  getTaskQueue()->sync([this, before, &points] { points = stat_.get(before); });
  return points;
}

std::vector<RvANetRequestModel> RvAPointStore::getNetRequestList() {
  std::vector<RvANetRequestModel> records;
  getTaskQueue()->sync([this, &records] { records = net_.get(); });
  return records;
}

void RvAPointStore::cleanSendPoint() {
  queued([](RvAPointStore& store) { store.stat_.removeAll(); });
}

void RvAPointStore::cleanNetRequest() {
  queued([](RvAPointStore& store) { store.net_.removeAll(); });
}

void RvAPointStore::addPoint(RvAPointLocalModel point) {
  queued([point = std::move(point)](RvAPointStore& store) { store.stat_.add(point); });
}

void RvAPointStore::addNetPoint(RvANetRequestModel record) {
  queued([record = std::move(record)](RvAPointStore& store) { store.net_.add(record); });
}

double RvAPointStore::beginTime(const std::string& key) {
  if (key.empty()) return 0;
  // A span begun at 100 and begun again at 105 still starts at 100.
  if (auto open = spans_.find(key); open != spans_.end()) return open->second.nStart;
  RvATimeModel span;
  const double start = span.start();
  spans_[key] = span;
  return start;
}

std::optional<RvATimeModel> RvAPointStore::endTime(const std::string& key) {
  auto open = spans_.find(key);
  if (key.empty() || open == spans_.end()) return std::nullopt;
  open->second.end();
  // Copied first, because erase destroys the entry that `open` refers to.
  RvATimeModel closed = open->second;
  spans_.erase(open);
  return closed;
}

std::vector<RvAPointLocalModel> RvAPointStore::pooledPoints() {
  std::vector<RvAPointLocalModel> points;
  getTaskQueue()->sync([this, &points] { points = stat_.arrItem(); });
  return points;
}

std::vector<RvANetRequestModel> RvAPointStore::pooledNetRequests() {
  std::vector<RvANetRequestModel> records;
  getTaskQueue()->sync([this, &records] { records = net_.arrItem(); });
  return records;
}
