#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/Date.h"
#include "base/Error.h"
#include "platform/health/HealthStore.h"

// The application's writer to the phone's health store: asks once for
// permission to share sleep, step-count and active-energy samples (and to read
// sex, birthday, height and weight), then writes the samples the band data
// yields. Until a permission request has completed successfully there is no
// store and every write and read is skipped quietly.
//
// Threads: any. Writes return at once; the store saves asynchronously and the
// optional `written` callback runs on the global pool, exactly once: true when
// the sample is saved or there is nothing to save (a value of 0, a start
// later than its end), false when the write was not permitted or the save
// failed. The reads of height and weight block their caller until the store
// has answered (the store answers on the global pool, so any thread may ask).
class KVAppleHealth : public std::enable_shared_from_this<KVAppleHealth> {
 public:
  using StoreFactory = std::function<std::shared_ptr<platform::health::HealthStore>()>;
  using Written = std::function<void(bool settled)>;

  // The one writer, over the phone's store (platform::health::HealthStore::device()).
  static std::shared_ptr<KVAppleHealth> shared();
  // Tests: the next shared() makes a new writer.
  static void resetShared();

  static std::shared_ptr<KVAppleHealth> create(StoreFactory factory);

  void requestSharing();

  void saveSleepWithStartEnd(base::Date start, base::Date end, Written written = {});
  void saveStepCountWithStartEndStepCount(base::Date start, base::Date end, int64_t stepCount, Written written = {});
  void saveStepCalorieWithStartEndCalories(base::Date start, base::Date end, int64_t calories, Written written = {});

  // A run of writes (an export's thousands of samples) whose checks are
  // made once, when it is made: the version gate, the store and each type's
  // sharing permission as they stand then. Each write answers as the single
  // writes do, except that a permission withdrawn meanwhile is the store's
  // to refuse (answered false, with the store's error in the log). Without
  // the gate passed or a store, every write goes through the single writes.
  class Writes {
   public:
    void saveSleepWithStartEnd(base::Date start, base::Date end, Written written);
    void saveStepCountWithStartEndStepCount(base::Date start, base::Date end, int64_t stepCount, Written written);
    void saveStepCalorieWithStartEndCalories(base::Date start, base::Date end, int64_t calories, Written written);

   private:
    friend class KVAppleHealth;
    explicit Writes(std::shared_ptr<KVAppleHealth> writer) : writer_(std::move(writer)) {}

    std::shared_ptr<KVAppleHealth> writer_;
    std::shared_ptr<platform::health::HealthStore> store_;  // null: each write checks for itself
    bool sleep_ = false;
    bool steps_ = false;
    bool calories_ = false;
  };
  Writes writes();

  bool checkSleepPermission();
  bool checkStepCountPermission();
  bool checkStepCaloriesPermission();
  bool checkReadPermission();

  // 1 female, 0 male, -1 otherwise or without access.
  int64_t userSex();
  std::optional<base::Date> userBirthday();
  // Centimetres and kilograms; -1 without access or without a sample.
  double userHeight();
  double userWeight();

  std::shared_ptr<platform::health::HealthStore> hkStore() const;

 private:
  explicit KVAppleHealth(StoreFactory factory) : factory_(std::move(factory)) {}

  // The version gate: false (with the log line) below system version 8.
  bool passesVersionGate(const char* function, int line);
  static bool systemHasHealth(const platform::health::HealthStore& device);
  bool checkSharePermission(platform::health::SampleType type, const char* function, int line);
  static void save(platform::health::HealthStore& store, const platform::health::Sample& sample,
                   const char* errorFormat, Written written);
  std::optional<double> latestQuantity(platform::health::SampleType type, platform::health::Unit unit);

  StoreFactory factory_;
  mutable std::mutex mutex_;  // guards hkStore_
  std::shared_ptr<platform::health::HealthStore> hkStore_;
};
