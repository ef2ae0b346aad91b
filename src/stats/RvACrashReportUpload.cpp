/*
 * Turns a crash record into a form and posts it to the statistics service from a background queue.
 * sendCrashReportDelegate stores the delegate, copies the record into a task and returns; the task
 * blocks for the network exchange and then reports the result code from that queue, not from the
 * caller's thread.
 */
#include "stats/RvACrashReportUpload.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "stats/RvANetworkUtils.h"
#include "stats/RvStatCoreParam.h"
#include "stats/RvStatUrlCoder.h"
#include "stats/detail/Milliseconds.h"

RvACrashReportUploadDelegate::~RvACrashReportUploadDelegate() = default;

std::shared_ptr<RvACrashReportUpload> RvACrashReportUpload::shareSingletion() {
  static auto* slot = new base::SharedInstance<RvACrashReportUpload>();
  return slot->get();
}

std::shared_ptr<platform::DispatchQueue> RvACrashReportUpload::getTaskQueue() {
  std::lock_guard lock(mutex_);
  if (!queue_) queue_ = platform::DispatchQueue::create("com.ravoni.stat.crashreport");
  return queue_;
}

base::json RvACrashReportUpload::crashForm(const RvACrashMessage& message, const std::string& deviceID) {
  base::json form = base::json::object();
  auto put = [&form](const char* name, const std::string& value) { form[name] = value; };
  put("app_id", RvStatCoreParam::getAppID());
  put("app_key", RvStatCoreParam::getAppToken());
  if (!deviceID.empty()) put("device_uuid", deviceID);
  put("device_os", RvStatCoreParam::getDevicePlatform());
  put("device_model", RvStatCoreParam::getDeviceModel());
  put("app_version", RvStatCoreParam::getAppVersion());
  if (std::optional<std::string> channel = RvStatCoreParam::getChannel()) put("app_channel", *channel);
  put("app_start_time", stats::detail::millisecondsText(message.getLuanchTime()));
  put("app_crash_time", stats::detail::millisecondsText(message.getCrashTime()));
  put("crash_exception_type", message.getCrashType());
  const std::string information = message.getCrashInfomation();
  // The hash covers the whole information text, application facts and times included; without a
  // hash the field ends in a space.
  put("crash_exception_desc", message.getCrashDesc() + " " + RvStatUrlCoder::md5String(information).value_or(""));
  put("crash_callstack", information);
  return form;
}

void RvACrashReportUpload::sendCrashReportDelegate(const std::optional<RvACrashMessage>& message,
                                                   std::weak_ptr<RvACrashReportUploadDelegate> delegate) {
  if (!message) return;
  {
    // This scope must end before getTaskQueue is called, which locks the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }
  const std::string deviceID = RvStatCoreParam::getDeviceIMEI();
  // The task owns the uploader and a copy of the record, so neither depends on the caller staying
  // around.
  getTaskQueue()->async([self = shared_from_this(), record = *message, deviceID] {
    base::json output = base::json::object();
    const RvStatResultCode code = RvANetworkUtils::sharedNetworkSingleton()->doPerformRequestDictInputDictOutput(
        RvANetworkUtils::kSendCrashReport, crashForm(record, deviceID), output);
    std::shared_ptr<RvACrashReportUploadDelegate> target;
    {
      // Read after the exchange, so a delegate set meanwhile is the one told. The lock is released
      // before the callback, which can then queue another upload without deadlocking.
      std::lock_guard lock(self->mutex_);
      target = self->delegate_.lock();
    }
    if (target) target->crashReportDidFinishState(*self, code);
  });
}
