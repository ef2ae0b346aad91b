/*
 * Collects points and measured requests in a shared store and decides when they are uploaded. A
 * point enters through setPointWithKeyValueCategoryTypeUploadParam and leaves through commit,
 * which the policy, a timer, a return to the foreground or a manual trigger may call. Measured
 * requests take a separate path: a repeating timer calls commitNetRequestList, whose successful
 * reply stores the ban, sample rate and delay that steer later reports. Upload results arrive on
 * another queue and hop to the main queue, where the in-flight flags are read and changed without
 * a lock.
 */
#include "stats/RvStatSDKController.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/net/URLProtocol.h"
#include "platform/ui/Application.h"
#include "stats/RvAPointStore.h"
#include "stats/RvAURLIntercept.h"
#include "stats/RvStatCoreParam.h"
#include "stats/RvStatCrashController.h"
#include "stats/RvStatNetHandle.h"
#include "stats/RvStatPreferenceUtil.h"
#include "stats/RvStatSDK.h"

namespace {

// Seconds between network reports when the stored delay is missing or out of range.
constexpr double kDefaultReportPeriod = 300;
// Seconds, one day: the least time between two network reports that carry no records.
constexpr double kEmptyReportSpacing = 86400;

double nowSeconds() { return platform::Clock::current().now().secondsSince1970; }

struct SampleSource {
  std::mutex mutex;  // guards generator
  std::mt19937 generator{std::random_device{}()};
};

// Allocated once and not freed, so the generator and its mutex stay usable while the process shuts
// down.
SampleSource& sampleSource() {
  static auto* source = new SampleSource;
  return *source;
}

// Uniform over 0 to 9999, both ends included; commitNetRequestList compares it with the sample
// rate.
int drawSample() {
  std::lock_guard lock(sampleSource().mutex);
  return std::uniform_int_distribution<int>(0, 9999)(sampleSource().generator);
}

// The integer value of a reply number; none for anything else or a number
// beyond the integers.
std::optional<int64_t> integerValue(const base::json& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  // The bound lies just under the int64_t limit of about 9.22e18, so neither conversion below can
  // overflow. A fraction is cut toward zero: 2.9 gives 2.
  if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return std::nullopt;
  return value.is_number_integer() ? value.get<int64_t>() : static_cast<int64_t>(number);
}

}  // namespace

RvAAnalyticsNetworkDelegate::~RvAAnalyticsNetworkDelegate() = default;

std::optional<std::string> RvAAnalyticsNetworkDelegate::rvstatAnalyticsNetwork(const std::string& url) { return url; }

std::shared_ptr<RvStatSDKController> RvStatSDKController::shareRvStatSDKSingletion() {
  // Creation and init are separate steps because init calls weak_from_this, which yields an empty
  // pointer until a shared_ptr owns the controller. That rules out doing this work in the
  // constructor.
  static auto* slot = new base::SharedInstance<RvStatSDKController>(
      [] { return std::make_shared<RvStatSDKController>(); },
      [](const std::shared_ptr<RvStatSDKController>& made) { made->init(); });
  return slot->get();
}

void RvStatSDKController::seedSampleSource(uint32_t seed) {
  std::lock_guard lock(sampleSource().mutex);
  sampleSource().generator.seed(seed);
}

RvStatSDKController::RvStatSDKController()
    : objLocalPoint_(RvAPointStore::shareSingletion()), objMakePackage_(RvAPointUpload::shareSingletion()) {}

// The observers were added with this as their token, so one call removes both.
RvStatSDKController::~RvStatSDKController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

void RvStatSDKController::init() {
  registerNotifyCenter();
  nSendType_ = RvStatUploadPolicyAtLaunch;
  objLocalPoint_->load();
  nSession_ = objLocalPoint_->beginTime(kSessionKey);
  // Measurement is on from the start without a delegate; the application can supply one later or
  // switch it off.
  enableAnalyticsNetworkDelegate(true, {});
}

