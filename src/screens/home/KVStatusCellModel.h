#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/ActivityTimelineItems.h"
#include "energy/TLEnergyEvent.h"
#include "platform/graphics/AttributedString.h"

class KVDayDetailSleepModel;

// A home timeline row made from a timeline item: its row type, whole-minute
// times (the item's fraction dropped), its values and the texts the cells
// show, computed on every read. Row types: 0 single word (also any item
// kind without a row of its own), 1 walk, 2 band run, 3 phone run, 4 sleep,
// 5 step goal reached, 6 calorie goal reached, 9 finished mission.
// Main thread.
class KVStatusCellModel {
 public:
  using Text = platform::graphics::AttributedString;
  enum ItemType : int64_t {
    kSingleWord = 0,
    kWalk = 1,
    kBandRun = 2,
    kPhoneRun = 3,
    kSleep = 4,
    kStepGoal = 5,
    kBurnGoal = 6,
    kMission = 9,
  };
  static constexpr int64_t kShortSleepMinutes = 120;

  static std::shared_ptr<KVStatusCellModel> modelWithItem(const ActivityTimelineItem& item);

  int64_t itemType = kSingleWord;
  int64_t timeStart = 0;
  int64_t timeEnd = 0;
  int64_t walkStepCount = 0;
  double walkDistance = 0;
  int64_t walkCalories = 0;
  int64_t runStepCount = 0;
  double runDistance = 0;
  int64_t runCalories = 0;
  std::string runSpeed;
  int64_t sleepTime = 0;
  int64_t sleepDeepTime = 0;
  int64_t sleepLightTime = 0;
  // At most 120 minutes asleep.
  bool isShortSleep = false;
  std::string word;
  std::string wordLinkTitle;
  std::string wordLinkURL;
  // The stored icon; iconName() overrides it for most types.
  std::string storedIconName;
  std::string detailImageName;
  ActivityTimelineItem timeLineObject;
  // Set by the home screen for the sleep card.
  std::shared_ptr<const KVDayDetailSleepModel> sleepModel;
  std::optional<TLEnergyEvent> event;

  std::string iconName() const;
  // "hasWalked", "hasExercised", "hasRun" (texts), nothing for other types.
  std::optional<std::string> actionDescription() const;
  std::optional<Text> leftContent() const;
  std::optional<Text> middleContent() const;
  std::optional<Text> rightContent() const;
  Text shortSleepContent() const;
  std::string time() const;
  std::string startTime() const;
  std::string endTime() const;
};

using KVStatusCellModelPtr = std::shared_ptr<KVStatusCellModel>;

// Turns timeline items into rows and groups them: consecutive walks form one
// section, consecutive band runs one section, every other row a section of
// its own. The sections of the latest call are the ones the headers read.
// One per process. Main thread.
class KVStatusCellModelFactory {
 public:
  using Sections = std::vector<std::vector<KVStatusCellModelPtr>>;
  using Text = platform::graphics::AttributedString;

  static KVStatusCellModelFactory& sharedInstance();

  // One model per item (null items skipped), in order, then grouped.
  const Sections& statusCellModelsWithData(const std::vector<ActivityTimelineItem>& items);
  const Sections& configFoldStatusCellModels(const std::vector<KVStatusCellModelPtr>& models);
  const Sections& statusNewCellModels() const { return statusNewCellModels_; }

  // "%@ - %@": the section's last (earliest) start, its first (latest) end.
  // A section not in the latest list gives empty texts.
  std::string foldTimeContentWithSection(size_t section) const;
  // "<hasWalked|hasExercised> <steps>，<burned> <calories>", digits styled.
  Text foldCountAndConsumeContentWithSection(size_t section) const;

  static bool isInt(const std::string& character);
  // Black at alpha 0.87; characters isInt accepts in the condensed
  // demi-bold face of 15 points, the others in the system font of 14.
  static Text digitStyledText(const std::string& text);

 private:
  Sections statusNewCellModels_;
};
