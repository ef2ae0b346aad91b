/*
 * Checks how KVAppleHealth writes sleep, steps and calories to a health store and reads the user's
 * profile from it, using a store in memory. A writer starts without permission; grant() runs the
 * request to its end, and writes are refused before that. Each write answers later through a
 * callback, so the tests let the queues run idle before they look at the result. True means the
 * write is settled, which includes values that need no sample; false means it was refused or
 * failed.
 */
#include "banddata/health/KVAppleHealth.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/KVLogger.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using platform::health::AuthorizationStatus;
using platform::health::InMemoryHealthStore;
using platform::health::Quantity;
using platform::health::Sample;
using platform::health::SampleType;
using platform::health::Unit;

// Gives each test a new store, a writer over it and a captured console. The writer obtains its
// store through a callback that reads the member, so the tests that replace `store` create a new
// writer as well.
class KVAppleHealthTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    console.emplace(platform::Console::capture());
    store = std::make_shared<InMemoryHealthStore>();
    writer = KVAppleHealth::create([this] { return store; });
  }

  // Asks for permission and waits for the answer. A denial set on the store with setSharingAnswer
  // beforehand still holds afterwards, so this does not always grant every type.
  void grant() {
    writer->requestSharing();
    platform::runUntilIdle();
  }

  // What a write reported, once it settled.
  std::optional<bool> settledOf(const std::function<void(KVAppleHealth::Written)>& write) {
    // Shared between this method and the callback, so an answer that came after the return would
    // not write to a dead local. The result stays empty when no answer came, which keeps silence
    // apart from a refusal.
    auto settled = std::make_shared<std::optional<bool>>();
    write([settled](bool value) { *settled = value; });
    platform::runUntilIdle();
    return *settled;
  }

  void TearDown() override {
    // Queued work may still log or use the store, so it runs out before the capture and the home
    // go away.
    platform::runUntilIdle();
    console.reset();
    TempHome::TearDown();
  }

  std::optional<platform::ConsoleCapture> console;
  std::shared_ptr<InMemoryHealthStore> store;
  std::shared_ptr<KVAppleHealth> writer;
  // One hour apart, in seconds. Swapped, they make the backward interval.
  const base::Date t0{1772409600};
  const base::Date t1{1772413200};
};

TEST_F(KVAppleHealthTest, NothingIsWrittenBeforeThePermissionRequestCompleted) {
  // The store by itself would allow steps now; the writer still refuses, and logs nothing, because
  // its own request has not completed.
  store->setAuthorizationStatus(SampleType::StepCount, AuthorizationStatus::SharingAuthorized);
  EXPECT_EQ(settledOf([&](auto done) { writer->saveStepCountWithStartEndStepCount(t0, t1, 120, done); }), false);
  EXPECT_FALSE(writer->checkStepCountPermission());
  EXPECT_TRUE(store->savedSamples().empty());
  EXPECT_TRUE(console->lines().empty());

  grant();
  EXPECT_TRUE(writer->hkStore());
  EXPECT_EQ(settledOf([&](auto done) { writer->saveStepCountWithStartEndStepCount(t0, t1, 120, done); }), true);
  ASSERT_EQ(store->savedSamples().size(), 1u);
  EXPECT_EQ(store->savedSamples()[0],
            (Sample{SampleType::StepCount, t0, t1, std::nullopt, Quantity{120, Unit::Count}}));
}

TEST_F(KVAppleHealthTest, WritesEachKindWithItsValue) {
  grant();
  writer->saveSleepWithStartEnd(t0, t1);
  writer->saveStepCountWithStartEndStepCount(t0, t1, 300);
  writer->saveStepCalorieWithStartEndCalories(t0, t1, 25);
  platform::runUntilIdle();
  std::vector<Sample> saved = store->savedSamples();
  ASSERT_EQ(saved.size(), 3u);
  // A sleep sample carries the category value 1 and no quantity; steps and calories carry a
  // quantity and no category value.
  EXPECT_EQ(saved[0], (Sample{SampleType::SleepAnalysis, t0, t1, 1, std::nullopt}));
  EXPECT_EQ(saved[1].quantity, (Quantity{300, Unit::Count}));
  EXPECT_EQ(saved[2], (Sample{SampleType::ActiveEnergyBurned, t0, t1, std::nullopt, Quantity{25, Unit::Kilocalorie}}));
}

