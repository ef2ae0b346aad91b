#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "banddata/MinuteSample.h"
#include "base/Date.h"
#include "base/Subject.h"
#include "ble/profile/BandRawData.h"
#include "platform/Sync.h"

namespace platform::motion {
class MotionServices;
class CMStepCounter;
}  // namespace platform::motion

class KVCoreMotionInfo;

// What the phone step source needs of the layers around it.
struct CoreMotionContext {
  std::function<bool()> hasBindedBand;
  // Whether a user is signed in (states are sent only then).
  std::function<bool()> isLogin;
  // Stores, analyses and uploads the blocks as the band's are (source 7);
  // false when the days could not all be stored.
  std::function<bool(const std::vector<BandRawData>&)> storeBlocks;

  // The band configuration store, the account layer and the
  // post-synchronisation pipeline in its phone form.
  static CoreMotionContext standard();
};

// Without a bound band, the phone's step counter fills the days: each fetch
// asks for the steps from the last fetched minute (KVCoreMotionInfo) to the
// start of the current minute in chunks of 10 minutes, spreads each chunk's
// steps over its minutes, and stores them as one block of band minutes.
// States on syncSignal (main thread, signed in only): 0 failed, 1 started,
// 2 succeeded.
//
// Threads: any thread may call. A fetch runs on the global pool and holds the
// data lock throughout, so fetches never overlap; the step counter answers on
// the main queue. A chunk that fails, or is not answered within 2 s, ends the
// fetch there: the last fetched minute goes back to the chunk's start (the
// next fetch asks again) and a late answer is dropped, so no minute is lost
// or shifted.
class CoreMotionController : public std::enable_shared_from_this<CoreMotionController> {
 public:
  static constexpr double kFetchPeriod = 300;
  static constexpr int64_t kChunkMinutes = 10;
  static constexpr double kChunkWaitLimit = 2;
  static constexpr uint8_t kIntensity = 120;
  enum FetchStatus : int64_t { kFetchFailed = 0, kFetchStarted = 1, kFetchSucceeded = 2 };

  // The shared source: the phone's step counter and the standard context.
  static std::shared_ptr<CoreMotionController> defaultController();
  static void resetForTesting();
  static std::shared_ptr<CoreMotionController> create(std::shared_ptr<platform::motion::MotionServices> services,
                                                      CoreMotionContext context);
  ~CoreMotionController();

  bool whetherToUseCoreMotion();
  // Moves the last fetched minute to the next minute, fetches and starts the
  // 300 s timer; nothing when the source is not to be used.
  void startCoreMotion();
  // Stops the timer, fetches one last time and goes inactive.
  void stopCoreMotion();
  // Returns at once; nothing while inactive or when not to be used.
  void fetchCMDataFromLastSync();
  // One chunk: advances `info`'s last fetched minute to its end and asks the
  // step counter; the answer appends the chunk's minutes to dataArr.
  void queryStepFromMinuteDua(base::Date from, int64_t minutes, KVCoreMotionInfo& info);
  // The block of the counts from `first` (length 0 for no counts).
  static BandRawData fillRawDataWithFetchDataAndStartDate(const std::vector<int64_t>& counts, base::Date first);
  // Stores, analyses and uploads; an empty list does nothing.
  bool dealRawDataArray(const std::vector<BandRawData>& blocks);
  void updateFetchStatus(int64_t status);

  static bool dateIsAfter(base::Date a, base::Date b);
  static base::Date getMinDateWithStartDate(base::Date a, base::Date b);
  // The minute of `count` steps; a count above 255 is kept as 255, a
  // negative one as 0.
  static MinuteSample sampleForCount(int64_t count);
  // `steps` over `minutes`: the quotient in each, the rest in the last.
  static std::vector<int64_t> spreadSteps(int64_t steps, int64_t minutes);

  std::shared_ptr<platform::motion::CMStepCounter> stepCounter() const { return stepCounter_; }
  bool workingOn() const;
  void setWorkingOn(bool on);
  std::vector<int64_t> dataArr() const;
  bool fetchFinish() const;
  base::Signal<int64_t> syncSignal() const { return syncSignal_; }
  bool fetchTimerIsValid() const;
  int64_t fetchStatus() const;

 private:
  CoreMotionController(std::shared_ptr<platform::motion::MotionServices> services, CoreMotionContext context);
  void fetch();
  void scheduleTimer(uint64_t generation);

  std::shared_ptr<platform::motion::MotionServices> services_;
  std::shared_ptr<platform::motion::CMStepCounter> stepCounter_;
  CoreMotionContext context_;
  base::Subject<int64_t> syncSignal_;
  platform::Semaphore dataLock_{1};  // held for the whole of a fetch

  mutable std::mutex mutex_;  // guards every field below
  bool workingOn_ = false;
  std::vector<int64_t> dataArr_;
  bool fetchFinish_ = true;
  bool chunkFailed_ = false;
  uint64_t chunkId_ = 0;  // answers of another chunk are dropped
  std::shared_ptr<platform::Event> chunkAnswered_;
  std::optional<uint64_t> fetchTimer_;  // generation of the running timer
  uint64_t nextTimer_ = 0;
  int64_t fetchStatus_ = kFetchFailed;
};
