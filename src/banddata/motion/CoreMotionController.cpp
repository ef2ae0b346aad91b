/*
 * Turns the phone's own step counts into band-style minute records while no band is bound. A start
 * sets the first minute to fetch and a timer on the main queue; each wake hands a fetch to the
 * global pool. The fetch asks for one chunk at a time, waits on an event that the answer sets from
 * the main queue, and gathers the counts in dataArr_ before building one block and passing it to
 * the context. The semaphore keeps fetches apart, while mutex_ is held only briefly around the
 * fields both threads touch. The user's stored minute is the link between one fetch and the next.
 */
#include "banddata/motion/CoreMotionController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/motion/KVCoreMotionInfo.h"
#include "banddata/pipeline/BandRawDataPipeline.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/motion/Motion.h"

namespace {

base::Date now() { return platform::Clock::current().now(); }

// Rounds down in epoch seconds, so 125 s becomes 120 s and a date already on a minute stays put.
base::Date startOfMinute(base::Date date) { return base::Date{std::floor(date.secondsSince1970 / 60) * 60}; }

std::string consoleDate(base::Date date) { return base::Calendar::format(date, "yyyy-MM-dd HH:mm:ss ZZZ"); }

base::SharedInstance<CoreMotionController>& motionControllerSlot() {
  // Held by pointer and not deleted here, so the slot outlives the static destructors at exit.
  static auto* slot = new base::SharedInstance<CoreMotionController>([] {
    return CoreMotionController::create(platform::motion::MotionServices::device(), CoreMotionContext::standard());
  });
  return *slot;
}

}  // namespace

CoreMotionContext CoreMotionContext::standard() {
  return CoreMotionContext{
      [] { return KVBandInfo::defaultBandInfo()->hasBindedBand(); },
      BandPipelineContext::standard().hasLogin,
      [](const std::vector<BandRawData>& blocks) {
        BandRawDataPipeline pipeline(BandPipelineContext::standard(), nullptr, nullptr, BandPipelineSource::phone);
        return pipeline.dealRawDataArray(blocks);
      },
  };
}

std::shared_ptr<CoreMotionController> CoreMotionController::defaultController() { return motionControllerSlot().get(); }

void CoreMotionController::resetForTesting() { motionControllerSlot().reset(); }

std::shared_ptr<CoreMotionController> CoreMotionController::create(
    std::shared_ptr<platform::motion::MotionServices> services, CoreMotionContext context) {
  // The constructor is private, so make_shared could not reach it; the shared_ptr is also what
  // weak_from_this needs later.
  return std::shared_ptr<CoreMotionController>(new CoreMotionController(std::move(services), std::move(context)));
}

// `services` must not be null. The step counter is made from the member services_, not from the
// parameter, which has been moved from by then; this relies on services_ being declared before
// stepCounter_.
CoreMotionController::CoreMotionController(std::shared_ptr<platform::motion::MotionServices> services,
                                           CoreMotionContext context)
    : services_(std::move(services)), stepCounter_(services_->makeStepCounter()), context_(std::move(context)) {}

CoreMotionController::~CoreMotionController() = default;

// Asked again at each fetch, so a band bound while the timer runs silences the phone source
// without a restart.
bool CoreMotionController::whetherToUseCoreMotion() {
  if (!services_->isStepCounterAvailable()) {
    platform::Console::write("not support CMStepCounter!!!");
    return false;
  }
  return !context_.hasBindedBand();
}

void CoreMotionController::startCoreMotion() {
  platform::Console::write(base::stringWithFormat("start date:%@", consoleDate(now())));
  if (!whetherToUseCoreMotion()) return;
  // Minutes before the start are never fetched.
  KVCoreMotionInfo::defaultCMInfo()->updateCMLastSyncTime(startOfMinute(now().dateByAddingTimeInterval(60)));
  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    workingOn_ = true;
    // A new generation on each start retires the timer before it: after start (1), stop, start
    // (2), the wake still pending for 1 finds 2 and ends, so two chains never run side by side.
    generation = ++nextTimer_;
    fetchTimer_ = generation;
  }
  // Normally finds nothing to do: started at 10:07:30, the first minute is 10:08 while the fetch
  // ends at 10:07. It still reports started and succeeded.
  fetchCMDataFromLastSync();
  scheduleTimer(generation);
}

