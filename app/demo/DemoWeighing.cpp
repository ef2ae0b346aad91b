#include "DemoSteps.h"
#include "DemoWindow.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Format.h"
#include "blesim/SimulatedScale.h"
#include "devcloud/DevCloud.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "screens/weight/KVWeightViewController.h"
#include "ui/navigation/ScreenNames.h"
#include "ui/navigation/OpenScreen.h"

namespace demo {
namespace {

constexpr double kLimitSeconds = 30;
constexpr double kPollSeconds = 0.2;
constexpr double kWeighingKg = 70.2;
constexpr uint16_t kImpedance = 0x5140;  // 514 ohms, packed as the scale sends them

void postApplicationNotice(platform::ui::Application::Notice notice) {
  platform::mainQueue().async([notice] { platform::ui::Application::sharedApplication().post(notice); });
}

// What the weighing screen showed and did, read on the main thread.
struct Watched {
  std::vector<std::string> followed;  // the pop-up's number after each live reading
  std::optional<float> steady;        // the stable reading's weight
};

// The weight-record uploads of the owner the cloud received so far.
size_t ownerUploads(const Stage& stage, const std::string& ownerId) {
  const std::string route = "/users/" + ownerId + "/members/" + ownerId + "/weightRecords";
  size_t posts = 0;
  for (const auto& request : stage.development.cloud().requests()) {
    if (request.method == "POST" && request.path.rfind(route, 0) == 0) ++posts;
  }
  return posts;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : ", ") + text;
  return out;
}

}  // namespace

// Someone steps on the scale while the weight screen is open: its measuring
// pop-up follows the weighing, the stable weight goes to the one member whose
// latest weighing lies within 3 kg, and the record is stored and uploaded.
bool weighOnWeightScreen(Stage& stage) {
  const std::string ownerId = KVUserInfo::defaultUserInfo()->getUserId();
  StepWindow steps;
  std::shared_ptr<KVWeightViewController> screen;
  auto watched = std::make_shared<Watched>();
  const size_t uploadsBefore = ownerUploads(stage, ownerId);
  base::Subscription watch;
  size_t members = 0;
  double ownerLatestKg = 0;
  size_t before = 0;
  platform::mainQueue().sync([&] {
    members = KVFamilyMemberHandler::allFamilyMembers().size();
    for (const KVBodyfat& latest : KVBodyfatHandler::bodyfatsGroupByMemberIdLastRecords()) {
      if (latest.memberid() == ownerId) ownerLatestKg = latest.weight();
    }
    before = KVBodyfatHandler::bodyfatsWithMemberID(ownerId).size();
    steps.open();
    screen =
        std::dynamic_pointer_cast<KVWeightViewController>(ui::makeScreen(ui::screen::KVWeightViewController, "demo"));
    if (!screen) return;
    steps.navigation->pushViewController(screen, false);
    // After the screen's own subscription: the pop-up has the reading already.
    std::weak_ptr<KVWeightViewController> weak = screen;
    watch = KVScaleWeightLogic::shareLogic()->scaleRealtimeSignal().subscribeNext(
        [weak, watched](const ScaleDataModel& reading) {
          auto shown = weak.lock();
          if (!shown) return;
          if (reading.isStableData) {
            if (!watched->steady) watched->steady = reading.kgWeight;
          } else if (shown->measurePopView->superview() && shown->measurePopView->weightLabel) {
            watched->followed.push_back(shown->measurePopView->weightLabel->text());
          }
        });
  });
  if (!screen) {
    stage.story.say("Weighing screen: no weight screen is registered");
    return false;
  }
  postApplicationNotice(platform::ui::Application::Notice::didBecomeActive);
  // The scale advertises a reading a second.
  stage.scale->stepOn(kWeighingKg, kImpedance,
                      {.unstableSteps = 3, .interval = 1, .holdStable = 2, .holdSteppedOff = 1});

  platform::Event clock;  // never set: waits on the clock
  std::vector<KVBodyfat> records;
  bool uploaded = false;
  for (double waited = 0; waited < kLimitSeconds && !uploaded; waited += kPollSeconds) {
    clock.waitFor(kPollSeconds);
    records = KVBodyfatHandler::bodyfatsWithMemberID(ownerId);
    uploaded = records.size() > before && records.back().isUploaded();
  }
  const size_t posts = ownerUploads(stage, ownerId) - uploadsBefore;
  Watched seen;
  platform::mainQueue().sync([&] {
    watch.unsubscribe();
    seen = *watched;
    screen.reset();
    steps.close();
  });
  postApplicationNotice(platform::ui::Application::Notice::willResignActive);

  stage.story.say(base::stringWithFormat(
      "Weighing screen over %ld members, someone on the scale: the pop-up follows %@, steadies at %.1f kg",
      static_cast<long>(members), seen.followed.empty() ? std::string("nothing") : joined(seen.followed),
      static_cast<double>(seen.steady.value_or(0))));
  if (records.size() <= before) {
    stage.story.say("  the stable weight was not stored for the owner");
    return false;
  }
  const KVBodyfat& stored = records.back();
  stage.story.say(base::stringWithFormat(
      "  matched to the owner alone (within 3 kg of %.1f kg), stored %.1f kg (fat %.1f %%, water %.1f %%, muscle %.1f "
      "%%), uploaded alone (%ld request)%@",
      ownerLatestKg, stored.weight(), stored.bodyfatPercentage(), stored.waterPercentage(), stored.musclePercentage(),
      static_cast<long>(posts), uploaded ? std::string() : std::string(", not marked uploaded")));
  return uploaded && posts == 1 && seen.followed.size() >= 2;
}

}  // namespace demo
