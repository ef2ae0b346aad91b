#include "DemoSteps.h"

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "devcloud/DiscoveryService.h"
#include "devworld/Development.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryNetWorkLogic.h"
#include "platform/Sync.h"

namespace demo {
namespace {

// One poll; the "newUser" flag of the notification it posted, nothing when none came.
std::optional<bool> poll() {
  struct Heard {
    platform::Event posted;
    bool newUser = false;  // written before posted is set
  };
  auto heard = std::make_shared<Heard>();
  auto& centre = base::NotificationCenter::defaultCenter();
  auto token = centre.addObserver(heard.get(), KVDiscoveryNetWorkLogic::kNewItemNotification,
                                  [heard](const base::Notification& note) {
                                    heard->newUser = note.userInfo().value(KVDiscoveryNetWorkLogic::kNewUserKey, false);
                                    heard->posted.set();
                                  });
  KVDiscoveryNetWorkLogic::sharedLogic()->kvDiscoveryNetWorkUpdateData();
  const bool posted = heard->posted.waitFor(30);
  centre.removeObserver(token);
  return posted ? std::optional<bool>(heard->newUser) : std::nullopt;
}

}  // namespace

bool findNewCampaign(Stage& stage) {
  // The sign-in's pull polled first (filling the cache) and marked a new user,
  // which silences polls until the tab bar clears the mark as it appears. The
  // campaign added since is the news.
  KVDiscoveryNetWorkLogic::sharedLogic()->setIsNewUserLogin(false);
  stage.development.discoveryService().addRecord(
      devcloud::DiscoveryService::kCampaigns,
      {{"activity_id", 302}, {"activity_name", "City night run"}, {"members", 64}, {"end_time", 1790000000}});
  const std::optional<bool> newUser = poll();
  auto& store = KVDiscoveryDataManager::shareInstance();
  auto campaigns = store.getRecoveryDataConfigWithKey(KVDiscoveryActivityItem::kListKey);
  if (!newUser || !campaigns) return stage.story.say("Discovery: the poll did not find the new campaign"), false;
  const auto& stored = std::get<std::vector<KVDiscoveryActivityItem>>(*campaigns);
  stage.story.say(base::stringWithFormat(
      "Discovery: a poll found the new campaign \"%@\" (%d campaigns stored, mark %@) and posted %@ with newUser %@",
      stored.back().activityName.value_or(""), static_cast<int>(stored.size()),
      store.getRecoveryShowRedDotStatus(KVDiscoveryActivityItem::kListKey) ? "set" : "not set",
      KVDiscoveryNetWorkLogic::kNewItemNotification, *newUser ? "YES" : "NO"));
  return true;
}

}  // namespace demo