// Each wake schedules the next one with the same generation, and a mismatch ends the chain. The
// weak pointer lets the controller be released while a wake is pending.
void CoreMotionController::scheduleTimer(uint64_t generation) {
  std::weak_ptr<CoreMotionController> weak = weak_from_this();
  platform::mainQueue().after(kFetchPeriod, [weak, generation] {
    auto self = weak.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->mutex_);
      if (self->fetchTimer_ != generation) return;
    }
    self->fetchCMDataFromLastSync();
    self->scheduleTimer(generation);
  });
}

void CoreMotionController::stopCoreMotion() {
  platform::Console::write(".");
  if (!whetherToUseCoreMotion()) return;
  {
    std::lock_guard lock(mutex_);
    fetchTimer_.reset();
  }
  // Must come before setWorkingOn(false), or the check inside would skip this last fetch. Once
  // queued it runs on regardless, because fetch itself does not look at workingOn_.
  fetchCMDataFromLastSync();
  setWorkingOn(false);
}

void CoreMotionController::fetchCMDataFromLastSync() {
  if (!workingOn() || !whetherToUseCoreMotion()) return;
  std::weak_ptr<CoreMotionController> weak = weak_from_this();
  // Has to leave the caller's thread: fetch blocks while it waits for answers that arrive on the
  // main queue, so on the main thread it would hold up its own answer.
  platform::globalAsync([weak] {
    if (auto self = weak.lock()) self->fetch();
  });
}

void CoreMotionController::fetch() {
  // Each way out of this method has to signal, or later fetches wait for ever. stopsForAnotherUser
  // signals itself, so its callers simply return.
  dataLock_.wait();
  updateFetchStatus(kFetchStarted);
  // Holding the pointer keeps this user's store alive and lets the later checks recognise a
  // swapped store by identity.
  auto info = KVCoreMotionInfo::defaultCMInfo();
  // Read after the semaphore is taken, so a fetch that had to wait begins where the previous one
  // stopped.
  const base::Date first = info->getLastSyncTime();
  // The current minute is still collecting steps and is left for a later fetch: at 10:07:30 the
  // range ends at 10:07.
  const base::Date end = startOfMinute(now());
  if (!(first < end)) {
    updateFetchStatus(kFetchSucceeded);
    dataLock_.signal();
    return;
  }
  // A sign-in swaps the shared store: the minutes belong to the user the
  // fetch began with, and a store nobody advances would loop for ever. Looked
  // at before each chunk, after each wait (answered or not) and before storing.
  auto stopsForAnotherUser = [&] {
    if (KVCoreMotionInfo::defaultCMInfo() == info) return false;
    KVERR("the user changed during a fetch of the phone's steps; it stops");
    {
      std::lock_guard lock(mutex_);
      dataArr_.clear();
    }
    updateFetchStatus(kFetchFailed);
    dataLock_.signal();
    return true;
  };
  base::Date from = first;
  do {
    if (stopsForAnotherUser()) return;
    queryStepFromMinuteDua(from, kChunkMinutes, *info);
    std::shared_ptr<platform::Event> answered;
    {
      std::lock_guard lock(mutex_);
      answered = chunkAnswered_;
    }
    const bool inTime = answered->waitFor(kChunkWaitLimit);
    bool failed;
    {
      std::lock_guard lock(mutex_);
      // The flags decide, not inTime: an answer that lands between the timeout and this lock still
      // counts.
      failed = chunkFailed_ || !fetchFinish_;
      // Whatever this chunk answers from now on comes too late.
      ++chunkId_;
    }
    if (stopsForAnotherUser()) return;
    if (failed) {
      if (!inTime) KVERR(base::stringWithFormat("the steps from %@ were not answered in time", consoleDate(from)));
      // Ask again for the chunk next time; the minutes after it would shift.
      info->updateCMLastSyncTime(from);
      // Leaves only the loop, so the chunks already answered are still stored. From 10:00, with
      // two chunks answered and the third failing, 20 minutes go into the block and the next fetch
      // begins at 10:20.
      break;
    }
    const base::Date next = info->getLastSyncTime();
    // The chunk query moved the stored minute on; if it did not advance, another round would ask
    // for the same chunk endlessly.
    if (!(from < next)) break;
    from = next;
  } while (from < end);
  if (stopsForAnotherUser()) return;

  std::vector<int64_t> counts;
  {
    std::lock_guard lock(mutex_);
    // Empties dataArr_ for the next fetch. The counts are consecutive minutes from `first`, which
    // is why one start date is enough for the block.
    counts.swap(dataArr_);
  }
  BandRawData block = fillRawDataWithFetchDataAndStartDate(counts, first);
  if (block.totalLen() != 0) {
    if (!dealRawDataArray({block})) KVERR("the phone's minutes were not all stored");
    if (!info->saveToFile()) KVERR(base::stringWithFormat("%@ not saved", KVCoreMotionInfo::storeFileName()));
  }
  updateFetchStatus(kFetchSucceeded);
  dataLock_.signal();
}