void RvStatSDKController::registerNotifyCenter() {
  base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
  // The handlers hold the controller weakly, so the notification centre does not keep it alive,
  // and a notice that comes after its end does nothing.
  std::weak_ptr<RvStatSDKController> weak = weak_from_this();
  center.addObserver(this, platform::ui::kApplicationWillEnterForegroundNotification,
                     [weak](const base::Notification&) {
                       if (auto self = weak.lock()) self->doAppWillEnterForeground();
                     });
  center.addObserver(this, platform::ui::kApplicationDidEnterBackgroundNotification, [weak](const base::Notification&) {
    if (auto self = weak.lock()) self->doAppDidEnterBackground();
  });
}

void RvStatSDKController::doAppWillEnterForeground() {
  objLocalPoint_->load();
  // At launch and real time, not a negative code.
  if (nSendType_ == RvStatUploadPolicyAtLaunch || nSendType_ == RvStatUploadPolicyRealTime) commit();
  // The new session begins after the commit above, and its start time becomes the key of the page
  // views that follow.
  nSession_ = objLocalPoint_->beginTime(kSessionKey);
}

void RvStatSDKController::doAppDidEnterBackground() {
  // The session is closed before the save so that its point is in the pool being saved. The 0
  // keeps this point from starting an upload.
  setEndTimeWithKeyTypeUpload(kSessionKey, kRvAPointSession, 0);
  objLocalPoint_->save();
}

void RvStatSDKController::setSendType(int32_t policy) {
  nSendType_ = policy;
  // analyticsBasePoint commits by itself when it recorded facts. The test on the next line avoids
  // a second commit, which would only queue another round behind the upload just started.
  const bool recorded = analyticsBasePoint();
  if (policy == RvStatUploadPolicyAtLaunch && !recorded) commit();
  if (policy == RvStatUploadPolicyInterval) sendPointTask();
  // The report timer is started under every policy, since the policy governs points and not
  // measured requests.
  sendNetRequestTask();
}

void RvStatSDKController::setChannel(const std::optional<std::string>& channel) {
  RvStatCoreParam::setChannel(channel);
}

void RvStatSDKController::setSendInterval(double seconds) {
  if (!std::isfinite(seconds)) return;
  const double whole = std::trunc(seconds);
  // Clamped before the cast, because converting a double outside the int32_t range is undefined:
  // 2.4e9 seconds becomes 2147483647.
  nSendInterval_ = whole > std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
                   : whole < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                                 : static_cast<int32_t>(whole);
}

void RvStatSDKController::enableAnalyticsNetworkDelegate(bool enabled,
                                                         std::weak_ptr<RvAAnalyticsNetworkDelegate> delegate) {
  if (enabled) {
    // The delegate is set before the intercept is registered, so that the first measured request
    // already meets it.
    setINetworkDelegate(std::move(delegate));
    platform::net::URLProtocolRegistry::registerClass(RvAURLIntercept::shared());
  } else {
    platform::net::URLProtocolRegistry::unregisterClass(RvAURLIntercept::shared());
  }
}

std::shared_ptr<RvAAnalyticsNetworkDelegate> RvStatSDKController::iNetworkDelegate() {
  std::lock_guard lock(delegateMutex_);
  // The caller gets a shared pointer, so the delegate stays alive during its call, which runs
  // after the mutex is released.
  return iNetworkDelegate_.lock();
}

void RvStatSDKController::setINetworkDelegate(std::weak_ptr<RvAAnalyticsNetworkDelegate> delegate) {
  std::lock_guard lock(delegateMutex_);
  iNetworkDelegate_ = std::move(delegate);
}

// Sends the pooled points unless an upload is running or the pool has none to send. The crash
// report check follows in all three cases, so it does not depend on there being points.
void RvStatSDKController::commit() {
  if (pointUploadInFlight_) {
    // The points go out once the upload in flight has ended: sending them
    // now would send its points a second time.
    commitPending_ = true;
  } else if (std::vector<RvAPointLocalModel> points = objLocalPoint_->getSendPoint(); !points.empty()) {
    // Stays set until finishPointUpload runs, whatever the result; until then further commits only
    // mark themselves as pending.
    pointUploadInFlight_ = true;
    objMakePackage_->sendPointDelegate(std::move(points), weak_from_this());
  }
  std::shared_ptr<RvStatCrashController> crash = RvStatCrashController::shareSingletion();
  if (crash->isSyncUpload()) crash->uploadCrashReport();
}

