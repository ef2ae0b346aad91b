/*
 * Keeps health samples, sharing permissions and personal characteristics in memory, behind one
 * mutex per store. Calls that take a completion settle the outcome under the lock, release it, and
 * only then post the answer to the pool, so a completion may call the store again without
 * deadlock. A request turns the prepared answers into permission statuses, and saves are checked
 * against those statuses. The process-wide store is reached through a shared holder whose default
 * is an in-memory store.
 */
#include "platform/health/HealthStore.h"

#include <algorithm>

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "platform/GlobalBatch.h"

namespace platform::health {

namespace {

enum class Kind { Count, Energy, Length, Mass };

Kind kindOf(Unit unit) {
  switch (unit) {
    case Unit::Count:
      return Kind::Count;
    case Unit::Kilocalorie:
      return Kind::Energy;
    case Unit::Meter:
    case Unit::Centimeter:
      return Kind::Length;
    case Unit::Gram:
    case Unit::Kilogram:
      return Kind::Mass;
  }
  // Each enumerator returns above, so only a value outside the enum gets here.
  return Kind::Count;
}

// How many of the kind's base unit (count, kilocalorie, metre, gram) one unit is.
double scaleOf(Unit unit) {
  switch (unit) {
    case Unit::Centimeter:
      return 0.01;
    case Unit::Kilogram:
      return 1000;
    // Covers the base units themselves. A new unit that is not the base of its kind needs its own
    // case, or it converts as if it were.
    default:
      return 1;
  }
}

// Decides which value saveObject demands: a category type needs categoryValue, the others need
// quantity.
bool isCategory(SampleType type) { return type == SampleType::SleepAnalysis; }

base::Error healthError(int64_t code, std::string message) {
  return base::Error{InMemoryHealthStore::kErrorDomain, static_cast<long>(code), std::move(message)};
}

// The answers share hops to the pool: an export writes thousands of samples.
void answerLater(Completion completion, bool success, std::optional<base::Error> error) {
  // A caller may pass no completion; calling an empty std::function would throw on the pool.
  if (!completion) return;
  static auto* answers = new GlobalBatch;  // never destroyed: any thread may save
  answers->post(
      [completion = std::move(completion), success, error = std::move(error)] { completion(success, error); });
}

base::SharedInstance<HealthStore>& deviceStore() {
  static auto* store = new base::SharedInstance<HealthStore>([] { return std::make_shared<InMemoryHealthStore>(); });
  return *store;
}

}  // namespace

std::optional<double> Quantity::doubleValueForUnit(Unit other) const {
  if (kindOf(other) != kindOf(unit)) return std::nullopt;
  // Goes through the base unit: 1.75 metres in centimetres is 1.75 * 1 / 0.01 = 175, and 70
  // kilograms in grams is 70 * 1000 / 1 = 70000.
  return value * scaleOf(unit) / scaleOf(other);
}

const char* typeName(SampleType type) {
  switch (type) {
    case SampleType::SleepAnalysis:
      return "SleepAnalysis";
    case SampleType::StepCount:
      return "StepCount";
    case SampleType::ActiveEnergyBurned:
      return "ActiveEnergyBurned";
    case SampleType::Height:
      return "Height";
    case SampleType::BodyMass:
      return "BodyMass";
  }
  return "";
}

HealthStore::~HealthStore() = default;

std::shared_ptr<HealthStore> HealthStore::device() { return deviceStore().get(); }

// Whoever already holds the previous store from device() keeps it alive and goes on using it; only
// later device() calls see the change.
void HealthStore::install(std::shared_ptr<HealthStore> store) { deviceStore().set(std::move(store)); }

std::string InMemoryHealthStore::systemVersion() const {
  std::lock_guard lock(mutex_);
  return systemVersion_;
}

bool InMemoryHealthStore::isHealthDataAvailable() const {
  std::lock_guard lock(mutex_);
  return available_;
}

// The two read lists are ignored, so only sharing permissions are recorded. Types outside the
// share list keep their status.
void InMemoryHealthStore::requestAuthorization(const std::vector<SampleType>& share, const std::vector<SampleType>&,
                                               const std::vector<CharacteristicType>&, Completion completion) {
  std::optional<base::Error> failure;
  {
    std::lock_guard lock(mutex_);
    // Counted before the checks, so failed requests show in authorizationRequests() too.
    ++requests_;
    if (!available_) {
      failure = healthError(kAuthorizationFailed, "Health data is unavailable on this device");
    } else if (authorizationFailure_) {
      failure = authorizationFailure_;
    } else {
      for (SampleType type : share) {
        auto answer = answers_.find(type);
        // A refusal is still a successful request. With Height answered SharingDenied, asking for
        // Height and BodyMass stores denied and authorized, and the completion gets success. This
        // also overwrites a status set by setAuthorizationStatus.
        statuses_[type] = answer == answers_.end() ? AuthorizationStatus::SharingAuthorized : answer->second;
      }
    }
  }
  answerLater(std::move(completion), !failure, failure);
}

AuthorizationStatus InMemoryHealthStore::authorizationStatusForType(SampleType type) const {
  std::lock_guard lock(mutex_);
  auto it = statuses_.find(type);
  // A type never asked for has no entry, which reads as NotDetermined.
  return it == statuses_.end() ? AuthorizationStatus::NotDetermined : it->second;
}

// The checks run in a fixed order: permission, then the sample's form, then the failure set by
// failSaves. A malformed sample of an unauthorized type is therefore reported as kNotAuthorized.
void InMemoryHealthStore::saveObject(const Sample& sample, Completion completion) {
  std::optional<base::Error> failure;
  {
    std::lock_guard lock(mutex_);
    auto status = statuses_.find(sample.type);
    bool valueOfKind = isCategory(sample.type) ? sample.categoryValue.has_value() : sample.quantity.has_value();
    if (status == statuses_.end() || status->second != AuthorizationStatus::SharingAuthorized) {
      failure = healthError(kNotAuthorized, std::string("Not authorized to share ") + typeName(sample.type));
    } else if (sample.end < sample.start || !valueOfKind) {
      failure = healthError(kInvalidArgument, std::string("Invalid sample of ") + typeName(sample.type));
    } else if (saveFailure_) {
      failure = saveFailure_;
    } else {
      // Recorded twice: saved_ lists only what came through this method, while samples_ is what
      // queries search, together with samples from addSample.
      saved_.push_back(sample);
      samples_.push_back(sample);
    }
  }
  answerLater(std::move(completion), !failure, failure);
}

base::Result<BiologicalSex> InMemoryHealthStore::biologicalSex() const {
  std::lock_guard lock(mutex_);
  return sex_;
}

base::Result<std::optional<base::Date>> InMemoryHealthStore::dateOfBirth() const {
  std::lock_guard lock(mutex_);
  return dateOfBirth_;
}

// Matches are copied under the lock, then sorted and cut outside it, so a long sort does not hold
// up other callers.
void InMemoryHealthStore::executeSampleQuery(SampleType type, size_t limit, QueryCompletion completion) {
  std::vector<Sample> found;
  {
    std::lock_guard lock(mutex_);
    for (const Sample& sample : samples_) {
      if (sample.type == type) found.push_back(sample);
    }
  }
  // The comparison is reversed to put the latest end first, and the stable sort keeps samples with
  // equal ends in the order they were added. Ends of 10, 30 and 20 with a limit of 2 give 30 and
  // 20.
  std::stable_sort(found.begin(), found.end(), [](const Sample& a, const Sample& b) { return b.end < a.end; });
  if (found.size() > limit) found.resize(limit);
  if (!completion) return;
  // No match, or a limit of 0, still answers, with an empty list and no error.
  globalAsync([completion = std::move(completion), found = std::move(found)] { completion(found, std::nullopt); });
}

void InMemoryHealthStore::setSystemVersion(std::string version) {
  std::lock_guard lock(mutex_);
  systemVersion_ = std::move(version);
}

void InMemoryHealthStore::setHealthDataAvailable(bool available) {
  std::lock_guard lock(mutex_);
  available_ = available;
}

void InMemoryHealthStore::setSharingAnswer(SampleType type, AuthorizationStatus answer) {
  std::lock_guard lock(mutex_);
  answers_[type] = answer;
}

void InMemoryHealthStore::setAuthorizationStatus(SampleType type, AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  // Takes effect at once for saves, unlike setSharingAnswer, which waits for the next request.
  statuses_[type] = status;
}

void InMemoryHealthStore::failAuthorization(std::optional<base::Error> error) {
  std::lock_guard lock(mutex_);
  authorizationFailure_ = std::move(error);
}

void InMemoryHealthStore::failSaves(std::optional<base::Error> error) {
  std::lock_guard lock(mutex_);
  saveFailure_ = std::move(error);
}

void InMemoryHealthStore::setBiologicalSex(BiologicalSex sex) {
  std::lock_guard lock(mutex_);
  sex_ = sex;
}

void InMemoryHealthStore::setDateOfBirth(std::optional<base::Date> date) {
  std::lock_guard lock(mutex_);
  dateOfBirth_ = date;
}

void InMemoryHealthStore::addSample(const Sample& sample) {
  std::lock_guard lock(mutex_);
  // Skips the permission and form checks of saveObject and stays out of savedSamples().
  samples_.push_back(sample);
}

std::vector<Sample> InMemoryHealthStore::savedSamples() const {
  std::lock_guard lock(mutex_);
  return saved_;
}

int InMemoryHealthStore::authorizationRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace platform::health
