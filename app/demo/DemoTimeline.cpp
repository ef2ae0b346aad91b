#include "DemoSteps.h"

#include <memory>
#include <string>
#include <vector>

#include "activity/ActivityLogic.h"
#include "activity/KVReachGoalObserver.h"
#include "base/Format.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"

namespace demo {
namespace {

constexpr size_t kLineLimit = 140;

const char* kindName(int64_t type) {
  switch (type) {
    case ActivitySteps::kActivityType:
      return "walk";
    case ActivitySleeps::kActivityType:
      return "sleep";
    case ActivityRunWithGPS::kActivityType:
      return "phone run";
    case ActivityRunWithBand::kActivityType:
      return "band run";
    case ActivityStepsReachGoal::kActivityType:
      return "step goal";
    case ActivityBurnReachGoal::kActivityType:
      return "calorie goal";
    case ActivitySingleWord::kActivityType:
      return "text";
    case ActivityEventFinish::kActivityType:
      return "mission";
    default:
      return "item";
  }
}

// "walk 612 2100/1500/80": the kind, the start minute and the values it has.
std::string itemText(const ActivityTimelineBase& item) {
  std::string text = base::stringWithFormat("%s %.0f", kindName(item.activityType()), item.timeStart);
  std::string values;
  for (const std::optional<int64_t>& v : {item.leftValue(), item.middleValue(), item.rightValue()}) {
    if (v) values += (values.empty() ? " " : "/") + std::to_string(*v);
  }
  return text + values;
}

}  // namespace

// The home timeline as the home screen would get it after the synchronisation,
// with both goals' streaks and the missions recorded today; the whole list
// goes to the log, the story gets what fits on one line.
bool showTimeline(Stage& stage) {
  std::vector<std::string> items;
  auto build = [&items] {
    ActivityLogic logic({});
    logic.reloadTimeLineActivityData();
    for (const ActivityTimelineItem& item : logic.timeLineArr()) items.push_back(itemText(*item));
  };
  platform::mainQueue().sync(build);
  if (items.empty()) {
    stage.story.say("Home timeline: nothing was built (nobody signed in?)");
    return false;
  }
  std::string missions;
  for (const TLEnergyEvent& event : TLEnergyEventManager::localEventsToday()) {
    missions += (missions.empty() ? "" : ",") + event.eventId;
  }
  auto observer = KVReachGoalObserver::shareInstance();
  const std::string tail = base::stringWithFormat(
      "; streaks %llu/%llu days, missions %@", static_cast<unsigned long long>(observer->continuousDaysStepReachGoal()),
      static_cast<unsigned long long>(observer->continuousDaysBurnReachGoal()),
      missions.empty() ? std::string("none") : missions);

  std::string all;
  for (const std::string& item : items) all += (all.empty() ? "" : ", ") + item;
  KVLOG("[Demo] home timeline: " + all);
  // One story line: as many items as fit beside the count of the rest and the tail.
  std::string line = "Home timeline, latest first: ";
  size_t shown = 0;
  for (const std::string& item : items) {
    const std::string piece = (shown == 0 ? "" : ", ") + item;
    const size_t rest = shown + 1 < items.size() ? 10 : 0;  // room for " +N more"
    if (line.size() + piece.size() + rest + tail.size() > kLineLimit) break;
    line += piece;
    ++shown;
  }
  if (shown < items.size()) line += base::stringWithFormat(" +%zu more", items.size() - shown);
  stage.story.say(line + tail);
  return true;
}

}  // namespace demo