// Called after a point marked for upload. Only the two real-time policies send here; under the
// others the point waits in the pool for its own trigger.
void RvStatSDKController::checkAndCommit() {
  if (nSendType_ == RvStatUploadPolicyRealTime) {
    commit();
  } else if (nSendType_ == RvStatUploadPolicyRealTimeOnWiFi &&
             platform::Reachability::sharedManager().currentNetworkStatus() ==
                 platform::Reachability::kStatusReachableViaWiFi) {
    commit();
  }
}

void RvStatSDKController::commitNetRequestList() {
  const double now = nowSeconds();
  const double ban = RvStatPreferenceUtil::getDoubleWithKey(kRvStatNetworkBanTimeKey);
  // A stored ban of 0, also the answer when none is stored, means no ban. Otherwise reports stop
  // until the clock reaches the given second.
  if (ban > 0 && now < ban) return;
  const int64_t rate = RvStatPreferenceUtil::getIntWithKey(kRvStatNetworkSampleKey);
  const int draw = drawSample();
  // The rate counts in ten-thousandths: with 99, draws 0 to 99 pass and 100 to 9999 end here, so
  // about 1 report in 100 goes out. A missing rate reads as 0 and filters nothing.
  if (rate >= 1 && rate < draw) return;
  // One report at a time; records measured meanwhile wait for the next.
  if (netReportInFlight_) return;
  const double lastEmpty = RvStatPreferenceUtil::getDoubleWithKey(kRvStatNetworkUploadTimeKey);
  std::vector<RvANetRequestModel> records = objLocalPoint_->getNetRequestList();
  if (records.empty()) {
    // An empty report still brings back a reply with settings, so one is allowed per day. With the
    // last at 1000000, the next may go at 1086400; with none stored the time reads 0 and the
    // report goes out.
    if (now - lastEmpty < kEmptyReportSpacing) return;
    // Written before sending, so an empty report that fails also uses up its day.
    RvStatPreferenceUtil::setKeyDoubleValue(kRvStatNetworkUploadTimeKey, now);
  }
  netReportInFlight_ = true;
  objMakePackage_->sendNetRequestDelegate(std::move(records), weak_from_this());
}

void RvStatSDKController::clean() {}

void RvStatSDKController::sendPointDidFinishStateContent(RvAPointUpload&, int32_t state, const base::json& content) {
  platform::Console::write(base::stringWithFormat("point(%d) %@", state, content));
  // Runs on the upload's queue, so state and content are copied into the task and the in-flight
  // flags are left to the main queue. The weak pointer lets a late result pass without effect once
  // the controller is gone.
  platform::mainQueue().async([weak = weak_from_this(), state, content] {
    if (auto self = weak.lock()) self->finishPointUpload(state, content);
  });
}

void RvStatSDKController::sendNetRequestDidFinishStateContent(RvAPointUpload&, int32_t state,
                                                              const base::json& content) {
  platform::Console::write(base::stringWithFormat("net(%d) %@", state, content));
  platform::mainQueue().async([weak = weak_from_this(), state, content] {
    if (auto self = weak.lock()) self->finishNetReport(state, content);
  });
}

void RvStatSDKController::finishPointUpload(int32_t state, const base::json& content) {
  // Only state 0 clears the sent points; after any other state they are left for a later commit.
  // This has to precede the pending commit below, which gathers the points to send anew.
  if (state == 0) objLocalPoint_->cleanSendPoint();
  pointUploadInFlight_ = false;
  postDebugNotice(content);
  if (commitPending_) {
    // Reset before the call, because commit may set it again. However many commits came in during
    // the upload, one follows.
    commitPending_ = false;
    commit();
  }
}