TEST_F(KVAppleHealthTest, ZeroValuesAndBackwardSleepAreSkippedAsSettled) {
  grant();
  // For the caller a skipped value looks the same as a saved one. The list of samples is what
  // tells them apart.
  EXPECT_EQ(settledOf([&](auto done) { writer->saveStepCountWithStartEndStepCount(t0, t1, 0, done); }), true);
  EXPECT_EQ(settledOf([&](auto done) { writer->saveStepCalorieWithStartEndCalories(t0, t1, 0, done); }), true);
  EXPECT_EQ(settledOf([&](auto done) { writer->saveSleepWithStartEnd(t1, t0, done); }), true);
  EXPECT_TRUE(store->savedSamples().empty());
  // A stage without steps still has its calories written.
  EXPECT_EQ(settledOf([&](auto done) { writer->saveStepCalorieWithStartEndCalories(t0, t1, 12, done); }), true);
  EXPECT_EQ(store->savedSamples().size(), 1u);
}

// Answers without the store leave in shared hops to the pool: still each
// exactly once, never on the writer's stack, also when an answer writes again.
TEST_F(KVAppleHealthTest, AnswersWithoutTheStoreArriveOnceEachOffTheCallersThread) {
  grant();
  struct Answers {
    std::mutex mutex;  // guards the counts and the flag
    // One count for each of the 60 writes, indexed by the write's number.
    std::vector<int> counts = std::vector<int>(60, 0);
    bool onCaller = false;
  };
  auto answers = std::make_shared<Answers>();
  const std::thread::id caller = std::this_thread::get_id();
  // The function calls itself through a reference held by the answers, so it has to outlive all of
  // them. That is why the queues are drained before the test returns.
  std::function<void(int)> write = [&, answers, caller](int i) {
    auto answered = [&, answers, caller, i](bool settled) {
      {
        // The lock is released before the next write is asked for. Were an answer to run in place,
        // it would otherwise lock this mutex a second time on the same thread.
        std::lock_guard lock(answers->mutex);
        // Adding 1 for true and 100 for false lets a single number check both things: 1 is one
        // settled answer, 2 would be a duplicate and 100 a refusal.
        answers->counts[static_cast<size_t>(i)] += settled ? 1 : 100;
        answers->onCaller = answers->onCaller || std::this_thread::get_id() == caller;
      }
      // The last twenty are asked from inside an answer, one after the other.
      if (i >= 40 && i + 1 < 60) write(i + 1);
    };
    // Even numbers go through steps and odd ones through calories, all with the value zero, so no
    // write needs the store.
    if (i % 2 == 0) {
      writer->saveStepCountWithStartEndStepCount(t0, t1, 0, answered);
    } else {
      writer->saveStepCalorieWithStartEndCalories(t0, t1, 0, answered);
    }
  };
  // The answer to 40 starts the chain: it asks for 41, and so on up to 59, whose successor is out
  // of range.
  for (int i = 0; i <= 40; ++i) write(i);
  platform::runUntilIdle();
  std::lock_guard lock(answers->mutex);
  EXPECT_EQ(answers->counts, std::vector<int>(60, 1));
  EXPECT_FALSE(answers->onCaller);
  EXPECT_TRUE(store->savedSamples().empty());
}

TEST_F(KVAppleHealthTest, ADeniedTypeSkipsOnlyItsOwnWrites) {
  // Set before grant(), as the request is what hands out these answers.
  store->setSharingAnswer(SampleType::SleepAnalysis, AuthorizationStatus::SharingDenied);
  grant();
  EXPECT_FALSE(writer->checkSleepPermission());
  EXPECT_TRUE(writer->checkStepCountPermission());
  EXPECT_TRUE(writer->checkStepCaloriesPermission());
  EXPECT_EQ(settledOf([&](auto done) { writer->saveSleepWithStartEnd(t0, t1, done); }), false);
  EXPECT_EQ(settledOf([&](auto done) { writer->saveStepCountWithStartEndStepCount(t0, t1, 5, done); }), true);
  ASSERT_EQ(store->savedSamples().size(), 1u);
  EXPECT_EQ(store->savedSamples()[0].type, SampleType::StepCount);
}

