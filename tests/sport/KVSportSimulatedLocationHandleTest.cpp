/*
 * These tests cover the replay of recorded positions. A load reads a JSON list into memory, and
 * each currentItem() call then hands out the next fix with a new timestamp counted from the start
 * time. The tests write small lists to a file in the temporary home, and the last one loads the
 * bundled replay.
 */
#include "sport/KVSportSimulatedLocationHandle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace {

// Holds every field of a well-formed fix, so a test can damage one field and know that this alone
// causes the rejection.
nlohmann::json fix(double latitude, int64_t sensorStep) {
  return {{"latitude", latitude},     {"longitude", 121.5}, {"altitude", 4.5}, {"timestamp", 1.7e9}, {"accuracy", 6},
          {"sensorStep", sensorStep}, {"deviceStep", 3},    {"speed", 2.5},    {"course", 90.5}};
}

class KVSportSimulatedLocationHandleTest : public tarlin::test::TempHome {
 protected:
  // Each call overwrites the same file, so a text must be loaded before the next one is written.
  std::string write(const std::string& text) {
    const std::string path = home() + "/replay.txt";
    EXPECT_TRUE(platform::Files::writeFileAtomically(path, text).ok());
    return path;
  }
};

TEST_F(KVSportSimulatedLocationHandleTest, HandsOutEachFixOnceStampedFiveSecondsApart) {
  KVSportSimulatedLocationHandle handle;
  // The braces build a JSON array here, because the elements are objects and not pairs of a key
  // and a value.
  handle.loadSimulationLocationsFromFile(write(nlohmann::json{fix(31.1, 10), fix(31.2, 24), fix(31.3, 37)}.dump()));
  const double start = platform::Clock::current().now().secondsSince1970;
  // Exact equality needs a clock that stands still between the load and this reading.
  EXPECT_EQ(handle.startTime(), start);
  for (int i = 1; i <= 3; ++i) {
    const std::optional<KVSportLocationSimulationItem> item = handle.currentItem();
    ASSERT_TRUE(item);
    // The recorded 1.7e9 is replaced. The step is 5.1 seconds and the first fix already lies one
    // step after the start: 5.1, 10.2 and 15.3.
    EXPECT_DOUBLE_EQ(item->timestamp, start + 5.1 * i);
    EXPECT_DOUBLE_EQ(item->latitude, 31.0 + 0.1 * i);
  }
  EXPECT_FALSE(handle.currentItem());
  // Asking again after the end stays harmless: there is still no item, and the index stops at 3
  // instead of counting on.
  EXPECT_FALSE(handle.currentItem());
  EXPECT_EQ(handle.index(), 3);
}

TEST_F(KVSportSimulatedLocationHandleTest, AFixBecomesALocationWithItsRecordedSteps) {
  const KVSportLocationSimulationItem item = KVSportLocationSimulationItem::initWithDict(fix(31.2, 42));
  EXPECT_EQ(item.sensorStep, 42);
  EXPECT_EQ(item.deviceStep, 3);
  const platform::location::Location l = item.location();
  EXPECT_EQ(l.coordinate, (platform::location::Coordinate2D{31.2, 121.5}));
  EXPECT_EQ(l.altitude, 4.5);
  EXPECT_EQ(l.horizontalAccuracy, 6);
  // A fix records a single accuracy. It goes to the horizontal value, and the vertical one stays
  // 0.
  EXPECT_EQ(l.verticalAccuracy, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(l.course), 90.5f);
  EXPECT_EQ(l.speed, 2.5);
  // Outside the handle nothing restamps a fix, so the location keeps its recorded time.
  EXPECT_EQ(l.timestamp, base::Date{1.7e9});
}

TEST_F(KVSportSimulatedLocationHandleTest, MalformedFilesKeepOnlyWellFormedFixesAndSayWhy) {
  nlohmann::json mixed = nlohmann::json::array({fix(31.1, 1), fix(31.2, 2), "fix", fix(31.4, 4)});
  // Of the four entries only the first stays whole: the second loses a field, the third is a text
  // and the fourth gets a fractional step count.
  mixed[1].erase("accuracy");
  mixed[3]["sensorStep"] = 4.5;
  struct Case {
    std::string text;
    size_t kept;
    const char* says;
  };
  const Case cases[] = {
      {mixed.dump(), 1, "fix 1 skipped"},
      {"[{\"latitude\": 31.1,", 0, "parse error"},
      {"{\"latitude\": 31.1}", 0, "holds no list of fixes"},
  };
  for (const Case& c : cases) {
    // A new capture per row, so a message from an earlier row cannot satisfy this one.
    platform::ConsoleCapture console = platform::Console::capture();
    KVSportSimulatedLocationHandle handle;
    handle.loadSimulationLocationsFromFile(write(c.text));
    EXPECT_EQ(handle.simulationLocationItems().size(), c.kept) << c.text;
    EXPECT_NE(console.text().find(c.says), std::string::npos) << console.text();
  }
  platform::ConsoleCapture console = platform::Console::capture();
  KVSportSimulatedLocationHandle missing;
  missing.loadSimulationLocationsFromFile(home() + "/none.txt");
  EXPECT_TRUE(missing.simulationLocationItems().empty());
  EXPECT_FALSE(console.lines().empty());
}

TEST_F(KVSportSimulatedLocationHandleTest, TheBundledReplayIsASyntheticLoopWithRisingSteps) {
  KVSportSimulatedLocationHandle handle;
  handle.loadSimulationLocations();
  const auto& items = handle.simulationLocationItems();
  ASSERT_EQ(items.size(), 60u);
  // The comparison is strict, so two neighbouring fixes with the same step count would fail too.
  for (size_t i = 1; i < items.size(); ++i) EXPECT_GT(items[i].sensorStep, items[i - 1].sensorStep);
}

}  // namespace