void CoreMotionController::queryStepFromMinuteDua(base::Date from, int64_t minutes, KVCoreMotionInfo& info) {
  auto answered = std::make_shared<platform::Event>();
  uint64_t chunk;
  {
    // Flags, id and event are renewed together, so an answer can be matched to its own chunk and
    // the event starts unset.
    std::lock_guard lock(mutex_);
    fetchFinish_ = false;
    chunkFailed_ = false;
    chunk = ++chunkId_;
    chunkAnswered_ = answered;
  }
  const base::Date current = now();
  base::Date to = from.dateByAddingTimeInterval(static_cast<double>(minutes) * 60);
  // Nothing is asked for a start in the future; fetchFinish_ stays false, which fetch takes as a
  // failed chunk when its wait runs out.
  if (dateIsAfter(from, current)) return;
  const base::Date minuteStart = startOfMinute(current);
  // Cuts the last chunk to whole elapsed minutes: from 10:00 at 10:07:30, the end 10:10 becomes
  // 10:07 and 10 minutes become 7.
  if (dateIsAfter(to, current) && from < minuteStart) {
    minutes = static_cast<int64_t>(std::floor(minuteStart.timeIntervalSinceDate(from) / 60));
    to = minuteStart;
  }
  // Moved before the answer is known; fetch puts it back to `from` if the chunk fails.
  info.updateCMLastSyncTime(to);

  std::weak_ptr<CoreMotionController> weak = weak_from_this();
  // The main queue is not owned here, so the deleter does nothing.
  auto main = std::shared_ptr<platform::DispatchQueue>(&platform::mainQueue(), [](platform::DispatchQueue*) {});
  stepCounter_->queryStepCountStartingFromToToQueue(
      from, to, main, [weak, chunk, minutes, answered](int64_t steps, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        {
          std::lock_guard lock(self->mutex_);
          // Returning without setting the event is harmless to fetch, which has stopped waiting
          // for this chunk once the id has changed.
          if (chunk != self->chunkId_) {
            KVERR("a late answer of the step counter was dropped");
            return;
          }
          if (error) {
            self->chunkFailed_ = true;
          } else if (minutes > 0) {
            if (steps < 0) KVERR(base::stringWithFormat("the step counter answered %lld steps", steps));
            for (int64_t count : spreadSteps(std::max<int64_t>(steps, 0), minutes)) self->dataArr_.push_back(count);
          }
          self->fetchFinish_ = true;
        }
        // Outside the lock, because updateFetchStatus takes mutex_ itself.
        if (error) {
          KVERR(base::stringWithFormat("step query failed: %@", *error));
          self->updateFetchStatus(kFetchFailed);
        }
        // Set last, so that the woken fetch finds the counts and flags complete.
        answered->set();
      });
}

