#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Json.h"
#include "stats/RvACrashMessage.h"

namespace platform {
class DispatchQueue;
}

class RvACrashReportUpload;

// Told when one crash upload ended: 0 accepted, a negative request code otherwise.
class RvACrashReportUploadDelegate {
 public:
  virtual ~RvACrashReportUploadDelegate();
  virtual void crashReportDidFinishState(RvACrashReportUpload& upload, int32_t state) = 0;
};

// Posts crash records to the statistics service on the serial queue
// "com.ravoni.stat.crashreport", one at a time.
class RvACrashReportUpload : public std::enable_shared_from_this<RvACrashReportUpload> {
 public:
  static std::shared_ptr<RvACrashReportUpload> shareSingletion();

  std::shared_ptr<platform::DispatchQueue> getTaskQueue();
  // Remembers the delegate (held weakly, replacing the one before), reads the
  // device identifier here and queues one upload. No record queues nothing.
  void sendCrashReportDelegate(const std::optional<RvACrashMessage>& message,
                               std::weak_ptr<RvACrashReportUploadDelegate> delegate);

  // The crash form of a record, fields left out when they are missing. Pure.
  static base::json crashForm(const RvACrashMessage& message, const std::string& deviceID);

 private:
  std::mutex mutex_;  // guards queue_ and delegate_
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::weak_ptr<RvACrashReportUploadDelegate> delegate_;
};
