#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "energy/TLEnergyEvent.h"

// The getters a timeline row reads from any item. Every one is optional: a
// member answers only those of its kind, and the others answer "absent"
// (nothing), never 0, so the row builder can tell a 0 from a missing value.
class ActivityTimelineUIProtocal {
 public:
  virtual ~ActivityTimelineUIProtocal() = default;

  virtual std::optional<int64_t> leftValue() const { return std::nullopt; }
  virtual std::optional<int64_t> middleValue() const { return std::nullopt; }
  virtual std::optional<std::string> middleString() const { return std::nullopt; }
  virtual std::optional<int64_t> rightValue() const { return std::nullopt; }
  virtual std::optional<std::string> singleWord() const { return std::nullopt; }
  virtual std::optional<std::string> singleWordLinkURL() const { return std::nullopt; }
  virtual std::optional<std::string> singleWordLinkTitle() const { return std::nullopt; }
  virtual std::optional<std::string> iconName() const { return std::nullopt; }
};

// One item of today's home timeline: its place in the day and its kind.
// Items are plain value holders made empty and filled by their creator; they
// are shared by the timeline list and, for the goal items, by the
// goal-reached observer. Main thread.
class ActivityTimelineBase : public ActivityTimelineUIProtocal {
 public:
  // The kind, fixed per class; there is no kind 3.
  virtual int64_t activityType() const { return 0; }

  // Minutes from today's local midnight; may be fractional (goal and mission
  // items) or negative (a sleep that began the evening before).
  float timeStart = 0;
  // The end in the same unit; 0 where an item has no end.
  float timeEnd = 0;
};

using ActivityTimelineItem = std::shared_ptr<ActivityTimelineBase>;

// Whole units of a distance, truncated toward zero; NaN reads 0 and
// distances beyond the 64-bit range stop at its ends.
int64_t truncatedMetres(double metres);

// A walk the band detected.
class ActivitySteps final : public ActivityTimelineBase {
 public:
  static constexpr int64_t kActivityType = 1;
  int64_t activityType() const override { return kActivityType; }
  std::optional<int64_t> leftValue() const override { return walkStepCount; }
  std::optional<int64_t> middleValue() const override { return truncatedMetres(walkDistance); }
  std::optional<int64_t> rightValue() const override { return walkCalories; }

  int64_t walkStepCount = 0;
  double walkDistance = 0;   // metres
  int64_t walkCalories = 0;  // kcal
};

// Last night's sleep; an unfilled one is the empty sleep card.
class ActivitySleeps final : public ActivityTimelineBase {
 public:
  static constexpr int64_t kActivityType = 2;
  int64_t activityType() const override { return kActivityType; }
  std::optional<int64_t> leftValue() const override { return sleepTime; }
  std::optional<int64_t> middleValue() const override { return sleepDeepTime; }
  std::optional<int64_t> rightValue() const override { return sleepLightTime; }

  // Minutes asleep in total, deep and light.
  int64_t sleepTime = 0;
  int64_t sleepDeepTime = 0;
  int64_t sleepLightTime = 0;
};

// A run the phone recorded; its middle column is the pace text.
class ActivityRunWithGPS final : public ActivityTimelineBase {
 public:
  static constexpr int64_t kActivityType = 4;
  int64_t activityType() const override { return kActivityType; }
  std::optional<int64_t> leftValue() const override { return runDistance; }
  std::optional<int64_t> middleValue() const override { return 0; }
  std::optional<std::string> middleString() const override { return paceStr; }
  std::optional<int64_t> rightValue() const override { return runCalories; }

  int64_t runDistance = 0;  // metres
  std::string paceStr;      // the average pace, formatted
  int64_t runCalories = 0;  // kcal
  std::string trackID;      // the run's track identifier in decimal
  std::string source;       // the run store's source of the run
};

// A run the band detected.
class ActivityRunWithBand final : public ActivityTimelineBase {
 public:
  static constexpr int64_t kActivityType = 5;
  int64_t activityType() const override { return kActivityType; }
  std::optional<int64_t> leftValue() const override { return runStepCount; }
  std::optional<int64_t> middleValue() const override { return truncatedMetres(runDistance); }
  std::optional<int64_t> rightValue() const override { return runCalories; }

  double runDistance = 0;  // metres
  int64_t runStepCount = 0;
  int64_t runCalories = 0;  // kcal
};

// Today's step goal reached at timeStart.
class ActivityStepsReachGoal final : public ActivityTimelineBase {
 public:
  static constexpr int64_t kActivityType = 6;
  int64_t activityType() const override { return kActivityType; }
};

// Today's calorie goal reached at timeStart.
class ActivityBurnReachGoal final : public ActivityTimelineBase {
 public:
  static constexpr int64_t kActivityType = 7;
  int64_t activityType() const override { return kActivityType; }
};

// One line of text: the greeting or a first-day prompt.
class ActivitySingleWord final : public ActivityTimelineBase {
 public:
  static constexpr int64_t kActivityType = 8;
  int64_t activityType() const override { return kActivityType; }
  std::optional<std::string> singleWord() const override { return word; }
  std::optional<std::string> singleWordLinkURL() const override { return wordLinkURL; }
  std::optional<std::string> singleWordLinkTitle() const override { return wordLinkTitle; }
  std::optional<std::string> iconName() const override { return iconName_; }

  void setIconName(std::string name) { iconName_ = std::move(name); }

  std::string word;
  std::string wordLinkURL;
  std::string wordLinkTitle;
  // Read directly by the row, not through the protocol.
  std::string detailImageName;

 private:
  std::string iconName_;
};

// A finished energy mission.
class ActivityEventFinish final : public ActivityTimelineBase {
 public:
  static constexpr int64_t kActivityType = 9;
  int64_t activityType() const override { return kActivityType; }

  TLEnergyEvent event;
};
