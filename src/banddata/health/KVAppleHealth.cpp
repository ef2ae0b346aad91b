/*
 * Writes sleep, step and calorie samples to the health store and reads sex, birthday, height and
 * weight from it. requestSharing has to succeed first: its callback puts the store into hkStore_
 * under mutex_, and until then writes settle with false (apart from zero counts) and reads give -1
 * or nothing. Each single write checks version, availability and permission again, whereas a
 * Writes batch takes those answers once and reuses them. A write that reaches the store is
 * answered by the store's callback, any other through the shared pool batch.
 */
#include "banddata/health/KVAppleHealth.h"

#include <cstdlib>
#include <utility>

#include "banddata/health/HKHealthStoreExtensions.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "platform/GlobalBatch.h"
#include "platform/Sync.h"

namespace {

using platform::health::AuthorizationStatus;
using platform::health::BiologicalSex;
using platform::health::CharacteristicType;
using platform::health::HealthStore;
using platform::health::Quantity;
using platform::health::Sample;
using platform::health::SampleType;
using platform::health::Unit;

constexpr double kFirstVersionWithHealth = 8;

// Allocated once and never deleted, so the holder stays usable while other static objects are
// being destroyed at exit.
base::SharedInstance<KVAppleHealth>& sharedWriter() {
  static auto* writer =
      new base::SharedInstance<KVAppleHealth>([] { return KVAppleHealth::create(&HealthStore::device); });
  return *writer;
}

// Answers given without the store (nothing to write, no permission) share
// hops to the pool: a day's export asks for dozens at once.
platform::GlobalBatch& quickAnswers() {
  static auto* answers = new platform::GlobalBatch;  // never destroyed: writes come from any thread
  return *answers;
}

// Answers a write that never reaches the store; an empty completion posts nothing.
void settle(KVAppleHealth::Written written, bool settled) {
  if (written) quickAnswers().post([written = std::move(written), settled] { written(settled); });
}

}  // namespace

std::shared_ptr<KVAppleHealth> KVAppleHealth::shared() { return sharedWriter().get(); }

void KVAppleHealth::resetShared() { sharedWriter().reset(); }

// The writer must be owned by a shared_ptr: requestSharing takes a weak pointer to it and writes()
// a shared one.
std::shared_ptr<KVAppleHealth> KVAppleHealth::create(StoreFactory factory) {
  return std::shared_ptr<KVAppleHealth>(new KVAppleHealth(std::move(factory)));
}

// Hands out a copy of the pointer taken under the lock, so the caller's store stays alive whatever
// the authorisation callback does to the member meanwhile.
std::shared_ptr<HealthStore> KVAppleHealth::hkStore() const {
  std::lock_guard lock(mutex_);
  return hkStore_;
}

bool KVAppleHealth::systemHasHealth(const HealthStore& device) {
  // Compares as a number, not as text: "10.3.1" reads as 10.3 and passes, while a version that
  // does not start with a number reads as 0 and fails.
  return std::strtod(device.systemVersion().c_str(), nullptr) >= kFirstVersionWithHealth;
}

// The caller passes its own function and line, so the log entry points at the check that was asked
// rather than at this helper.
bool KVAppleHealth::passesVersionGate(const char* function, int line) {
  if (systemHasHealth(*factory_())) return true;
  KVLogWithLocation(__FILE__, line, function, "This version does not support HealthKit.");
  return false;
}

void KVAppleHealth::requestSharing() {
  if (!passesVersionGate(__PRETTY_FUNCTION__, __LINE__)) return;
  std::shared_ptr<HealthStore> device = factory_();
  // Once a store has been kept, further calls return here without asking for authorisation again.
  if (!device->isHealthDataAvailable() || hkStore()) return;
  // Weak, so that a pending request does not keep the writer alive. The device is captured
  // strongly, since it becomes the writer's store only when the request succeeds.
  std::weak_ptr<KVAppleHealth> weak = weak_from_this();
  device->requestAuthorization({SampleType::SleepAnalysis, SampleType::StepCount, SampleType::ActiveEnergyBurned},
                               {SampleType::Height, SampleType::BodyMass},
                               {CharacteristicType::BiologicalSex, CharacteristicType::DateOfBirth},
                               [weak, device](bool success, const std::optional<base::Error>& error) {
                                 if (!success) {
                                   KVLogger::errWithFormat("Error regisering shared types = %@",
                                                           error ? error->toString() : std::string("(null)"));
                                   return;
                                 }
                                 if (auto self = weak.lock()) {
                                   std::lock_guard lock(self->mutex_);
                                   self->hkStore_ = device;
                                 }
                               });
}

