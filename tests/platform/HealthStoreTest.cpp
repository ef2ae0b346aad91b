/*
 * Checks the in-memory health store: who may write, which samples it refuses, how queries order
 * their answers and how quantities convert between units. The store answers through completions
 * that run on another thread, so a test makes its call, waits in runUntilIdle and only then reads
 * the result. The save and authorize helpers wrap these steps and hand back an Outcome that the
 * completion has filled in. Writing needs a granted type first, so tests about other refusals call
 * authorize before they save.
 */
#include "platform/health/HealthStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace {

using namespace platform::health;

// What a completion reported. The call count tells a completion that never ran from one that ran
// and reported failure, since success is false in both.
struct Outcome {
  int calls = 0;
  bool success = false;
  std::optional<base::Error> error;
};

// The completion holds its own reference to the outcome, so the record stays valid however long
// the store keeps the callback.
Completion record(std::shared_ptr<Outcome> outcome) {
  return [outcome](bool success, const std::optional<base::Error>& error) {
    ++outcome->calls;
    outcome->success = success;
    outcome->error = error;
  };
}

// A count goes in the quantity, and the category value before it stays empty. Sleep samples do the
// reverse.
Sample steps(double from, double to, double count) {
  return Sample{SampleType::StepCount, base::Date{from}, base::Date{to}, std::nullopt, Quantity{count, Unit::Count}};
}

class HealthStoreTest : public tarlin::test::TempHome {
 protected:
  std::shared_ptr<Outcome> save(const Sample& sample) {
    auto outcome = std::make_shared<Outcome>();
    store.saveObject(sample, record(outcome));
    // The completion has not necessarily run when saveObject returns. Without this wait the caller
    // could read the outcome too early, while another thread writes it.
    platform::runUntilIdle();
    return outcome;
  }
  std::shared_ptr<Outcome> authorize(std::vector<SampleType> share) {
    auto outcome = std::make_shared<Outcome>();
    // Only the share list varies between tests; no sample types are requested for reading.
    store.requestAuthorization(share, {}, {CharacteristicType::BiologicalSex}, record(outcome));
    platform::runUntilIdle();
    return outcome;
  }

  InMemoryHealthStore store;
};

TEST_F(HealthStoreTest, WritesNeedTheUsersPermissionPerType) {
  EXPECT_EQ(store.authorizationStatusForType(SampleType::StepCount), AuthorizationStatus::NotDetermined);
  // No one has been asked yet, and an undetermined status refuses the write just as a denial does.
  EXPECT_FALSE(save(steps(0, 60, 10))->success);

  // This prepares the answer for the coming request. Types without a prepared answer, such as the
  // step count here, are granted.
  store.setSharingAnswer(SampleType::SleepAnalysis, AuthorizationStatus::SharingDenied);
  auto asked = authorize({SampleType::StepCount, SampleType::SleepAnalysis});
  EXPECT_EQ(asked->calls, 1);
  EXPECT_TRUE(asked->success);  // the request succeeds whatever the user answered
  EXPECT_EQ(store.authorizationStatusForType(SampleType::StepCount), AuthorizationStatus::SharingAuthorized);
  EXPECT_EQ(store.authorizationStatusForType(SampleType::SleepAnalysis), AuthorizationStatus::SharingDenied);

  EXPECT_TRUE(save(steps(0, 60, 10))->success);
  auto sleep =
      save(Sample{SampleType::SleepAnalysis, base::Date{0}, base::Date{60}, kSleepAnalysisAsleep, std::nullopt});
  EXPECT_FALSE(sleep->success);
  ASSERT_TRUE(sleep->error);
  EXPECT_EQ(sleep->error->code, InMemoryHealthStore::kNotAuthorized);
  // Just the one permitted save is kept: neither the attempt before the request nor the denied
  // sleep sample left anything behind.
  EXPECT_EQ(store.savedSamples(), std::vector<Sample>{steps(0, 60, 10)});

  // The status can also be set directly, with no new request, and the next save follows it.
  store.setAuthorizationStatus(SampleType::SleepAnalysis, AuthorizationStatus::SharingAuthorized);
  EXPECT_TRUE(save(Sample{SampleType::SleepAnalysis, base::Date{0}, base::Date{60}, kSleepAnalysisAsleep, std::nullopt})
                  ->success);
}