// Writes checked once answer, write and log as the single writes do.
TEST_F(KVAppleHealthTest, WritesCheckedOnceAnswerAsSingleWrites) {
  struct Setting {
    const char* what;
    const char* version;
    bool granted;
    // The type to refuse. Height is not among the types written here, so denying it leaves all
    // three writes allowed.
    SampleType denied;
  };
  const Setting settings[] = {
      {"all shared", "17.0", true, SampleType::Height},
      {"sleep denied", "17.0", true, SampleType::SleepAnalysis},
      {"steps denied", "17.0", true, SampleType::StepCount},
      {"calories denied", "17.0", true, SampleType::ActiveEnergyBurned},
      {"never asked", "17.0", false, SampleType::Height},
      {"old system", "7.1", true, SampleType::Height},
  };
  using Write = std::function<void(KVAppleHealth::Written, bool checkedOnce)>;
  // Sleep forward and backward, then steps and calories with zero and with a real value. The flag
  // picks the path: through writes(), which reads the permissions once, or straight through the
  // writer.
  const std::vector<Write> writes = {
      [&](auto done, bool once) {
        once ? writer->writes().saveSleepWithStartEnd(t0, t1, done) : writer->saveSleepWithStartEnd(t0, t1, done);
      },
      [&](auto done, bool once) {
        once ? writer->writes().saveSleepWithStartEnd(t1, t0, done) : writer->saveSleepWithStartEnd(t1, t0, done);
      },
      [&](auto done, bool once) {
        once ? writer->writes().saveStepCountWithStartEndStepCount(t0, t1, 0, done)
             : writer->saveStepCountWithStartEndStepCount(t0, t1, 0, done);
      },
      [&](auto done, bool once) {
        once ? writer->writes().saveStepCountWithStartEndStepCount(t0, t1, 5, done)
             : writer->saveStepCountWithStartEndStepCount(t0, t1, 5, done);
      },
      [&](auto done, bool once) {
        once ? writer->writes().saveStepCalorieWithStartEndCalories(t0, t1, 0, done)
             : writer->saveStepCalorieWithStartEndCalories(t0, t1, 0, done);
      },
      [&](auto done, bool once) {
        once ? writer->writes().saveStepCalorieWithStartEndCalories(t0, t1, 12, done)
             : writer->saveStepCalorieWithStartEndCalories(t0, t1, 12, done);
      },
  };
  // What can be seen of a write from outside: its answer, the stored samples and the logged lines.
  // The defaulted comparison takes in all three.
  struct Outcome {
    std::optional<bool> settled;
    std::vector<Sample> saved;
    std::vector<std::string> lines;
    bool operator==(const Outcome&) const = default;
  };
  for (const Setting& setting : settings) {
    for (size_t w = 0; w < writes.size(); ++w) {
      Outcome outcomes[2];
      for (bool once : {false, true}) {
        // A store and writer of its own for each run keeps samples and permissions from leaking
        // into the next: 6 settings, 6 writes and 2 paths make 72 runs.
        store = std::make_shared<InMemoryHealthStore>();
        store->setSystemVersion(setting.version);
        store->setSharingAnswer(setting.denied, AuthorizationStatus::SharingDenied);
        writer = KVAppleHealth::create([this] { return store; });
        if (setting.granted) grant();
        // Begun after grant(), so lines logged by the permission request do not enter the
        // comparison.
        platform::ConsoleCapture lines = platform::Console::capture();
        Outcome& outcome = outcomes[once ? 1 : 0];
        outcome.settled = settledOf([&](auto done) { writes[w](done, once); });
        outcome.saved = store->savedSamples();
        outcome.lines = lines.lines();
      }
      EXPECT_EQ(outcomes[1], outcomes[0]) << setting.what << ", write " << w;
    }
  }
}

// The permissions are read when the writes are made; one withdrawn later
// is refused by the store.
TEST_F(KVAppleHealthTest, APermissionWithdrawnDuringCheckedWritesIsRefusedByTheStore) {
  grant();
  // The step permission is read here while it is still granted. The withdrawal below goes
  // unnoticed by the check, the save is attempted, and the logged error shows that the store
  // turned it down.
  KVAppleHealth::Writes writes = writer->writes();
  store->setAuthorizationStatus(SampleType::StepCount, AuthorizationStatus::SharingDenied);
  EXPECT_EQ(settledOf([&](auto done) { writes.saveStepCountWithStartEndStepCount(t0, t1, 5, done); }), false);
  EXPECT_NE(console->text().find("Save step count error: "), std::string::npos);
  EXPECT_EQ(settledOf([&](auto done) { writes.saveSleepWithStartEnd(t0, t1, done); }), true);
  EXPECT_EQ(store->savedSamples().size(), 1u);
}

