#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "stats/RvANetRequestModel.h"
#include "stats/RvAPSBase.h"
#include "stats/RvAPointLocalModel.h"

namespace platform {
class DispatchQueue;
}

// The owner of the two pools. Every pool operation runs on the serial queue
// "com.ravoni.stat.localpool" in the order issued: additions, removals, loads
// and saves are queued and return at once; the two hand-outs wait for the
// queue. The open time spans belong to the caller's thread (the main thread).
class RvAPointStore : public std::enable_shared_from_this<RvAPointStore> {
 public:
  static std::shared_ptr<RvAPointStore> shareSingletion();

  std::shared_ptr<platform::DispatchQueue> getTaskQueue();
  void load();
  void save();
  // The points recorded before the coming UTC midnight, marked as handed out.
  std::vector<RvAPointLocalModel> getSendPoint();
  std::vector<RvANetRequestModel> getNetRequestList();
  // Remove what the last hand-out gave, and save the pool.
  void cleanSendPoint();
  void cleanNetRequest();
  void addPoint(RvAPointLocalModel point);
  void addNetPoint(RvANetRequestModel record);

  // Opens a span under a non-empty key (an open one keeps its start) and
  // answers its start; 0 for an empty key.
  double beginTime(const std::string& key);
  // Closes the open span and answers a copy; none when none was open.
  std::optional<RvATimeModel> endTime(const std::string& key);

  // The pools' records now, after the work queued before.
  std::vector<RvAPointLocalModel> pooledPoints();
  std::vector<RvANetRequestModel> pooledNetRequests();

  // The coming UTC midnight after `now` (seconds since 1970), as the day
  // packages cut: today's UTC midnight plus one day, the fraction of `now`'s
  // second kept.
  static double comingUTCMidnight(double now);

 private:
  void queued(std::function<void(RvAPointStore&)> work);

  std::mutex queueMutex_;  // guards queue_
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::map<std::string, RvATimeModel> spans_;
  RvAPSStat stat_;
  RvAPSNet net_;
};