TEST_F(HealthStoreTest, RefusesMalformedSamplesAndInjectedFailures) {
  // Both types are granted first, so the refusals below come from the samples or the injected
  // error and not from a missing permission.
  authorize({SampleType::StepCount, SampleType::SleepAnalysis});
  // In order: a sample that ends before it starts, a step count without a quantity, and a sleep
  // sample without a category value.
  const Sample refused[] = {
      steps(60, 0, 10),
      Sample{SampleType::StepCount, base::Date{0}, base::Date{60}, std::nullopt, std::nullopt},
      Sample{SampleType::SleepAnalysis, base::Date{0}, base::Date{60}, std::nullopt, std::nullopt},
  };
  for (const Sample& sample : refused) EXPECT_FALSE(save(sample)->success);
  // A well-formed, permitted sample now fails with exactly this error, until nullopt takes the
  // failure away.
  store.failSaves(base::Error{"disk", 28, "full"});
  auto failed = save(steps(0, 60, 10));
  EXPECT_FALSE(failed->success);
  EXPECT_EQ(failed->error->domain, "disk");
  EXPECT_TRUE(store.savedSamples().empty());
  store.failSaves(std::nullopt);
  EXPECT_TRUE(save(steps(0, 60, 10))->success);
}

TEST_F(HealthStoreTest, FailedOrUnavailableRequestsGrantNothing) {
  store.failAuthorization(base::Error{"health", 1, "sheet dismissed"});
  auto failed = authorize({SampleType::StepCount});
  EXPECT_FALSE(failed->success);
  EXPECT_EQ(store.authorizationStatusForType(SampleType::StepCount), AuthorizationStatus::NotDetermined);
  store.failAuthorization(std::nullopt);
  store.setHealthDataAvailable(false);
  EXPECT_FALSE(authorize({SampleType::StepCount})->success);
  // Both attempts are counted, the failed one and the one made while health data was unavailable.
  EXPECT_EQ(store.authorizationRequests(), 2);
}

TEST_F(HealthStoreTest, CompletionsRunOffTheCallersThread) {
  authorize({SampleType::StepCount});
  auto thread = std::make_shared<std::thread::id>();
  store.saveObject(steps(0, 60, 10),
                   [thread](bool, const std::optional<base::Error>&) { *thread = std::this_thread::get_id(); });
  platform::runUntilIdle();
  // A default id stands for no thread, so this first shows that the completion ran at all.
  // Otherwise the next check would pass on an untouched value.
  EXPECT_NE(*thread, std::thread::id());
  EXPECT_NE(*thread, std::this_thread::get_id());
}

TEST_F(HealthStoreTest, QueryAnswersTheLatestSamplesFirst) {
  // The samples go in out of date order, 100, 300, 200, so the order of the answer must come from
  // sorting. No permission is requested for this way of adding them.
  store.addSample(
      Sample{SampleType::Height, base::Date{100}, base::Date{100}, std::nullopt, Quantity{1.70, Unit::Meter}});
  store.addSample(
      Sample{SampleType::Height, base::Date{300}, base::Date{300}, std::nullopt, Quantity{172, Unit::Centimeter}});
  store.addSample(
      Sample{SampleType::Height, base::Date{200}, base::Date{200}, std::nullopt, Quantity{1.71, Unit::Meter}});
  store.addSample(
      Sample{SampleType::BodyMass, base::Date{400}, base::Date{400}, std::nullopt, Quantity{60, Unit::Kilogram}});
  std::vector<Sample> found;
  // The limit of 2 cuts off the oldest height, and the newer body mass does not count as it is
  // another type. The result is written by reference, so it may be read only after runUntilIdle.
  store.executeSampleQuery(
      SampleType::Height, 2,
      [&found](const std::vector<Sample>& samples, const std::optional<base::Error>&) { found = samples; });
  platform::runUntilIdle();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].end, base::Date{300});
  EXPECT_EQ(found[1].end, base::Date{200});
}

TEST(HealthQuantity, ConvertsWithinAKindOnly) {
  const struct {
    Quantity quantity;
    Unit to;
    std::optional<double> value;
  } cases[] = {
      {{172, Unit::Centimeter}, Unit::Meter, 1.72},
      {{1.5, Unit::Meter}, Unit::Centimeter, 150},
      {{60, Unit::Kilogram}, Unit::Gram, 60000},
      {{500, Unit::Gram}, Unit::Kilogram, 0.5},
      {{10, Unit::Count}, Unit::Count, 10},
      {{10, Unit::Count}, Unit::Gram, std::nullopt},
      {{300, Unit::Kilocalorie}, Unit::Meter, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<double> value = c.quantity.doubleValueForUnit(c.to);
    // Stops here if just one side has a value, so the dereferences below hold for both. An empty
    // result is the expected answer between kinds, such as a count to grams.
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      EXPECT_NEAR(*value, *c.value, 1e-9);
    }
  }
}

}  // namespace