TEST_F(KVAppleHealthTest, AFailedSaveIsReportedNotSettled) {
  grant();
  store->failSaves(base::Error{"health", 7, "database locked"});
  EXPECT_EQ(settledOf([&](auto done) { writer->saveSleepWithStartEnd(t0, t1, done); }), false);
  EXPECT_NE(console->text().find("Save sleep error: "), std::string::npos);
}

TEST_F(KVAppleHealthTest, OldSystemsAndUnavailableStoresNeverAsk) {
  // An empty version and one with text behind its digits count as old, just like 7.1. The last
  // case has a new system but no health data.
  const struct {
    const char* version;
    bool available;
  } cases[] = {{"7.1", true}, {"6.1.0-18-amd64", true}, {"", true}, {"17.0", false}};
  for (const auto& c : cases) {
    store = std::make_shared<InMemoryHealthStore>();
    store->setSystemVersion(c.version);
    store->setHealthDataAvailable(c.available);
    writer = KVAppleHealth::create([this] { return store; });
    grant();
    EXPECT_EQ(store->authorizationRequests(), 0) << c.version;
    EXPECT_FALSE(writer->hkStore()) << c.version;
    EXPECT_FALSE(writer->checkReadPermission()) << c.version;
  }
  // The three old systems said why; the unavailable store said nothing.
  size_t said = 0;
  for (const std::string& line : console->lines()) {
    said += line.find("This version does not support HealthKit.") != std::string::npos ? 1 : 0;
  }
  // Six lines from three old systems: the notice is not limited to one for each writer.
  EXPECT_EQ(said, 6u);
}

TEST_F(KVAppleHealthTest, AFailedRequestKeepsNoStoreAndAsksAgainLater) {
  store->failAuthorization(base::Error{"health", 1, "dismissed"});
  grant();
  EXPECT_FALSE(writer->hkStore());
  store->failAuthorization(std::nullopt);
  grant();
  EXPECT_TRUE(writer->hkStore());
  grant();
  EXPECT_EQ(store->authorizationRequests(), 2);  // asked once more, then never again
}

TEST_F(KVAppleHealthTest, ProfileReadsConvertUnitsAndAnswerMinusOneWithoutData) {
  // The -1 has two causes in this test: first no permission, then, after grant(), a store without
  // data.
  EXPECT_EQ(writer->userSex(), -1);
  EXPECT_EQ(writer->userHeight(), -1);
  EXPECT_FALSE(writer->userBirthday());
  grant();
  EXPECT_EQ(writer->userHeight(), -1);
  EXPECT_EQ(writer->userWeight(), -1);
  store->setBiologicalSex(platform::health::BiologicalSex::Female);
  store->setDateOfBirth(base::Date{600000000});
  // Heights are answered in centimetres, so 1.68 m reads as 168. The weights differ on purpose,
  // 54500 g being 54.5 kg: the expected 55 shows that the later sample counts.
  store->addSample(Sample{SampleType::Height, t0, t0, std::nullopt, Quantity{1.68, Unit::Meter}});
  store->addSample(Sample{SampleType::BodyMass, t0, t0, std::nullopt, Quantity{54500, Unit::Gram}});
  store->addSample(Sample{SampleType::BodyMass, t1, t1, std::nullopt, Quantity{55, Unit::Kilogram}});
  EXPECT_EQ(writer->userSex(), 1);
  EXPECT_EQ(writer->userBirthday(), base::Date{600000000});
  EXPECT_NEAR(writer->userHeight(), 168, 1e-9);
  EXPECT_NEAR(writer->userWeight(), 55, 1e-9);
  // A sex other than the two with a number of their own reads as -1, the same as no data.
  store->setBiologicalSex(platform::health::BiologicalSex::Other);
  EXPECT_EQ(writer->userSex(), -1);
}

TEST_F(KVAppleHealthTest, AWriterGoneBeforeTheAnswerIsNotTouched) {
  writer->requestSharing();
  // The request is still under way here. Its answer must cope with a destroyed writer, while the
  // request itself still reaches the store once.
  writer.reset();
  platform::runUntilIdle();
  EXPECT_EQ(store->authorizationRequests(), 1);
}

}  // namespace
}  // namespace tarlin::test