std::vector<int64_t> CoreMotionController::spreadSteps(int64_t steps, int64_t minutes) {
  if (minutes <= 0) return {};
  std::vector<int64_t> counts(static_cast<size_t>(minutes), steps / minutes);
  // Keeps the total exact: 47 steps over 10 minutes give nine minutes of 4 and a last one of 11.
  counts.back() = steps - (minutes - 1) * (steps / minutes);
  return counts;
}

MinuteSample CoreMotionController::sampleForCount(int64_t count) {
  // The steps byte cannot hold more; wrapping would turn 300 steps into 44.
  const auto steps = static_cast<uint8_t>(std::clamp<int64_t>(count, 0, 255));
  MinuteSample sample;
  // The category follows the count: 14 gives 0, 15 to 131 give 1, and 132 or more give 98.
  sample.category = count <= 14 ? 0 : count <= 131 ? 1 : 98;
  sample.intensity = kIntensity;
  sample.steps = steps;
  return sample;
}

BandRawData CoreMotionController::fillRawDataWithFetchDataAndStartDate(const std::vector<int64_t>& counts,
                                                                       base::Date first) {
  const base::DateComponents parts = base::Calendar::components(first);
  BandRawData block;
  block.setYear(parts.year);
  block.setMonth(parts.month);
  block.setDay(parts.day);
  block.setHour(parts.hour);
  block.setMinite(parts.minute);
  block.setSecond(0);
  // Lengths count minutes, not bytes: 10 counts give a length of 10 and 30 bytes of activity data.
  block.setTotalLen(static_cast<int64_t>(counts.size()));
  block.setCurrentLen(static_cast<int64_t>(counts.size()));
  base::Bytes bytes;
  bytes.reserve(counts.size() * MinuteSample::kBytes);
  for (int64_t count : counts) {
    const MinuteSample sample = sampleForCount(count);
    bytes.push_back(sample.category);
    bytes.push_back(sample.intensity);
    bytes.push_back(sample.steps);
  }
  block.appendActivityData(bytes);
  return block;
}

bool CoreMotionController::dealRawDataArray(const std::vector<BandRawData>& blocks) {
  // The log line below reads front(), which needs at least one block.
  if (blocks.empty()) return true;
  platform::Console::write(base::stringWithFormat("\n\n[CoreMotion] pedometer data arr length : %ld, start time %@",
                                                  blocks.front().totalLen(), blocks.front().dateStr()));
  return context_.storeBlocks(blocks);
}

// The status is recorded even when nobody is signed in; only the signal is withheld. mutex_ is
// released before sending, so a subscriber may call the accessors.
void CoreMotionController::updateFetchStatus(int64_t status) {
  {
    std::lock_guard lock(mutex_);
    fetchStatus_ = status;
  }
  if (!context_.isLogin()) {
    platform::Console::write("not login, so we return.");
    return;
  }
  if (platform::isMainThread()) {
    syncSignal_.sendNext(status);
    return;
  }
  // The block carries its own copy of the subject, so it does not depend on the controller still
  // existing when it runs.
  platform::mainQueue().async([signal = syncSignal_, status] { signal.sendNext(status); });
}

bool CoreMotionController::dateIsAfter(base::Date a, base::Date b) { return a > b; }

base::Date CoreMotionController::getMinDateWithStartDate(base::Date a, base::Date b) { return a > b ? b : a; }

bool CoreMotionController::workingOn() const {
  std::lock_guard lock(mutex_);
  return workingOn_;
}

void CoreMotionController::setWorkingOn(bool on) {
  std::lock_guard lock(mutex_);
  workingOn_ = on;
}

// A copy taken under the lock; it holds only what the running fetch has gathered so far.
std::vector<int64_t> CoreMotionController::dataArr() const {
  std::lock_guard lock(mutex_);
  return dataArr_;
}

bool CoreMotionController::fetchFinish() const {
  std::lock_guard lock(mutex_);
  return fetchFinish_;
}

// True from a start until a stop clears the generation.
bool CoreMotionController::fetchTimerIsValid() const {
  std::lock_guard lock(mutex_);
  return fetchTimer_.has_value();
}

int64_t CoreMotionController::fetchStatus() const {
  std::lock_guard lock(mutex_);
  return fetchStatus_;
}