void RvStatSDKController::finishNetReport(int32_t state, const base::json& content) {
  // Cleared on failure too, or no further report could start. Unlike points, a skipped report is
  // not made up for here; the next timer tick tries again.
  netReportInFlight_ = false;
  if (state == 0) {
    objLocalPoint_->cleanNetRequest();
    const RvStatNetworkControl control = networkControlFromReply(content);
    // An entry missing from the reply leaves the stored setting as it was.
    if (control.sampleRate) RvStatPreferenceUtil::setKeyIntValue(kRvStatNetworkSampleKey, *control.sampleRate);
    if (control.delay) RvStatPreferenceUtil::setKeyIntValue(kRvStatNetworkDelayKey, *control.delay);
    if (control.banTime) RvStatPreferenceUtil::setKeyDoubleValue(kRvStatNetworkBanTimeKey, *control.banTime);
  }
  postDebugNotice(content);
}

RvStatNetworkControl RvStatSDKController::networkControlFromReply(const base::json& content) {
  RvStatNetworkControl control;
  // A reply that is not an object changes no setting, and find is then not called on it.
  if (!content.is_object()) return control;
  // Entries of the wrong kind are skipped one by one.
  if (auto found = content.find("sample_rate"); found != content.end()) control.sampleRate = integerValue(*found);
  if (auto found = content.find("delay"); found != content.end()) control.delay = integerValue(*found);
  if (auto found = content.find("ban_time"); found != content.end() && found->is_number()) {
    const double ban = found->get<double>();
    if (std::isfinite(ban)) control.banTime = ban;
  }
  return control;
}

void RvStatSDKController::postDebugNotice(const base::json& content) {
  // Distribution builds post nothing; in others the observers receive the raw reply.
  if (RvStatCoreParam::isDistribution()) return;
  base::NotificationCenter::defaultCenter().postNotificationName(kDebugNotification, content);
}

// Builds a point stamped with the current time and adds it to the pool. True means the point was
// added, not that it was sent; an empty key is the one refusal. Only upload 1 consults the policy,
// while sessions and base facts pass 0 and wait for the next commit.
bool RvStatSDKController::setPointWithKeyValueCategoryTypeUploadParam(const std::string& key, RvAPointValue value,
                                                                      const std::optional<std::string>& category,
                                                                      int32_t type, int32_t upload,
                                                                      const std::optional<base::json>& param) {
  if (key.empty()) return false;
  RvAPointLocalModel point;
  point.nPointType = type;
  point.nUploadType = upload;
  point.nSendFlag = 0;
  point.strKey = key;
  point.strCategory = category;
  point.objValue = std::move(value);
  point.dicParam = param;
  point.nTime = nowSeconds();
  objLocalPoint_->addPoint(std::move(point));
  if (upload == 1) checkAndCommit();
  return true;
}

double RvStatSDKController::setBeginTimeWithKey(const std::string& key) { return objLocalPoint_->beginTime(key); }

bool RvStatSDKController::setEndTimeWithKeyTypeUpload(const std::string& key, int32_t type, int32_t upload) {
  std::optional<RvATimeModel> span = objLocalPoint_->endTime(key);
  // No span comes back for the key, so no point is recorded.
  if (!span) return false;
  std::optional<base::json> param;
  // A session also carries the network type found at its end.
  if (type == kRvAPointSession) param = base::json{{"env", RvStatCoreParam::getNetType()}};
  return setPointWithKeyValueCategoryTypeUploadParam(key, *span, std::nullopt, type, upload, param);
}