// A store is present only after requestSharing has succeeded, hence the null test before its
// status is read. The status is asked for on each call, so a permission that changes later is
// noticed by the next single write.
bool KVAppleHealth::checkSharePermission(SampleType type, const char* function, int line) {
  if (!passesVersionGate(function, line)) return false;
  if (!factory_()->isHealthDataAvailable()) return false;
  std::shared_ptr<HealthStore> store = hkStore();
  return store && store->authorizationStatusForType(type) == AuthorizationStatus::SharingAuthorized;
}

bool KVAppleHealth::checkSleepPermission() {
  return checkSharePermission(SampleType::SleepAnalysis, __PRETTY_FUNCTION__, __LINE__);
}

bool KVAppleHealth::checkStepCountPermission() {
  return checkSharePermission(SampleType::StepCount, __PRETTY_FUNCTION__, __LINE__);
}

bool KVAppleHealth::checkStepCaloriesPermission() {
  return checkSharePermission(SampleType::ActiveEnergyBurned, __PRETTY_FUNCTION__, __LINE__);
}

// Unlike the share checks this asks for no status by type: a kept store is enough. The readers
// below dereference hkStore() and depend on this check having passed.
bool KVAppleHealth::checkReadPermission() {
  if (!passesVersionGate(__PRETTY_FUNCTION__, __LINE__)) return false;
  return factory_()->isHealthDataAvailable() && hkStore() != nullptr;
}

// errorFormat is kept as a bare pointer until the store answers, so it must outlive the call; the
// callers pass string constants. A failure is logged before the completion hears of it.
void KVAppleHealth::save(HealthStore& store, const Sample& sample, const char* errorFormat, Written written) {
  store.saveObject(sample,
                   [errorFormat, written = std::move(written)](bool success, const std::optional<base::Error>& error) {
                     if (!success)
                       KVLogger::errWithFormat(errorFormat, error ? error->toString() : std::string("(null)"));
                     if (written) written(success);
                   });
}

namespace {

// Sleep carries a category value and no quantity; the step and calorie samples below are the
// reverse.
Sample sleepSample(base::Date start, base::Date end) {
  return Sample{SampleType::SleepAnalysis, start, end, platform::health::kSleepAnalysisAsleep, std::nullopt};
}

Sample stepCountSample(base::Date start, base::Date end, int64_t stepCount) {
  return Sample{SampleType::StepCount, start, end, std::nullopt, Quantity{static_cast<double>(stepCount), Unit::Count}};
}

Sample stepCalorieSample(base::Date start, base::Date end, int64_t calories) {
  return Sample{SampleType::ActiveEnergyBurned, start, end, std::nullopt,
                Quantity{static_cast<double>(calories), Unit::Kilocalorie}};
}

constexpr const char* kSleepError = "Save sleep error: %@";
constexpr const char* kStepCountError = "Save step count error: %@";
constexpr const char* kStepCalorieError = "Save step calorie error: %@";

}  // namespace

void KVAppleHealth::saveSleepWithStartEnd(base::Date start, base::Date end, Written written) {
  // Permission comes before the interval here, so a reversed interval without permission answers
  // false. Equal start and end are still written.
  if (!checkSleepPermission()) return settle(std::move(written), false);
  // Such a sample cannot exist; there is nothing to write.
  if (end < start) return settle(std::move(written), true);
  // The temporary pointer returned by hkStore() holds the store until save has returned.
  save(*hkStore(), sleepSample(start, end), kSleepError, std::move(written));
}

void KVAppleHealth::saveStepCountWithStartEndStepCount(base::Date start, base::Date end, int64_t stepCount,
                                                       Written written) {
  // Zero is settled before the permission is looked at, so an empty interval counts as written
  // even when sharing was refused.
  if (stepCount == 0) return settle(std::move(written), true);
  if (!checkStepCountPermission()) return settle(std::move(written), false);
  save(*hkStore(), stepCountSample(start, end, stepCount), kStepCountError, std::move(written));
}

void KVAppleHealth::saveStepCalorieWithStartEndCalories(base::Date start, base::Date end, int64_t calories,
                                                        Written written) {
  if (calories == 0) return settle(std::move(written), true);
  if (!checkStepCaloriesPermission()) return settle(std::move(written), false);
  save(*hkStore(), stepCalorieSample(start, end, calories), kStepCalorieError, std::move(written));
}

