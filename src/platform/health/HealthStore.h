#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Error.h"
#include "base/Result.h"

namespace platform::health {

enum class SampleType { SleepAnalysis, StepCount, ActiveEnergyBurned, Height, BodyMass };
enum class CharacteristicType { BiologicalSex, DateOfBirth };
// Numbered as the platform numbers them.
enum class AuthorizationStatus : int { NotDetermined = 0, SharingDenied = 1, SharingAuthorized = 2 };
enum class BiologicalSex : int { NotSet = 0, Female = 1, Male = 2, Other = 3 };
enum class Unit { Count, Kilocalorie, Meter, Centimeter, Gram, Kilogram };

// The sleep-analysis category value "asleep".
inline constexpr int64_t kSleepAnalysisAsleep = 1;

struct Quantity {
  double value = 0;
  Unit unit = Unit::Count;

  // The amount in another unit of the same kind; nothing across kinds
  // (a count in grams).
  std::optional<double> doubleValueForUnit(Unit other) const;
  bool operator==(const Quantity&) const = default;
};

// A category sample (sleep) carries categoryValue, a quantity sample quantity.
struct Sample {
  SampleType type = SampleType::StepCount;
  base::Date start;
  base::Date end;
  std::optional<int64_t> categoryValue;
  std::optional<Quantity> quantity;
  bool operator==(const Sample&) const = default;
};

const char* typeName(SampleType type);

using Completion = std::function<void(bool success, const std::optional<base::Error>& error)>;
using QueryCompletion =
    std::function<void(const std::vector<Sample>& samples, const std::optional<base::Error>& error)>;

// The platform's health database. Any thread may call; every completion runs
// later on the global pool, never on the caller's stack, and runs exactly
// once. Writing a type needs the user's sharing permission for it, asked for
// with requestAuthorization (the request itself succeeds whatever the user
// answers; statusForType tells the answer). Reads of characteristics answer
// at once.
class HealthStore {
 public:
  virtual ~HealthStore();

  // The phone system's version text ("17.2").
  virtual std::string systemVersion() const = 0;
  virtual bool isHealthDataAvailable() const = 0;
  virtual void requestAuthorization(const std::vector<SampleType>& share, const std::vector<SampleType>& readSamples,
                                    const std::vector<CharacteristicType>& readCharacteristics,
                                    Completion completion) = 0;
  virtual AuthorizationStatus authorizationStatusForType(SampleType type) const = 0;
  // Fails without permission for the sample's type, for a sample whose start
  // is later than its end, or for a sample without the value of its kind.
  virtual void saveObject(const Sample& sample, Completion completion) = 0;
  virtual base::Result<BiologicalSex> biologicalSex() const = 0;
  // Nothing when the user entered no date.
  virtual base::Result<std::optional<base::Date>> dateOfBirth() const = 0;
  // At most `limit` samples of the type, the latest end first.
  virtual void executeSampleQuery(SampleType type, size_t limit, QueryCompletion completion) = 0;

  // The phone's store: the installed one, else one in-memory store for the
  // process. Tests install their own (null goes back to a fresh default).
  static std::shared_ptr<HealthStore> device();
  static void install(std::shared_ptr<HealthStore> store);
};

// Forwards every call, so a test overrides just the one it breaks.
class ForwardingHealthStore : public HealthStore {
 public:
  explicit ForwardingHealthStore(std::shared_ptr<HealthStore> target) : target_(std::move(target)) {}

  std::string systemVersion() const override { return target_->systemVersion(); }
  bool isHealthDataAvailable() const override { return target_->isHealthDataAvailable(); }
  void requestAuthorization(const std::vector<SampleType>& share, const std::vector<SampleType>& readSamples,
                            const std::vector<CharacteristicType>& readCharacteristics,
                            Completion completion) override {
    target_->requestAuthorization(share, readSamples, readCharacteristics, std::move(completion));
  }
  AuthorizationStatus authorizationStatusForType(SampleType type) const override {
    return target_->authorizationStatusForType(type);
  }
  void saveObject(const Sample& sample, Completion completion) override {
    target_->saveObject(sample, std::move(completion));
  }
  base::Result<BiologicalSex> biologicalSex() const override { return target_->biologicalSex(); }
  base::Result<std::optional<base::Date>> dateOfBirth() const override { return target_->dateOfBirth(); }
  void executeSampleQuery(SampleType type, size_t limit, QueryCompletion completion) override {
    target_->executeSampleQuery(type, limit, std::move(completion));
  }

 protected:
  std::shared_ptr<HealthStore> target_;
};

// The store that runs here: the user's answers are set by the test (or the
// demo), and everything written is recorded.
class InMemoryHealthStore : public HealthStore {
 public:
  static constexpr const char* kErrorDomain = "platform.health";
  enum ErrorCode : int64_t { kNotAuthorized = 4, kInvalidArgument = 3, kAuthorizationFailed = 5 };

  std::string systemVersion() const override;
  bool isHealthDataAvailable() const override;
  void requestAuthorization(const std::vector<SampleType>& share, const std::vector<SampleType>& readSamples,
                            const std::vector<CharacteristicType>& readCharacteristics, Completion completion) override;
  AuthorizationStatus authorizationStatusForType(SampleType type) const override;
  void saveObject(const Sample& sample, Completion completion) override;
  base::Result<BiologicalSex> biologicalSex() const override;
  base::Result<std::optional<base::Date>> dateOfBirth() const override;
  void executeSampleQuery(SampleType type, size_t limit, QueryCompletion completion) override;

  // --- the device and the user
  void setSystemVersion(std::string version);   // "17.0" at first
  void setHealthDataAvailable(bool available);  // yes at first
  // What the user answers when asked to share a type (sharing authorised
  // unless told otherwise); an answer given earlier stays until asked again.
  void setSharingAnswer(SampleType type, AuthorizationStatus answer);
  // The user changing a type's permission in the system settings later.
  void setAuthorizationStatus(SampleType type, AuthorizationStatus status);
  // Requests fail with `error` (nothing changes) until cleared with nothing.
  void failAuthorization(std::optional<base::Error> error);
  // Saves fail with `error` (nothing is recorded) until cleared with nothing.
  void failSaves(std::optional<base::Error> error);
  void setBiologicalSex(BiologicalSex sex);
  void setDateOfBirth(std::optional<base::Date> date);
  // A sample the user entered elsewhere (a height, a weight).
  void addSample(const Sample& sample);

  // --- what the application did
  std::vector<Sample> savedSamples() const;  // in the order saved
  int authorizationRequests() const;

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::string systemVersion_ = "17.0";
  bool available_ = true;
  std::map<SampleType, AuthorizationStatus> answers_;
  std::map<SampleType, AuthorizationStatus> statuses_;
  std::optional<base::Error> authorizationFailure_;
  std::optional<base::Error> saveFailure_;
  BiologicalSex sex_ = BiologicalSex::NotSet;
  std::optional<base::Date> dateOfBirth_;
  std::vector<Sample> samples_;  // entered and saved
  std::vector<Sample> saved_;
  int requests_ = 0;
};

}  // namespace platform::health