bool RvStatSDKController::setNetworkWithURLStartTimeStateCodeDesc(const std::string& url, double start, double time,
                                                                  int64_t stateCode,
                                                                  const std::optional<std::string>& desc) {
  // Without a delegate the URL is recorded unchanged. A delegate may replace it, or answer none or
  // "" to drop the record, in which case false is returned.
  std::optional<std::string> recorded = url;
  if (std::shared_ptr<RvAAnalyticsNetworkDelegate> delegate = iNetworkDelegate()) {
    recorded = delegate->rvstatAnalyticsNetwork(url);
  }
  if (!recorded || recorded->empty()) return false;
  RvANetRequestModel record;
  record.strURL = *recorded;
  record.strNetType = RvStatCoreParam::getNetType();
  record.nStart = start;
  record.nCost = time;
  record.nStateCode = stateCode;
  record.strDesc = desc;
  // The lookup blocks: it runs on the global pool, then the record joins the
  // pool's queue.
  platform::globalAsync([store = objLocalPoint_, record]() mutable {
    // The task owns its copy of the record and shares the store, so it needs neither the caller's
    // data nor the controller while the lookup blocks.
    record.strDNS = RvStatNetHandle::getIPAddressByHostName(*record.strURL);
    store->addNetPoint(std::move(record));
  });
  return true;
}

// Records facts about the installation when the stored application version is missing or differs.
// Returns true if it did, which also means it has committed; setSendType relies on that.
bool RvStatSDKController::analyticsBasePoint() {
  const std::string version = RvStatCoreParam::getAppVersion();
  std::optional<std::string> stored = RvStatPreferenceUtil::getStringWithKey(kRvStatAppVersionKey);
  auto fact = [this](const std::string& name, const std::string& value) {
    // Upload 0 holds the facts back so that the single commit at the end sends them together, even
    // under the real-time policy.
    setPointWithKeyValueCategoryTypeUploadParam(name, value, std::nullopt, kRvAPointBaseFact, 0, std::nullopt);
  };
  if (stored && !stored->empty()) {
    // An unchanged version records nothing. Going from "1.0" to "1.1" stores "1.1" and records the
    // upgrade fact alone.
    if (*stored == version) return false;
    RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, version);
    fact("upgrade", "1");
  } else {
    RvStatPreferenceUtil::setKeyStringValue(kRvStatAppVersionKey, version);
    fact("model", RvStatCoreParam::getDeviceModel());
    fact("OS", RvStatCoreParam::getDevicePlatform());
    fact("IMEI", RvStatCoreParam::getDeviceIMEI());
    fact("operator", RvStatCoreParam::getOperate());
    fact("new", "1");
    fact("locale", RvStatCoreParam::getSystemLanguage());
  }
  commit();
  return true;
}

void RvStatSDKController::sendPointTask() { startRepeating(nSendInterval_, &RvStatSDKController::commit); }

double RvStatSDKController::netRequestPeriod(int64_t delayMilliseconds) {
  // Accepts 61 seconds to 604800 seconds, which is seven days; the extra 999 admits each value
  // that still cuts down to 604800. So 90500 gives 90, while 60000 and a missing delay, read as 0,
  // give the default 300.
  if (delayMilliseconds >= 61000 && delayMilliseconds <= 604800999) {
    return static_cast<double>(delayMilliseconds / 1000);
  }
  return kDefaultReportPeriod;
}

void RvStatSDKController::sendNetRequestTask() {
  // The delay is read when the timer starts, so one stored by a later reply applies to timers
  // started afterwards.
  startRepeating(netRequestPeriod(RvStatPreferenceUtil::getIntWithKey(kRvStatNetworkDelayKey)),
                 &RvStatSDKController::commitNetRequestList);
}

void RvStatSDKController::startRepeating(double period, void (RvStatSDKController::*tick)()) {
  // A period of zero or less (an interval below a minute) would fire without
  // pause: no timer is started for it.
  if (!(period > 0)) return;
  std::weak_ptr<RvStatSDKController> weak = weak_from_this();
  platform::mainQueue().after(period, [weak, period, tick] {
    // Each tick does its work and then schedules the next, so the period counts from the end of
    // the tick and ticks of one timer do not overlap. The chain ends when the controller no longer
    // exists.
    if (auto self = weak.lock()) {
      ((*self).*tick)();
      self->startRepeating(period, tick);
    }
  });
}
