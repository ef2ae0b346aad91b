#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "base/Json.h"
#include "stats/RvAPointLocalModel.h"
#include "stats/RvAPointUpload.h"

class RvAPointStore;

// What a network report's reply sets; entries missing or of the wrong kind
// are none.
struct RvStatNetworkControl {
  std::optional<int64_t> sampleRate;  // "sample_rate", its integer value
  std::optional<int64_t> delay;       // "delay", its integer value, milliseconds
  std::optional<double> banTime;      // "ban_time", seconds since 1970
};

// The application's say over measured requests: the URL to record for a
// request, none or "" to record nothing. Left alone, the URL is recorded as
// it is.
class RvAAnalyticsNetworkDelegate {
 public:
  virtual ~RvAAnalyticsNetworkDelegate();
  virtual std::optional<std::string> rvstatAnalyticsNetwork(const std::string& url);
};

// The one statistics controller: usage sessions, points into the pool, base
// facts, the upload policy and its timers, upload results, and measured
// requests under the service's ban, sample rate and report period.
//
// Main thread, but for setNetworkWithURLStartTimeStateCodeDesc (any thread)
// and the two upload results (the upload's queue; their effects move to the
// main queue). One point upload and one network report are in flight at a
// time: a commit meanwhile waits for the result, a report meanwhile is skipped.
class RvStatSDKController : public RvAMakePackagePoolDelegate,
                            public std::enable_shared_from_this<RvStatSDKController> {
 public:
  static constexpr const char* kDebugNotification = "rvstat_sdk_debug";
  static constexpr const char* kSessionKey = "session";

  // Made on first use: observes the life-cycle notices, loads the pools,
  // opens the first session and switches request measurement on.
  static std::shared_ptr<RvStatSDKController> shareRvStatSDKSingletion();
  // The sample draws come from a generator seeded with this (tests pin it).
  static void seedSampleSource(uint32_t seed);

  RvStatSDKController();
  ~RvStatSDKController() override;

  void registerNotifyCenter();
  void doAppWillEnterForeground();
  void doAppDidEnterBackground();

  void setSendType(int32_t policy);
  int32_t getSendType() const { return nSendType_; }
  void setChannel(const std::optional<std::string>& channel);
  // Whole seconds, the fraction dropped.
  void setSendInterval(double seconds);
  int32_t getSendInterval() const { return nSendInterval_; }
  double getSessionValue() const { return nSession_; }
  // On: keeps the delegate and registers the request measurement; off:
  // unregisters it and keeps the delegate.
  void enableAnalyticsNetworkDelegate(bool enabled, std::weak_ptr<RvAAnalyticsNetworkDelegate> delegate);
  std::shared_ptr<RvAAnalyticsNetworkDelegate> iNetworkDelegate();
  void setINetworkDelegate(std::weak_ptr<RvAAnalyticsNetworkDelegate> delegate);

  void commit();
  void checkAndCommit();
  void commitNetRequestList();
  void clean();

  void sendPointDidFinishStateContent(RvAPointUpload& upload, int32_t state, const base::json& content) override;
  void sendNetRequestDidFinishStateContent(RvAPointUpload& upload, int32_t state, const base::json& content) override;

  bool setPointWithKeyValueCategoryTypeUploadParam(const std::string& key, RvAPointValue value,
                                                   const std::optional<std::string>& category, int32_t type,
                                                   int32_t upload, const std::optional<base::json>& param);
  double setBeginTimeWithKey(const std::string& key);
  bool setEndTimeWithKeyTypeUpload(const std::string& key, int32_t type, int32_t upload);
  // The record's host lookup and its addition to the pool run on the global
  // pool, off the caller's (the transport's) thread.
  bool setNetworkWithURLStartTimeStateCodeDesc(const std::string& url, double start, double time, int64_t stateCode,
                                               const std::optional<std::string>& desc);
  bool analyticsBasePoint();
  void sendPointTask();
  void sendNetRequestTask();

  // The settings a network report's reply output carries. Pure.
  static RvStatNetworkControl networkControlFromReply(const base::json& content);
  // The report timer's period for a stored delay in milliseconds.
  static double netRequestPeriod(int64_t delayMilliseconds);

 private:
  void init();
  void startRepeating(double period, void (RvStatSDKController::*tick)());
  void finishPointUpload(int32_t state, const base::json& content);
  void finishNetReport(int32_t state, const base::json& content);
  void postDebugNotice(const base::json& content);

  std::shared_ptr<RvAPointStore> objLocalPoint_;
  std::shared_ptr<RvAPointUpload> objMakePackage_;
  int32_t nSendType_ = 0;
  int32_t nSendInterval_ = 0;
  double nSession_ = 0;
  bool pointUploadInFlight_ = false;
  bool commitPending_ = false;
  bool netReportInFlight_ = false;
  std::mutex delegateMutex_;  // guards iNetworkDelegate_: replaced on main, read where requests end
  std::weak_ptr<RvAAnalyticsNetworkDelegate> iNetworkDelegate_;
};
