// The all-trainings list on the development cloud: the filters as a table
// of cases, the bar and its drop-down driven through the UI (titles, stars,
// the remembered rows, the drop-down's height), filters over the cached
// catalogue before a load and again after it, the no-result view over an
// empty table, and the rows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TrainingScreenWorld.h"
#include "devcloud/DevCloud.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/ui/NibRegistry.h"
#include "screens/training/KVChooseListCell.h"
#include "screens/training/KVTotalTrainingCell.h"
#include "screens/training/KVTotalTrainingViewController.h"
#include "screens/training/SortMenuView.h"
#include "support/ui/UiDriver.h"
#include "training/KVTrainingDataManager.h"

namespace trainingscreens {
namespace {

using base::json;
using Total = KVTotalTrainingViewController;

// The fields are taken as raw JSON because the server's values vary in kind: a difficulty can be a
// number or a text, and a field can be null.
KVTrainingModel training(json location, json difficulty, json genders) {
  KVTrainingModel model;
  model.location = std::move(location);
  model.difficultyDegree = std::move(difficulty);
  model.suitableGender = std::move(genders);
  return model;
}

TEST(KVTotalTrainingFiltersTest, ATrainingPassesWhenEveryTitleLetsItThrough) {
  // The titles come in the order body part, difficulty, gender. These three are the "no limit"
  // titles, which let every training through.
  const std::vector<std::string> all = {"不限部位", "不限难度", "不限男女"};
  struct Case {
    KVTrainingModel model;
    std::vector<std::string> titles;
    bool passes;
  };
  // A body part or gender passes when the training's list contains it, and a difficulty is
  // compared by its text, so both 2 and "3" match their titles. One title that fails is enough to
  // reject: the third case has no limit but difficulty "1" against 2. A null field passes under
  // "no limit" and fails under a real choice, as the last two cases show.
  const Case cases[] = {
      {training(json{"全身", "腿部"}, 2, json{"适合女性", "适合男性"}), all, true},
      {training(json{"全身", "腿部"}, 2, json{"适合女性", "适合男性"}), {"腿部", "2", "适合男性"}, true},
      {training(json{"全身", "腿部"}, 2, json{"适合女性", "适合男性"}), {"不限部位", "1", "不限男女"}, false},
      {training(json{"全身"}, "3", json{"适合女性"}), {"不限部位", "3", "不限男女"}, true},
      {training(json{"全身"}, 3, json{"适合女性"}), {"不限部位", "不限难度", "适合男性"}, false},
      {training(json{"肩部"}, 1, json::array()), {"背部", "不限难度", "不限男女"}, false},
      {training(json(), json(), json()), {"全身", "不限难度", "不限男女"}, false},
      {training(json(), json(), json()), all, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Total::passes(c.model, c.titles), c.passes) << c.titles[0] << c.titles[1];
  // The "no limit" title is row 0 of the drop-down, so the row number and the difficulty are the
  // same here: row 3 is "3".
  EXPECT_EQ(Total::filterValues()[1], (std::vector<std::string>{"不限难度", "1", "2", "3"}));
}

TEST(KVTotalTrainingFiltersTest, ARowShowsStarsForAnyDifficultyAndAtMostTwoBodyParts) {
  // Only 1 and 2 have images of their own; 0 and a missing value fall to the third image along
  // with 3. A text "2" counts as the number.
  const std::pair<json, const char*> stars[] = {{1, "star_grade1"}, {2, "star_grade2"},      {3, "star_grade3"},
                                                {0, "star_grade3"}, {json(), "star_grade3"}, {"2", "star_grade2"}};
  for (const auto& [difficulty, name] : stars) EXPECT_STREQ(KVTotalTrainingCell::starImageName(difficulty), name);
  KVTrainingModel model = training(json{"腰腹"}, 1, json::array());
  model.function = "塑形";
  model.instrument = "瑜伽垫";
  EXPECT_EQ(KVTotalTrainingCell::typeText(model), "腰腹 塑形 瑜伽垫");
  // The third body part is cut off, while function and instrument are still added after the first
  // two.
  model.location = json{"全身", "腿部", "臀部"};
  EXPECT_EQ(KVTotalTrainingCell::typeText(model), "全身 腿部 塑形 瑜伽垫");
  // With no body part the text keeps the space that would have followed it, so it begins with a
  // blank.
  model.location = json::array();
  EXPECT_EQ(KVTotalTrainingCell::typeText(model), " 塑形 瑜伽垫");
}

class KVTotalTrainingViewControllerTest : public TrainingScreenTest {
 protected:
  void SetUp() override {
    TrainingScreenTest::SetUp();
    openedInPlaceOf({KVTrainingDetailScreen::kClassName});
  }
  // Each call makes a new screen and replaces the old one in the fixture, so pointers taken from
  // an earlier screen no longer describe the one shown.
  void open() {
    auto made = platform::ui::ClassRegistry::shared().makeController(kTotalTrainingClassName);
    ASSERT_TRUE(made.ok());
    screen = std::dynamic_pointer_cast<Total>(made.value());
    ASSERT_TRUE(screen);
    navigation = world->showInNavigation(screen);
    settle();
    world->advance(3);  // "同步成功" goes
  }
  std::shared_ptr<platform::ui::Button> filter(size_t index) const { return screen->sortView->menuBtnArray()[index]; }
  // Opens a filter's drop-down and picks the value of `row`.
  void choose(size_t index, size_t row) {
    ASSERT_TRUE(world->driver().tap(filter(index)));
    // The menu is fetched after the tap, since opening a filter makes a new drop-down; one held
    // from an earlier choice would be stale.
    auto menu = screen->sortView->menuView();
    ASSERT_TRUE(world->driver().selectRow(menu->menuTV(), {0, row}));
    world->settle();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // Throws if a name is not a JSON text, so these tests rely on a name in every training they
    // list.
    for (const auto& model : screen->resultDataArray) out.push_back(model.name.get<std::string>());
    return out;
  }
  bool noResult() const { return !screen->noResultView.lock()->isHidden(); }

  std::shared_ptr<Total> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVTotalTrainingViewControllerTest, TheCatalogueLoadsIsCachedAndFilters) {
  open();
  ASSERT_EQ(screen->dataArray.size(), 9u);
  EXPECT_EQ(screen->trainingTabView.lock()->numberOfRowsInSection(0), 9u);
  EXPECT_EQ(KVTrainingDataManager::shareInstance()
                ->getTrainingDataKey<std::vector<KVTrainingModel>>(KVTrainingDataManager::kAllTrainingKey)
                ->size(),
            9u);
  // One slot for each filter, empty as long as nothing was chosen.
  EXPECT_EQ(platform::Preferences::standard().objectForKey(SortMenuView::kSelectedKey), (json{"", "", ""}));
  // A button's tag is 100 plus its index, and lastBtnIdx() speaks in the same numbers.
  EXPECT_EQ(filter(1)->tag(), 101);

  choose(1, 1);  // difficulty "1"
  // A chosen difficulty is shown by a star image in place of the title. Going back to "no limit"
  // further down has to undo both: the title returns and the image goes.
  EXPECT_EQ(filter(1)->currentTitle(), std::nullopt);
  EXPECT_EQ(filter(1)->currentImage()->name(), "black_star_grade1");
  EXPECT_TRUE(filter(1)->isSelected());
  EXPECT_FALSE(screen->sortView->coverBtn()) << "the cover goes";
  EXPECT_EQ(names(), (std::vector<std::string>{"晨间唤醒", "肩背舒展", "睡前拉伸"}));
  EXPECT_EQ(platform::Preferences::standard().objectForKey(SortMenuView::kSelectedKey), (json{"", "1", ""}));

  // The difficulty "1" is still in force, and no training with it works this body part, so the
  // result is empty although the body part alone has two matches.
  choose(0, 8);  // "腿部": both parts of the two-part trainings
  EXPECT_TRUE(names().empty());
  EXPECT_TRUE(noResult());
  EXPECT_EQ(screen->trainingTabView.lock()->numberOfRowsInSection(0), 0u) << "the table shows the filtered list";

  // Row 0 lifts the difficulty only. The body part chosen before still applies and leaves two of
  // the nine.
  choose(1, 0);  // "不限难度"
  EXPECT_EQ(filter(1)->currentTitle(), "不限难度");
  EXPECT_FALSE(filter(1)->currentImage());
  EXPECT_EQ(names(), (std::vector<std::string>{"全身燃脂", "臀腿塑形"}));
  EXPECT_FALSE(noResult());
  choose(2, 1);  // "适合男性"
  EXPECT_EQ(names(), (std::vector<std::string>{"全身燃脂"}));

  // Row 0 has to be looked up in the filtered list. In the whole catalogue another training comes
  // before this one, so indexing dataArray would open the wrong detail.
  ASSERT_TRUE(world->driver().selectRow(screen->trainingTabView.lock(), {0, 0}));
  settle();
  auto detail = top<OpenedDetail>(*navigation);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->trainingID, "3");
}

TEST_F(KVTotalTrainingViewControllerTest, TheDropDownOpensAfreshWithItsRememberedRow) {
  open();
  choose(0, 6);  // "腰腹"
  ASSERT_TRUE(world->driver().tap(filter(0)));
  auto menu = screen->sortView->menuView();
  EXPECT_EQ(screen->sortView->lastBtnIdx(), 100u);
  // Nine values at 36 each plus 114 give 438. The difficulty's four values below give 4 * 36 + 114
  // = 258, so the height follows the number of rows.
  EXPECT_EQ(menu->frame().size.height, 9 * 36 + 114);
  EXPECT_EQ(menu->frame().origin.y, Total::kBarTop + Total::kBarHeight);
  EXPECT_EQ(menu->menuTV()->indexPathForSelectedRow(), (platform::ui::IndexPath{0, 6}));
  auto chosen = std::dynamic_pointer_cast<KVChooseListCell>(menu->menuTV()->cellForRowAtIndexPath({0, 6}));
  ASSERT_TRUE(chosen);
  EXPECT_FALSE(chosen->selectBtn.lock()->isHidden()) << "the check mark";

  // The difficulty's drop-down, opened twice, closes and opens again.
  ASSERT_TRUE(world->driver().tap(filter(1)));
  // Opening one filter takes the selection off the one that was open, so no two buttons are marked
  // together.
  EXPECT_FALSE(filter(0)->isSelected());
  ASSERT_TRUE(world->driver().tap(filter(1)));
  auto difficulty = screen->sortView->menuView();
  EXPECT_EQ(difficulty->frame().size.height, 4 * 36 + 114);
  auto two = std::dynamic_pointer_cast<KVChooseListCell>(difficulty->menuTV()->cellForRowAtIndexPath({0, 2}));
  ASSERT_TRUE(two);
  // A difficulty row shows stars in place of its title, so the label is hidden and not just left
  // empty.
  EXPECT_TRUE(two->listTitle.lock()->isHidden());
  EXPECT_EQ(two->starView.lock()->image()->name(), "black_star_grade2");
  // Tapping the cover closes the drop-down without a choice. The bar must then forget which button
  // was open, or the next tap on that button would be taken for a closing one.
  ASSERT_TRUE(world->driver().tap(screen->sortView->coverBtn()));
  EXPECT_EQ(screen->sortView->lastBtnIdx(), KVTrainingSelectView::kNone);
  EXPECT_FALSE(screen->sortView->coverBtn());
  EXPECT_FALSE(filter(1)->isSelected());
}

TEST_F(KVTotalTrainingViewControllerTest, WithoutALoadTheFiltersWorkOnTheCachedCatalogue) {
  open();  // caches the catalogue
  network(platform::Reachability::kStatusNotReachable);
  open();
  // dataArray holds only what this screen has loaded itself, while resultDataArray is what the
  // table shows. Offline, the second is filled from the cache and the first stays empty.
  EXPECT_TRUE(screen->dataArray.empty());
  EXPECT_EQ(screen->resultDataArray.size(), 9u) << "the cached catalogue";
  choose(2, 2);  // "适合女性"
  EXPECT_EQ(names(), (std::vector<std::string>{"晨间唤醒", "全身燃脂", "臀腿塑形", "肩背舒展", "核心稳定", "睡前拉伸",
                                               "七轮挑战"}));
  // Lifting the filter must go back to the cached nine. Taking the empty dataArray as the source
  // would clear the table here.
  choose(2, 0);  // "不限男女": the whole cached catalogue
  EXPECT_EQ(screen->resultDataArray.size(), 9u);
  EXPECT_FALSE(noResult());
}

TEST_F(KVTotalTrainingViewControllerTest, ALoadThatLandsAfterAChoiceIsFilteredToo) {
  // Holds the server's answer back until the gate opens, which fixes the order of events: request
  // sent, choice made, list received.
  auto gate = cloud.hold("GET", "/trainings");
  auto made = platform::ui::ClassRegistry::shared().makeController(kTotalTrainingClassName);
  ASSERT_TRUE(made.ok());
  screen = std::dynamic_pointer_cast<Total>(made.value());
  // Loaded without pumping the main queue, which would wait for the held load.
  screen->loadViewIfNeeded();
  // Waits until the request has reached the server, so the choice below is surely made while the
  // load is out.
  ASSERT_TRUE(gate->waitForArrivals(1));
  // A choice made while the load is out, through the bar and the drop-down as a
  // tap would.
  screen->sortView->sortAction(*filter(1));
  auto menu = screen->sortView->menuView();
  menu->tableViewDidSelectRowAtIndexPath(*menu->menuTV(), {0, 3});
  // The cache is empty on this first load, so the filter has nothing to work on and shows the
  // no-result view. The load must hide it again.
  EXPECT_TRUE(noResult()) << "nothing cached yet";
  // From here the answer can land. The screen must put the nine trainings through the chosen
  // filter and not show them all.
  gate->open();
  settle();
  EXPECT_EQ(screen->dataArray.size(), 9u);
  EXPECT_EQ(names(), (std::vector<std::string>{"腹肌撕裂者", "胸肌训练", "七轮挑战"}))
      << "the chosen \"3\" still applies";
  EXPECT_FALSE(noResult());
}

}  // namespace
}  // namespace trainingscreens
