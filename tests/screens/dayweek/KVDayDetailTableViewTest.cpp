// The day page's card list: which variant each card takes, the card and tip
// heights, the card scrolled to, and the card remembered when a drag ends.
#include "screens/dayweek/KVDayDetailTableView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DayPageFixture.h"
#include "activity/KVDayDetailPanels.h"
#include "platform/Preferences.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ScrollView.h"
#include "screens/dayweek/DayWeekScreens.h"
#include "screens/dayweek/KVDayDetailCollectionCell.h"
#include "screens/dayweek/KVDayDetailSleepCell.h"
#include "screens/dayweek/KVDayDetailStepCell.h"
#include "support/ui/ScreenWorld.h"

namespace {

using tarlin::test::ScreenWorld;
using namespace tarlin::test::daypage;

// 9 characters: one line of 16-pt title (8 pt each) in 375 - 98; 100
// characters of 13-pt text (6.5 pt each): 3 lines in 375 - 64.
const Tips kTip{"Walk more", std::string(100, 'x'), true};
// The sum is 144 points: one title line of 19.2, three text lines of 15.6 with two gaps of 5
// between them, and 68 points of fixed space. The text makes 100 * 6.5 = 650 points, more than two
// lines of 311 can hold.
constexpr double kTipHeight = 19.2 + 30 + 14 + (3 * 15.6 + 2 * 5) + 24;

class KVDayDetailTableViewTest : public ::testing::Test {
 protected:
  // The widths of 8 and 6.5 points a character hold under fixed text metrics; with other metrics
  // the line counts behind the tip heights could change.
  KVDayDetailTableViewTest() : world_(ScreenWorld::Options{.fixedMetrics = true}) {
    EXPECT_TRUE(activity::registerActivityInterfaceFiles().ok());
    EXPECT_TRUE(screens::dayweek::registerDayWeekScreens().ok());
  }

  // The model and the display type are set before setupDayDetailData, which builds the list from
  // them. The settle afterwards lets the layout and the opening scroll finish before a test reads
  // heights or offsets.
  std::shared_ptr<KVDayDetailTableView> show(std::shared_ptr<const KVDayModel> model, int64_t displayType = 0) {
    table_ = KVDayDetailTableView::initWithFrame({{0, 0}, {375, 667 - 150}});
    world_.keyWindow()->addSubview(table_);
    table_->dayModel = std::move(model);
    table_->preDisplayType = displayType;
    table_->setupDayDetailData();
    world_.settle();
    return table_;
  }
  // Heights come from the rows' rectangles and not from cells, so rows below the 517 visible
  // points are measured too.
  std::vector<double> heights() const {
    std::vector<double> out;
    for (size_t row = 0; row < 3; ++row)
      out.push_back(table_->detailTableView->rectForRowAtIndexPath({0, row}).size.height);
    return out;
  }
  // The class of the card shown in a row, "empty" for an empty variant.
  std::string card(size_t row) const {
    // The row is scrolled to the top and laid out first so that it has a cell to ask for; a row
    // still without one reads as "none" and fails the comparison.
    table_->detailTableView->scrollToRowAtIndexPath({0, row}, platform::ui::TableViewScrollPosition::top, false);
    world_.settle();
    auto cell = table_->detailTableView->cellForRowAtIndexPath({0, row});
    if (!cell) return "none";
    // Both variants of a card share one class, so the empty reuse identifier is what tells the
    // empty one apart.
    return cell->reuseIdentifier().empty() ? std::string("empty ") + cell->className() : cell->className();
  }

