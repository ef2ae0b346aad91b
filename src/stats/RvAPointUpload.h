#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "stats/RvANetRequestModel.h"
#include "stats/RvAPointLocalModel.h"

namespace platform {
class DispatchQueue;
}

class RvAPointUpload;
class RvASMJNetPackage;
class RvASMJPackage;
class RvASMJRoot;

// Told, on the upload's queue, how a point upload or a network report ended:
// the request's code and its output (the reply's "data" entries on success,
// the whole reply on a refusal, else empty).
class RvAMakePackagePoolDelegate {
 public:
  virtual ~RvAMakePackagePoolDelegate();
  virtual void sendPointDidFinishStateContent(RvAPointUpload& upload, int32_t state, const base::json& content);
  virtual void sendNetRequestDidFinishStateContent(RvAPointUpload& upload, int32_t state, const base::json& content);
};

// Packs handed-out points into the statistics document and posts it, and
// posts the network report, one at a time on the serial queue
// "com.ravoni.stat.makepool". The device identifier is read by the caller.
class RvAPointUpload : public std::enable_shared_from_this<RvAPointUpload> {
 public:
  static std::shared_ptr<RvAPointUpload> shareSingletion();

  std::shared_ptr<platform::DispatchQueue> getTaskQueue();
  // Only a list with a point queues a send; the delegate (held weakly)
  // replaces the one before.
  void sendPointDelegate(std::vector<RvAPointLocalModel> points, std::weak_ptr<RvAMakePackagePoolDelegate> delegate);
  // Queues a report, also for no records.
  void sendNetRequestDelegate(std::vector<RvANetRequestModel> records,
                              std::weak_ptr<RvAMakePackagePoolDelegate> delegate);

  // The day packages of points in time order, cut at the UTC midnights from
  // three days before `now`'s day to the coming one; points at or after the
  // coming one go into none.
  static std::unique_ptr<RvASMJRoot> parse(const std::vector<RvAPointLocalModel>& points, double now);
  // One package of the points grouped by kind; none for no points.
  static std::shared_ptr<RvASMJPackage> parseToOneStat(const std::vector<RvAPointLocalModel>& points);
  // The MD5 text of every entry's key and value, in the dictionary's order;
  // none for anything but a dictionary with an entry.
  static std::optional<std::string> hashWithDictionary(const std::optional<base::json>& dictionary);
  // None for no records.
  static std::shared_ptr<RvASMJNetPackage> parseNetRequest(const std::vector<RvANetRequestModel>& records);

  // The two forms; the point form is empty when the document is.
  static base::json pointForm(const RvASMJRoot& root, const std::string& deviceID);
  static base::json netRequestForm(const std::vector<RvANetRequestModel>& records, const std::string& deviceID);

 private:
  std::shared_ptr<RvAMakePackagePoolDelegate> delegate();

  std::mutex mutex_;  // guards queue_ and delegate_
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::weak_ptr<RvAMakePackagePoolDelegate> delegate_;
};
