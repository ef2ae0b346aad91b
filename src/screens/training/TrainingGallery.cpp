#include "screens/training/TrainingScreens.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/network/KVNetworkCommon.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/training/KVTrainingCenterTableViewCell.h"
#include "screens/training/KVTrainingCenterViewController.h"
#include "training/KVTrainingDataManager.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"
#include "ui/style/KVAppColor.h"

namespace screens::training {

namespace {

using platform::ui::Rect;
using WindowPtr = std::shared_ptr<platform::ui::Window>;

// Trainings of the development cloud's catalogue as the centre's lists hold them.
struct Seed {
  int64_t id;
  const char* name;
  const char* introduction;
  const char* parts;
  const char* function;
  const char* instrument;
  int64_t difficulty;
  int64_t minutes;
  int64_t consumption;
  int64_t participants;
};

const Seed kSeeds[] = {
    {3, "全身燃脂", "跳跃与力量交替，高效燃脂", "全身 腿部", "燃脂", "徒手", 2, 5, 160, 15432},
    {2, "腹肌撕裂者", "针对腹部的高强度组合", "腰腹", "塑形", "瑜伽垫", 3, 7, 120, 8654},
    {4, "臀腿塑形", "雕刻臀腿线条", "臀部 腿部", "塑形", "瑜伽垫", 2, 4, 98, 10234},
    {1, "晨间唤醒", "五分钟唤醒全身，开启活力一天", "全身", "拉伸", "徒手", 1, 2, 45, 12876},
    {6, "核心稳定", "强化核心，提升身体稳定性", "腰腹 背部 臀部", "增肌", "瑜伽垫", 2, 2, 88, 7321},
    {5, "肩背舒展", "缓解久坐带来的肩背僵硬", "肩部 背部", "拉伸", "徒手", 1, 1, 35, 6543},
};

std::string media(const std::string& file) { return KVNetworkCommon::appServerHost() + "trainingmedia/" + file; }

KVTrainingCenterModel training(const Seed& seed, int64_t finished) {
  KVTrainingCenterModel model;
  model.id = 900 + seed.id;
  model.trainingId = seed.id;
  model.name = seed.name;
  model.introduction = seed.introduction;
  model.location = seed.parts;
  model.function = seed.function;
  model.instrument = seed.instrument;
  model.difficultyDegree = seed.difficulty;
  model.time = seed.minutes * 60000 - 30000;
  model.consumption = seed.consumption;
  model.participantNumber = seed.participants;
  model.accumulationNumber = finished;
  model.listPageIllustrated = media("list" + std::to_string(seed.id) + "m.png");
  return model;
}

std::vector<KVTrainingCenterModel> trainings(size_t count, bool yours) {
  std::vector<KVTrainingCenterModel> list;
  for (size_t i = 0; i < count && i < std::size(kSeeds); ++i) {
    KVTrainingCenterModel model = training(kSeeds[i], yours ? static_cast<int64_t>(6 - i) : 0);
    if (!yours) model.id = kSeeds[i].id;
    list.push_back(model);
  }
  return list;
}

std::vector<KVTrainingCenterModel> topics() {
  const std::pair<const char*, const char*> named[] = {{"七天瘦身计划", "一周科学燃脂，轻松甩掉赘肉"},
                                                       {"办公室肩颈放松", "久坐族的肩颈救星"},
                                                       {"新手入门", "零基础也能轻松开始"}};
  std::vector<KVTrainingCenterModel> list;
  int64_t id = 101;
  for (const auto& [name, introduction] : named) {
    KVTrainingCenterModel topic;
    topic.id = id;
    topic.name = name;
    topic.introduction = introduction;
    topic.listPageIllustrated = media("topic" + std::to_string(id++) + ".png");
    list.push_back(topic);
  }
  return list;
}

// What the centre of one entry finds in the cache. The entry runs offline, so
// the cache is what shows (the network message is gone by the picture).
struct Cache {
  bool newUser = false;
  size_t yours = 0;
  size_t recommended = 0;
  bool topics = true;
};

void seed(const Cache& cache) {
  auto manager = KVTrainingDataManager::shareInstance();
  KVTrainingStatisticsModel statistics;
  statistics.newUser = cache.newUser;
  if (cache.yours > 0) {
    statistics.accumulationConsumption = 1286;
    statistics.finishNumber = 21;
    statistics.trainingDay = 9;
    statistics.trainingTime = 5430000;
  }
  (void)manager->saveTrainingDataKey(statistics, KVTrainingDataManager::kStatisticsKey);
  (void)manager->saveTrainingDataKey(trainings(cache.yours, true), KVTrainingDataManager::kYourTrainingKey);
  (void)manager->saveTrainingDataKey(trainings(cache.recommended, false), KVTrainingDataManager::kRecommendToYouKey);
  (void)manager->saveTrainingDataKey(cache.topics ? topics() : std::vector<KVTrainingCenterModel>{},
                                     KVTrainingDataManager::kHotRecommendKey);
}

void goOffline() {
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  platform::runUntilIdle();
}

void forgetCacheAndGoOnline() {
  std::error_code ignored;
  const std::string folder = KVTrainingDataManager::shareInstance()->dataDocumentFilePath();
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
  for (const auto& window : platform::ui::Window::windows()) {
    for (const auto& view : window->subviews()) {
      if (view->isKindOfClass("KVScaleTipPopView")) view->removeFromSuperview();
    }
  }
}

ui::GalleryEntry centreEntry(const char* name, const char* state, Cache cache, bool popUp) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "training-centre";
  entry.state = state;
  entry.opensOnDataWorld = true;
  entry.instants = {6};
  entry.build = [cache, popUp](const WindowPtr& window) -> std::shared_ptr<void> {
    seed(cache);
    goOffline();
    auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(
        KVTrainingCenterViewController::kStoryboardName);
    if (!made.ok()) return nullptr;
    auto navigation = ui::showInNavigation(window, made.value());
    if (popUp) {
      if (auto centre = std::dynamic_pointer_cast<KVTrainingCenterViewController>(made.value())) centre->showBMIView();
    }
    return navigation;
  };
  entry.tearDown = &forgetCacheAndGoOnline;
  return entry;
}

// The cells of the three types and the two empty ones, as the lists show them.
ui::GalleryEntry cellsEntry() {
  ui::GalleryEntry entry;
  entry.name = "training-centre-cells";
  entry.screen = "training-centre-cells";
  entry.state = "your training, recommended, hot topic; empty yours and recommended";
  entry.opensOnDataWorld = true;
  entry.instants = {1};
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto root = platform::ui::ViewController::create();
    window->setRootViewController(root);
    root->view()->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
    const double width = window->bounds().size.width;
    struct Row {
      int64_t type;
      bool empty;
      double height;
    };
    const Row rows[] = {{1, false, 125}, {2, false, 160}, {3, false, 125}, {1, true, 80}, {2, true, 80}};
    double top = 20;
    const auto yours = trainings(1, true);
    const auto recommended = trainings(2, false);
    const auto hot = topics();
    for (const Row& row : rows) {
      auto cell = KVTrainingCenterTableViewCell::fromNib();
      if (!cell) continue;
      cell->setFrame(Rect::make(0, top, width, row.height));
      root->view()->addSubview(cell);
      cell->setEmpty(false);
      cell->setCellType(row.type);
      if (row.empty) {
        cell->setEmpty(true);
      } else {
        cell->setTrainingCenterModel(row.type == 1 ? yours[0] : row.type == 2 ? recommended[1] : hot[0]);
      }
      top += row.height + 4;
    }
    return root;
  };
  return entry;
}

}  // namespace

base::Status addTrainingGalleryEntries(ui::Gallery& gallery) {
  return ui::Registrations()
      .keep(gallery.add(centreEntry("training-centre-new-user", "a new user: the BMI hint, recommendations, topics",
                                    {.newUser = true, .recommended = 5}, false)))
      .keep(gallery.add(centreEntry("training-centre-five-trainings",
                                    "five trainings of the user (three shown, \"共 5 个训练\"), BMI in the normal band",
                                    {.yours = 5, .recommended = 6}, false)))
      .keep(gallery.add(centreEntry("training-centre-empty", "an existing user with empty lists and no statistics",
                                    {.recommended = 0, .topics = false}, false)))
      .keep(gallery.add(centreEntry("training-centre-bmi-pop-up", "a new user's BMI explained",
                                    {.newUser = true, .recommended = 5}, true)))
      .keep(gallery.add(cellsEntry()))
      .status();
}

}  // namespace screens::training