  ScreenWorld world_;
  std::shared_ptr<KVDayDetailTableView> table_;
};

TEST_F(KVDayDetailTableViewTest, EachCardTakesItsVariantAndHeight) {
  struct Case {
    const char* name;
    std::shared_ptr<const KVDayModel> model;
    std::vector<double> heights;
    std::vector<std::string> cards;
  };
  const std::vector<std::string> empty = {"empty KVDayDetailCousumeCell", "empty KVDayDetailStepCell",
                                          "empty KVDayDetailSleepCell"};
  const std::vector<std::string> data = {"KVDayDetailCousumeCell", "KVDayDetailStepCell", "KVDayDetailSleepCell"};
  // With a tip the first two cards grow by 144, to 552 and 482. The sleep card grows by 154, to
  // 564, because its own part is 420 with a tip and 410 without. The false flag in the fifth case
  // drops the tip from the first two cards and leaves it on the sleep card.
  const Case cases[] = {
      {"a placeholder",
       KVDayModel::initWithDicWithTypeWithDataDate(std::nullopt, 3, std::nullopt),
       {330, 330, 292},
       empty},
      {"no day at all", nullptr, {330, 330, 292}, empty},
      {"a day without tips", day(hours(24), night()), {408, 338, 410}, data},
      {"a day with its tips",
       day(hours(24), night(), kTip),
       {408 + kTipHeight, 338 + kTipHeight, 420 + kTipHeight},
       data},
      {"tips the row does not show: the sleep tip stays",
       day(hours(24), night(), Tips{kTip.title, kTip.content, false}),
       {408, 338, 420 + kTipHeight},
       data},
      {"a tip without a title adds nothing",
       day(hours(24), night(), Tips{std::nullopt, kTip.content, true}),
       {408, 338, 410},
       data},
      {"sleep alone",
       day(base::json::array(), night()),
       {330, 330, 410},
       {"empty KVDayDetailCousumeCell", "empty KVDayDetailStepCell", "KVDayDetailSleepCell"}},
      {"steps alone",
       day(hours(10), base::json::array()),
       {408, 338, 292},
       {"KVDayDetailCousumeCell", "KVDayDetailStepCell", "empty KVDayDetailSleepCell"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(c.model);
    std::vector<double> got = heights();
    // Tip heights are sums of decimals such as 15.6, so they are compared with a tolerance.
    for (size_t row = 0; row < 3; ++row) EXPECT_NEAR(got[row], c.heights[row], 1e-9) << "row " << row;
    for (size_t row = 0; row < 3; ++row) EXPECT_EQ(card(row), c.cards[row]) << "row " << row;
    // The fixture's window outlives the case, so the old list is taken out before the next one is
    // added.
    table_->removeFromSuperview();
  }
}

TEST_F(KVDayDetailTableViewTest, TipHeightsFollowTheMeasuredTitleAndText) {
  EXPECT_EQ(KVDayDetailTableView::configSuggestionViewHeight(std::nullopt), 0);
  // The missing title decides here: text and a true flag are present, and the height is still 0.
  EXPECT_EQ(KVDayDetailTableView::configSuggestionViewHeight(KVDayDetailSuggestion{std::nullopt, "text", true}), 0);
  EXPECT_NEAR(KVDayDetailTableView::configSuggestionViewHeight(KVDayDetailSuggestion{kTip.title, kTip.content, true}),
              kTipHeight, 1e-9);
  // 35 characters of title are two lines of 16 pt in 277 points; 47 of text fill one line.
  EXPECT_NEAR(KVDayDetailTableView::configSuggestionViewHeight(
                  KVDayDetailSuggestion{std::string(35, 't'), std::string(47, 'c'), true}),
              2 * 19.2 + 30 + 14 + 15.6 + 24, 1e-9);
}

TEST_F(KVDayDetailTableViewTest, TheListOpensOnTheCardOfItsDisplayType) {
  struct Case {
    int64_t type;
    double offset;
  };
  // Content 408 + 338 + 410 in a list 517 high: the sleep card can only come up to the end.
  const Case cases[] = {{0, 0}, {1, 408}, {2, 1156 - 517}, {7, 0}, {-1, 0}};
  // For type 2 the sleep card starts at 408 + 338 = 746, but the list cannot scroll past 1156 -
  // 517 = 639. Types 7 and -1 name no card and leave the list at the top.
  for (const Case& c : cases) {
    show(day(hours(24), night()), c.type);
    EXPECT_EQ(table_->detailTableView->contentOffset().y, c.offset) << c.type;
    table_->removeFromSuperview();
  }
}

TEST_F(KVDayDetailTableViewTest, TheCardInViewIsRememberedAtOnceWhenADragEnds) {
  struct Case {
    const char* name;
    double from;
    double to;
    int64_t type;
  };
  // a0 408, a1 338, a2 410; the content is 1156 high.
  const Case cases[] = {
      {"just above half the first card", 0, 203.5, 0},
      {"exactly half the first card", 0, 204, 1},
      {"the first card gone, the last not yet up", 408, 430, 1},
      {"the last card nearly whole", 408, 620, 2},
  };
  // At offset 430 the list reaches down to 947 and shows 201 of the last card's 410 points, so the
  // middle card is kept. At 620 it reaches 1137 and shows 391 of them, so the last card is.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two cases in a row expect type 1; without this removal the second could pass on the value
    // stored by the first.
    platform::Preferences::standard().removeObjectForKey(KVDayDetailTableView::kDisplayTypeKey);
    show(day(hours(24), night()));
    table_->detailTableView->setContentOffset({0, c.from});
    world_.settle();
    // An upward drag is negative and raises the offset by the same distance, so 408 to 620 is a
    // drag of -212.
    ASSERT_TRUE(world_.driver().drag(table_->detailTableView, {0, -(c.to - c.from)}));
    EXPECT_EQ(table_->detailTableView->contentOffset().y, c.to);
    EXPECT_EQ(table_->preDisplayType, c.type);
    // The preference is read with no settle after the drag, which is what shows that it is written
    // at once.
    EXPECT_EQ(platform::Preferences::standard().objectForKey(KVDayDetailTableView::kDisplayTypeKey),
              base::json(c.type));
    table_->removeFromSuperview();
  }
}

TEST_F(KVDayDetailTableViewTest, APageFillsItsCardListOnEveryLoad) {
  auto page = std::dynamic_pointer_cast<KVDayDetailCollectionCell>(
      platform::ui::NibRegistry::shared().loadNibNamed(KVDayDetailCollectionCell::kIdentifier).valueOr(nullptr));
  ASSERT_TRUE(page && page->detailTableView);
  EXPECT_EQ(page->detailTableView->frame(), (platform::ui::Rect{{0, 0}, {375, 667 - 150}}));
  world_.keyWindow()->addSubview(page);
  page->setFrame({{0, 0}, {375, 667 - 134}});
  page->dayModel = day(hours(24), night());
  page->preDisplayType = 1;
  page->loadCollectionViewCell();
  world_.settle();
  EXPECT_EQ(page->detailTableView->detailTableView->contentOffset().y, 408);
  EXPECT_FALSE(page->detailTableView->noStepData);
  // The same page is loaded again with a model that holds no data, as happens when a cell is
  // reused; flags left from the first load would show here.
  page->dayModel = KVDayModel::initWithDicWithTypeWithDataDate(std::nullopt, 1, std::nullopt);
  page->loadCollectionViewCell();
  EXPECT_TRUE(page->detailTableView->noStepData && page->detailTableView->noConsumeData &&
              page->detailTableView->noSleepData);
}

}  // namespace
