/*
 * Fills the gallery with guided training's screens in fixed states, each entry holding a `build`
 * closure that runs when the entry is opened, not when it is added. A closure prepares what the
 * screen will find (cached lists, reachability status, media files) and makes the screen after
 * that, then returns the object to keep alive, or null when the screen could not be made. The
 * centre comes from its storyboard, the other full screens by class name through `shown`. Cache,
 * media folder and reachability are shared by the whole process, so entries that change them carry
 * a `tearDown` that resets them.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/network/KVNetworkCommon.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/training/KVHotTopicsViewController.h"
#include "screens/training/KVMyTrainingController.h"
#include "screens/training/KVTotalTrainingViewController.h"
#include "screens/training/KVTrainingCenterTableViewCell.h"
#include "screens/training/KVTrainingCenterViewController.h"
#include "screens/training/KVTrainingDetailController.h"
#include "screens/training/KVTrainingMovementDetailsController.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "screens/training/TrainingScreens.h"
#include "screens/training/gallery/WorkoutGallery.h"
#include "training/KVTrainingDataManager.h"
#include "training/TrainingValues.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"
#include "ui/style/KVAppColor.h"
#include "ui/navigation/OpenScreen.h"

namespace screens::training {

namespace {

using platform::ui::Rect;
using WindowPtr = std::shared_ptr<platform::ui::Window>;

// Trainings of the development cloud's catalogue as the centre's lists hold
// them.
struct Seed {
  // Serves as the training's id and as the number in its list picture: 3 gives "list3m.png".
  int64_t id;
  const char* name;
  const char* introduction;
  // Body parts in one text, separated by spaces; it goes into the model's `location` unsplit.
  const char* parts;
  const char* function;
  const char* instrument;
  int64_t difficulty;
  // Whole minutes, turned into milliseconds less half a minute by `training`.
  int64_t minutes;
  int64_t consumption;
  int64_t participants;
};

// The order matters more than the ids, because `trainings` takes rows from the top: a list of two
// holds ids 3 and 2, and a list of five leaves out id 5. Moving a row changes which trainings the
// pictures show.
const Seed kSeeds[] = {
    {3, "全身燃脂", "跳跃与力量交替，高效燃脂", "全身 腿部", "燃脂", "徒手", 2, 5, 160, 15432},
    {2, "腹肌撕裂者", "针对腹部的高强度组合", "腰腹", "塑形", "瑜伽垫", 3, 7, 120, 8654},
    {4, "臀腿塑形", "雕刻臀腿线条", "臀部 腿部", "塑形", "瑜伽垫", 2, 4, 98, 10234},
    {1, "晨间唤醒", "五分钟唤醒全身，开启活力一天", "全身", "拉伸", "徒手", 1, 2, 45, 12876},
    {6, "核心稳定", "强化核心，提升身体稳定性", "腰腹 背部 臀部", "增肌", "瑜伽垫", 2, 2, 88, 7321},
    {5, "肩背舒展", "缓解久坐带来的肩背僵硬", "肩部 背部", "拉伸", "徒手", 1, 1, 35, 6543},
};

// Joins the host and the path without adding a separator, so the host text has to end with a slash
// for the address to be well formed.
std::string media(const std::string& file) { return KVNetworkCommon::appServerHost() + "trainingmedia/" + file; }

// Builds the model as a record of the user's own, whose id differs from that of the training it
// refers to: seed 3 becomes record 903 with `trainingId` 3. `trainings` overwrites the record id
// for lists that are not the user's.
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
  // Half a minute short of the seed's figure, in milliseconds: 5 minutes become 5 * 60000 - 30000
  // = 270000, which is 4.5 minutes. A seed of 1 minute still stays positive, at 30000.
  model.time = seed.minutes * 60000 - 30000;
  model.consumption = seed.consumption;
  model.participantNumber = seed.participants;
  model.accumulationNumber = finished;
  model.listPageIllustrated = media("list" + std::to_string(seed.id) + "m.png");
  return model;
}

// Takes the first `count` seeds; a count above the table's six rows yields six, without an error.
// `yours` selects between the user's own records, with finished counts, and plain catalogue
// trainings with a count of 0.
std::vector<KVTrainingCenterModel> trainings(size_t count, bool yours) {
  std::vector<KVTrainingCenterModel> list;
  for (size_t i = 0; i < count && i < std::size(kSeeds); ++i) {
    // Gives falling finished counts, 6 for the first row down to 1 for the sixth. `i` is unsigned,
    // so the subtraction holds only while the table has no more than six rows; a seventh would get
    // 0 and later ones would wrap.
    KVTrainingCenterModel model = training(kSeeds[i], yours ? static_cast<int64_t>(6 - i) : 0);
    // A catalogue training is its own record, so both ids are the seed's: seed 3 has `id` 3 here
    // instead of 903.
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
    // The increment comes after `topic.id` has been set and yields the old value, so the topic and
    // its picture share a number: topic 101 shows "topic101.png" and the next one starts at 102.
    topic.listPageIllustrated = media("topic" + std::to_string(id++) + ".png");
    list.push_back(topic);
  }
  return list;
}

// What the centre of one entry finds in the cache. The entry runs offline, so
// the cache is what shows (the network message is gone by the picture).
struct Cache {
  // Entries fill this with designated initialisers such as `{.newUser = true, .recommended = 5}`,
  // which C++ accepts only in declaration order, so reordering the fields breaks those calls. The
  // defaults describe an existing user with topics and no trainings.
  bool newUser = false;
  size_t yours = 0;
  size_t recommended = 0;
  bool topics = true;
};

// Writes all four keys on each call, with empty lists where the entry wants none, so that an empty
// section is a stored fact and not just an absent key. The results of the saves are dropped: a
// failed one shows up only in the picture.
void seed(const Cache& cache) {
  auto manager = KVTrainingDataManager::shareInstance();
  KVTrainingStatisticsModel statistics;
  statistics.newUser = cache.newUser;
  // Totals go with trainings of the user. Without any, the statistics keep the model's defaults,
  // which is what the empty entry and the new user's entries store.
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

// Sets the status and then drains the queued work, so that anything the change has put in the
// queue is finished before the caller builds a screen.
void goOffline() {
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  platform::runUntilIdle();
}

// The common `tearDown`. It deletes the whole cache folder, not just the keys `seed` wrote, so
// records saved by `posedDetail` are covered too, and it sets the status to WiFi whichever state
// the entry had chosen.
void forgetCacheAndGoOnline() {
  std::error_code ignored;
  const std::string folder = KVTrainingDataManager::shareInstance()->dataDocumentFilePath();
  // An empty path is skipped, and the error code overload keeps a folder that cannot be removed
  // from throwing out of the clean-up.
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
  // The cache description is captured by value because the closure outlives this call. Inside,
  // seeding and going offline come before the controller is made, so it cannot start on old lists
  // or with a network. The navigation controller is returned as the object to keep, and it holds
  // the centre.
  entry.build = [cache, popUp](const WindowPtr& window) -> std::shared_ptr<void> {
    seed(cache);
    goOffline();
    auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(
        KVTrainingCenterViewController::kStoryboardName);
    if (!made.ok()) return nullptr;
    auto navigation = ui::showInNavigation(window, made.value());
    // The pop-up is asked for after the centre has been put in the navigation stack, so it opens
    // over a screen that is already in the window. A controller of another type is left as it is,
    // without a pop-up.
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
  // Unlike the other entries this one sets no `tearDown`: the cells get their models directly, and
  // neither the cache nor the reachability status is touched.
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
    // Running top edge of the next cell, with gaps of 4. The heights 125, 160, 125, 80 and 80 put
    // the cells at 20, 149, 313, 442 and 526, and the last one ends at 606.
    double top = 20;
    const auto yours = trainings(1, true);
    const auto recommended = trainings(2, false);
    const auto hot = topics();
    for (const Row& row : rows) {
      auto cell = KVTrainingCenterTableViewCell::fromNib();
      // Skips the row without moving `top`, so the following cells close up and leave no hole.
      if (!cell) continue;
      cell->setFrame(Rect::make(0, top, width, row.height));
      root->view()->addSubview(cell);
      // Each cell starts as a filled one and gets its type before its content; the empty look is
      // switched on last, for the type already set.
      cell->setEmpty(false);
      cell->setCellType(row.type);
      if (row.empty) {
        cell->setEmpty(true);
      } else {
        // Type 1 takes the user's first training, type 2 the second recommended one, and the
        // remaining type the first topic. `recommended` is therefore built with two rows; with
        // one, index 1 would be out of range.
        cell->setTrainingCenterModel(row.type == 1 ? yours[0] : row.type == 2 ? recommended[1] : hot[0]);
      }
      top += row.height + 4;
    }
    return root;
  };
  return entry;
}

// A screen the class registry makes, given what its opener gives it, shown
// in the application's navigation stack.
template <class Screen>
std::shared_ptr<Screen> shown(const WindowPtr& window, const char* className,
                              const std::function<void(Screen&)>& configure) {
  // The cast gives null both when no screen was made and when the name leads to a different class,
  // so callers have a single failure to check.
  auto screen = std::dynamic_pointer_cast<Screen>(ui::makeScreen(className, "training gallery"));
  if (!screen) return nullptr;
  // Runs before the screen enters the navigation stack, so ids and lists are in place when it is
  // shown. It also runs before this function returns, which lets callers capture their locals by
  // reference. An empty function means nothing to set.
  if (configure) configure(*screen);
  (void)ui::showInNavigation(window, screen);
  return screen;
}

// Common frame of the entries other than the centre and the cells. An entry that leaves more
// behind than the cache and the status replaces `tearDown` on the returned value.
ui::GalleryEntry screenEntry(const char* name, const char* screen, const char* state, std::vector<double> instants,
                             std::function<std::shared_ptr<void>(const WindowPtr&)> build) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = screen;
  entry.state = state;
  entry.opensOnDataWorld = true;
  entry.instants = std::move(instants);
  entry.build = std::move(build);
  entry.tearDown = &forgetCacheAndGoOnline;
  return entry;
}

// The catalogue with filters chosen as the drop-down chooses them: (filter,
// row) in order.
ui::GalleryEntry catalogueEntry(const char* name, const char* state, std::vector<std::pair<uint64_t, size_t>> choices,
                                std::optional<uint64_t> openFilter) {
  return screenEntry(name, "training-all", state, {3}, [choices, openFilter](const WindowPtr& window) {
    // No configuration is passed: the filters belong to the sort bar, which is used below once the
    // screen is shown.
    auto screen = shown<KVTotalTrainingViewController>(window, kTotalTrainingClassName, {});
    // The closure states no return type, so its two returns must have exactly the same one; that
    // is why this is an empty pointer to void and not `nullptr`, and why the last return casts.
    if (!screen) return std::shared_ptr<void>();
    auto& bar = *screen->sortView;
    for (const auto& [filter, row] : choices) {
      // Opens the drop-down of this filter, as a press on its button would. The menu is fetched
      // after that, in each round, so the row goes to the filter just opened. `filter` indexes the
      // buttons unchecked, so an entry must name an existing one.
      bar.sortAction(*bar.menuBtnArray()[filter]);
      auto menu = bar.menuView();
      menu->tableViewDidSelectRowAtIndexPath(*menu->menuTV(), {0, row});
    }
    // Comes after the choices, so this drop-down is still open when the picture is taken.
    if (openFilter) bar.sortAction(*bar.menuBtnArray()[*openFilter]);
    return std::static_pointer_cast<void>(screen);
  });
}

// A training of its own (the cloud knows no such one, so the cached record
// stays): `files` actions of two files each, of the declared sizes, the
// first `present` files already in the media folder.
base::json posedRecord(const char* id, int64_t actions, int64_t bytesPerFile) {
  base::json content = base::json::array();
  const char* names[] = {"开合跳", "深蹲", "平板支撑", "臀桥"};
  for (int64_t i = 0; i < actions; ++i) {
    const std::string n = std::to_string(i + 1);
    // Two actions share a round: indexes 0 and 1 give round 1, 2 and 3 give round 2. The entries
    // here pose two actions, hence one round. Nested values such as `duration` are JSON kept as
    // text inside the record, not objects.
    content.push_back({{"round", 1 + i / 2},
                       {"nextRestTime", 15000},
                       {"duration", R"({"male": 30000, "female": 30000})"},
                       {"audio",
                        {{"name", names[i % 4]},
                         {"id", std::string("gallery-a") + n},
                         {"url", media("a" + n + ".mp3")},
                         {"size", bytesPerFile}}},
                       {"videos", base::json::array({{{"gender", 0},
                                                      {"id", std::string("gallery-v") + n},
                                                      {"url", media("v" + n + "f.mp4")},
                                                      {"size", bytesPerFile},
                                                      {"thumbnail", media("thumb" + n + ".png")},
                                                      {"type", "TIME"},
                                                      {"time", 0}}})}});
  }
  return {
      {"id", id},
      {"name", "示范训练"},
      {"consumption", 64},
      {"introduction", "四个文件的示范训练"},
      {"difficultyDegree", 2},
      {"time", R"({"male": 240000, "female": 240000})"},
      {"coachGender", 0},
      {"detailsPageIllustrated", base::json{{"male", media("detail3m.png")}, {"female", media("detail3f.png")}}.dump()},
      {"content", content}};
}

// Saves the record, then puts the files in place, then makes the screen, so that the controller
// finds both when it gets its id. The reachability status is left to the caller. Returns null when
// the screen cannot be made, with the record and files already written.
std::shared_ptr<KVTrainingDetailController> posedDetail(const WindowPtr& window, const char* id, int64_t actions,
                                                        int64_t bytesPerFile, int present) {
  const base::json record = posedRecord(id, actions, bytesPerFile);
  (void)KVTrainingDataManager::shareInstance()->saveTrainingDataKey(
      record, KVTrainingDataManager::composedKey(KVTrainingDataManager::kDetailTrainingPrefix, id));
  std::filesystem::create_directories(::training::mediaFolderPath());
  for (int i = 0; i < present; ++i) {
    // Files alternate between audio and video of one action: 0 is "gallery-a1.mp3", 1
    // "gallery-v1.mp4", 2 "gallery-a2.mp3". The stems must equal the ids in `posedRecord`, and two
    // present files therefore complete the first action.
    const std::string n = std::to_string(i / 2 + 1);
    const std::string file = i % 2 == 0 ? "gallery-a" + n + ".mp3" : "gallery-v" + n + ".mp4";
    // Writes exactly the declared number of zero bytes, so the size on disk agrees with the
    // record's. The stream is a temporary, closed at the end of the statement, so the file is
    // complete before the screen looks at it.
    std::ofstream(::training::mediaFilePath(file), std::ios::binary)
        << std::string(static_cast<size_t>(bytesPerFile), '\0');
  }
  return shown<KVTrainingDetailController>(window, KVTrainingDetailScreen::kClassName,
                                           [id](KVTrainingDetailController& detail) { detail.setTrainingID(id); });
}

// Names the four files two posed actions can have; more actions with present files would need
// their names added here. Files that were never written are no error. The common clean-up follows,
// so this can replace it as a `tearDown`.
void forgetPosedMedia() {
  std::error_code ignored;
  for (const char* file : {"gallery-a1.mp3", "gallery-v1.mp4", "gallery-a2.mp3", "gallery-v2.mp4"}) {
    std::filesystem::remove(::training::mediaFilePath(file), ignored);
  }
  forgetCacheAndGoOnline();
}

// Movements of the demonstration movie, whose first frame the player shows.
base::json movements() {
  // The three movements share this one bundled movie as their local video and are marked as
  // downloaded, so their pictures need no transfer.
  const std::string movie = platform::media::PlayerItem::bundleResourcePath("training-demo", "mp4");
  const std::pair<const char*, const char*> shown[] = {
      {"开合跳",
       "双脚并拢站立，跳起时双脚分开、双手在头顶击掌，落地后还原。保"
       "持核心收紧，落地时膝盖微屈缓冲。"},
      {"深蹲", "双脚与肩同宽，臀部向后坐，膝盖与脚尖方向一致，大腿接近水平后站起。"},
      {"平板支撑", "前臂撑地，肘部位于肩膀正下方，收紧腹部，保持身体平直。"},
  };
  const char* parts[] = {"全身", "腿部", "腰腹"};
  base::json list = base::json::array();
  int level = 1;
  for (size_t i = 0; i < std::size(shown); ++i) {
    list.push_back({{"name", shown[i].first},
                    {"interpretationDocument", shown[i].second},
                    {"location", base::json::array({{{"name", parts[i]}}}).dump()},
                    {"difficultyDegree", level++},
                    {"actionVideoPath", movie},
                    {"actionVideoURL", media("v1f.mp4")},
                    {"isDownloaded", 1},
                    {"thumbnail", ""}});
  }
  return list;
}

}  // namespace

// Adds the entries in the order written. Each `add` is evaluated as an argument of `keep`, so a
// refused entry does not stop the following ones from being added; the outcome is read from
// `status` at the end.
base::Status addTrainingGalleryEntries(ui::Gallery& gallery) {
  return ui::Registrations()
      .keep(gallery.add(centreEntry("training-centre-new-user", "a new user: the BMI hint, recommendations, topics",
                                    {.newUser = true, .recommended = 5}, false)))
      .keep(gallery.add(centreEntry("training-centre-five-trainings",
                                    "five trainings of the user (three shown, "
                                    "\"共 5 个训练\"), BMI in the normal band",
                                    {.yours = 5, .recommended = 6}, false)))
      .keep(gallery.add(centreEntry("training-centre-empty", "an existing user with empty lists and no statistics",
                                    {.recommended = 0, .topics = false}, false)))
      .keep(gallery.add(centreEntry("training-centre-bmi-pop-up", "a new user's BMI explained",
                                    {.newUser = true, .recommended = 5}, true)))
      .keep(gallery.add(cellsEntry()))
      .keep(gallery.add(catalogueEntry("training-all-difficulty-open", "the difficulty drop-down open", {}, 1)))
      .keep(gallery.add(catalogueEntry("training-all-one-star", "one-star trainings", {{1, 1}}, std::nullopt)))
      .keep(gallery.add(catalogueEntry("training-all-no-result", "one-star trainings for the legs: no result",
                                       {{1, 1}, {0, 8}}, std::nullopt)))
      .keep(gallery.add(screenEntry("training-hot-topic", "training-hot-topic", "a topic's trainings", {1},
                                    [](const WindowPtr& window) {
                                      return std::static_pointer_cast<void>(shown<KVHotTopicsViewController>(
                                          window, KVHotTopicsScreen::kClassName, [](KVHotTopicsViewController& t) {
                                            // The id and title of the first topic in `topics`,
                                            // given by hand because no centre is there to open the
                                            // screen. The id is passed as text.
                                            t.setTrainingId("101");
                                            t.setNameTitle("七天瘦身计划");
                                          }));
                                    })))
      .keep(gallery.add(screenEntry("training-mine", "training-mine", "five trainings", {1},
                                    [](const WindowPtr& window) {
                                      // Captured by reference below, which holds because `shown`
                                      // has finished with the configuration before this closure
                                      // returns.
                                      const auto list = trainings(5, true);
                                      return std::static_pointer_cast<void>(shown<KVMyTrainingController>(
                                          window, KVMyTrainingScreen::kClassName,
                                          [&list](KVMyTrainingController& m) { m.setCellArray(list); }));
                                    })))
      .keep(gallery.add(screenEntry("training-mine-empty", "training-mine", "the last one deleted (posed)", {1},
                                    [](const WindowPtr& window) {
                                      auto mine =
                                          shown<KVMyTrainingController>(window, KVMyTrainingScreen::kClassName, {});
                                      // Checked before `mine` is used for its empty view, which is
                                      // held weakly and may be gone; in that case the page is
                                      // shown without it.
                                      if (!mine) return std::shared_ptr<void>();
                                      if (auto none = mine->noCellView.lock()) none->setHidden(false);
                                      return std::static_pointer_cast<void>(mine);
                                    })))
      .keep(gallery.add(screenEntry("training-detail-one-round", "training-detail", "one round", {1},
                                    [](const WindowPtr& window) {
                                      return std::static_pointer_cast<void>(shown<KVTrainingDetailController>(
                                          window, KVTrainingDetailScreen::kClassName,
                                          [](KVTrainingDetailController& d) { d.setTrainingID("1"); }));
                                    })))
      .keep(gallery.add(screenEntry("training-detail-seven-rounds", "training-detail", "seven rounds", {1},
                                    [](const WindowPtr& window) {
                                      return std::static_pointer_cast<void>(shown<KVTrainingDetailController>(
                                          window, KVTrainingDetailScreen::kClassName,
                                          [](KVTrainingDetailController& d) { d.setTrainingID("9"); }));
                                    })))
      .keep(gallery.add([] {
        // Built in a closure called on the spot, because the entry needs a different `tearDown`
        // before it is added: this one has files in the media folder to remove.
        ui::GalleryEntry entry =
            screenEntry("training-detail-downloading", "training-detail", "downloading: 2 of 4 files landed (posed)",
                        {3}, [](const WindowPtr& window) -> std::shared_ptr<void> {
                          auto detail = posedDetail(window, "gallery-9001", 2, 4096, 2);
                          if (!detail) return nullptr;
                          // Two actions of two files at 4096 bytes declare 16384 bytes, of which
                          // 8192 are on disk. The sums are stored in the controller before the bar
                          // is set, and no download is started here, so the picture holds still.
                          const auto sums = detail->mediaSums();
                          detail->totalSize = sums.total;
                          detail->existSize = sums.present;
                          detail->showIdleBottom(false);
                          detail->setBar();
                          return detail;
                        });
        entry.tearDown = &forgetPosedMedia;
        return entry;
      }()))
      .keep(gallery.add([] {
        ui::GalleryEntry entry = screenEntry(
            "training-detail-mobile-alert", "training-detail", "on the mobile network with 6 MB to fetch", {3},
            [](const WindowPtr& window) -> std::shared_ptr<void> {
              // The status is set and the queue drained before the screen exists, so the click
              // below meets a mobile connection.
              platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWWAN);
              platform::runUntilIdle();
              // Four files of 1536 * 1024 bytes make 6291456 bytes, the 6 MB of the entry's state;
              // with none present, all of it is still to fetch.
              auto detail = posedDetail(window, "gallery-9002", 2, 1536 * 1024, 0);
              if (detail) detail->startTrainingClicked();
              return detail;
            });
        // Deals with the alert first, without animation, and only then removes the media and cache
        // and goes back to WiFi.
        entry.tearDown = [] {
          for (const auto& window : platform::ui::Window::windows()) {
            for (const auto& view : window->subviews()) {
              auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(view);
              if (alert && alert->isVisible()) alert->dismissWithClickedButtonIndexAnimated(0, false);
            }
          }
          forgetPosedMedia();
        };
        return entry;
      }()))
      .keep(gallery.add(screenEntry("training-movement-first", "training-movement", "the first movement", {1},
                                    [](const WindowPtr& window) {
                                      return std::static_pointer_cast<void>(shown<KVTrainingMovementDetailsController>(
                                          window, KVTrainingMovementScreen::kClassName,
                                          [](KVTrainingMovementDetailsController& m) {
                                            m.setMovementDic({{"cellArray", movements()}, {"index", 0}});
                                          }));
                                    })))
      .keep(gallery.add(screenEntry("training-movement-middle", "training-movement", "a movement in the middle", {1},
                                    [](const WindowPtr& window) {
                                      return std::static_pointer_cast<void>(shown<KVTrainingMovementDetailsController>(
                                          window, KVTrainingMovementScreen::kClassName,
                                          [](KVTrainingMovementDetailsController& m) {
                                            // Index 1 of three movements has a neighbour on both
                                            // sides, whereas index 0 has none before it.
                                            m.setMovementDic({{"cellArray", movements()}, {"index", 1}});
                                          }));
                                    })))
      .keep(addWorkoutGalleryEntries(gallery))
      .status();
}

}  // namespace screens::training