// Takes a snapshot for many writes: one version and availability check and three status queries,
// instead of a round of them for each sample. A permission changed afterwards does not alter the
// flags of this batch. When store_ stays null, the batch forwards to the single writes.
KVAppleHealth::Writes KVAppleHealth::writes() {
  Writes batch(shared_from_this());
  // Below the gate every write logs why, as a single write does: those go
  // through the single writes.
  std::shared_ptr<HealthStore> device = factory_();
  if (!systemHasHealth(*device) || !device->isHealthDataAvailable()) return batch;
  batch.store_ = hkStore();
  if (!batch.store_) return batch;
  auto permitted = [&](SampleType type) {
    return batch.store_->authorizationStatusForType(type) == AuthorizationStatus::SharingAuthorized;
  };
  batch.sleep_ = permitted(SampleType::SleepAnalysis);
  batch.steps_ = permitted(SampleType::StepCount);
  batch.calories_ = permitted(SampleType::ActiveEnergyBurned);
  return batch;
}

void KVAppleHealth::Writes::saveSleepWithStartEnd(base::Date start, base::Date end, Written written) {
  // Forwarded writes run the full checks again, so a batch taken before authorisation can still
  // write once it has been granted.
  if (!store_) return writer_->saveSleepWithStartEnd(start, end, std::move(written));
  if (!sleep_) return settle(std::move(written), false);
  if (end < start) return settle(std::move(written), true);
  save(*store_, sleepSample(start, end), kSleepError, std::move(written));
}

void KVAppleHealth::Writes::saveStepCountWithStartEndStepCount(base::Date start, base::Date end, int64_t stepCount,
                                                               Written written) {
  if (!store_) return writer_->saveStepCountWithStartEndStepCount(start, end, stepCount, std::move(written));
  // Same order as the single write, zero before permission, so both ways give the same answer.
  if (stepCount == 0) return settle(std::move(written), true);
  if (!steps_) return settle(std::move(written), false);
  save(*store_, stepCountSample(start, end, stepCount), kStepCountError, std::move(written));
}

void KVAppleHealth::Writes::saveStepCalorieWithStartEndCalories(base::Date start, base::Date end, int64_t calories,
                                                                Written written) {
  if (!store_) return writer_->saveStepCalorieWithStartEndCalories(start, end, calories, std::move(written));
  if (calories == 0) return settle(std::move(written), true);
  if (!calories_) return settle(std::move(written), false);
  save(*store_, stepCalorieSample(start, end, calories), kStepCalorieError, std::move(written));
}

// Gives 1 for female and 0 for male; no access, a failed read and any other value all give -1.
int64_t KVAppleHealth::userSex() {
  if (!checkReadPermission()) return -1;
  base::Result<BiologicalSex> sex = hkStore()->biologicalSex();
  if (!sex.ok()) return -1;
  switch (sex.value()) {
    case BiologicalSex::Female:
      return 1;
    case BiologicalSex::Male:
      return 0;
    default:
      return -1;
  }
}

std::optional<base::Date> KVAppleHealth::userBirthday() {
  if (!checkReadPermission()) return std::nullopt;
  base::Result<std::optional<base::Date>> birthday = hkStore()->dateOfBirth();
  // A failed read and a birthday that is not set look the same to the caller.
  return birthday.ok() ? birthday.value() : std::nullopt;
}

// Blocks the calling thread until the store answers, so it must not run on the store's queue,
// where the completion that ends the wait is called. An error and a missing sample both give
// nothing.
std::optional<double> KVAppleHealth::latestQuantity(SampleType type, Unit unit) {
  struct Answer {
    platform::Event done;
    std::optional<double> value;
  };
  // Shared with the callback, so the event still exists while set() finishes, even if the waiting
  // side has already returned.
  auto answer = std::make_shared<Answer>();
  HKHealthStoreExtensions::KVMostRecentQuantitySampleOfTypePredicateCompletion(
      *hkStore(), type, [answer, unit](const std::optional<Quantity>& quantity, const std::optional<base::Error>&) {
        // Stored before the event is set, so the waiting thread finds the value in place.
        if (quantity) answer->value = quantity->doubleValueForUnit(unit);
        answer->done.set();
      });
  answer->done.wait();
  return answer->value;
}

double KVAppleHealth::userHeight() {
  if (!checkReadPermission()) return -1;
  std::optional<double> metres = latestQuantity(SampleType::Height, Unit::Meter);
  // Centimetres: 1.75 m gives 175.
  return metres ? *metres * 100 : -1;
}

double KVAppleHealth::userWeight() {
  if (!checkReadPermission()) return -1;
  std::optional<double> grams = latestQuantity(SampleType::BodyMass, Unit::Gram);
  // Kilograms: 70500 g gives 70.5.
  return grams ? *grams / 1000 : -1;
}
