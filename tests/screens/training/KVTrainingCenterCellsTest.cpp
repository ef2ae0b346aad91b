// The training centre's cell, section header and hairline strip: the parts
// each cell type shows and the texts it writes, the empty states, the
// header's parts by type and count and the delegate calls it makes.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Constraints.h"
#include "screens/training/KVTrainingCenterHeadView.h"
#include "screens/training/KVTrainingCenterTableViewCell.h"
#include "screens/training/TrainingScreens.h"
#include "support/ui/ScreenWorld.h"
#include "ui/style/KVAppColor.h"

namespace {

using platform::ui::Rect;

class KVTrainingCenterCellsTest : public ::testing::Test {
 protected:
  // An ASSERT that fails in SetUp keeps the test body from running, so no test goes on to load a
  // cell without the registered screens.
  void SetUp() override { ASSERT_TRUE(screens::training::registerTrainingScreens().ok()); }

  static KVTrainingCenterModel model() {
    KVTrainingCenterModel m;
    m.name = "全身燃脂";
    m.introduction = "一周科学燃脂";
    m.location = "全身 腿部";
    m.function = "燃脂";
    m.instrument = "徒手";
    m.difficultyDegree = 2;
    // One millisecond short of two minutes, shown as 2.
    m.time = 119999;
    m.consumption = 160;
    m.participantNumber = 15432;
    m.accumulationNumber = 7;
    return m;
  }
  // A cell of a type, laid out in a window as a table shows it.
  std::shared_ptr<KVTrainingCenterTableViewCell> cellOfType(int64_t type) {
    auto cell = KVTrainingCenterTableViewCell::fromNib();
    EXPECT_TRUE(cell);
    cell->setFrame(Rect::make(0, 0, 375, 160));
    world.keyWindow()->addSubview(cell);
    // The type is set before any model, because the type decides which texts a model is written
    // to. A test that needs the empty state turns it on afterwards.
    cell->setEmpty(false);
    cell->setCellType(type);
    return cell;
  }
  static bool shown(const std::weak_ptr<platform::ui::View>& view) { return !view.lock()->isHidden(); }
  template <class T>
  static bool shown(const std::weak_ptr<T>& view) {
    // lock() is not checked for null: the cell holds these views, so the caller must keep the cell
    // alive while asking.
    return !view.lock()->isHidden();
  }

  tarlin::test::ScreenWorld world;
};

TEST_F(KVTrainingCenterCellsTest, EachTypeShowsItsPartsAndTexts) {
  // Type 1 is the user's own training: it shows how often it was finished and leaves out the
  // centre part and the number of participants.
  auto yours = cellOfType(1);
  yours->setTrainingCenterModel(model());
  EXPECT_EQ(yours->trainingTitleLabel.lock()->text(), "全身燃脂");
  EXPECT_TRUE(shown(yours->finishTimesView));
  EXPECT_EQ(yours->finishTimesContentLabel.lock()->text(), "7");
  EXPECT_EQ(yours->finishTimesContentLabel.lock()->font().name, "AvenirNextCondensed-DemiBold");
  EXPECT_FALSE(shown(yours->centerView));
  EXPECT_TRUE(shown(yours->bottomView));
  EXPECT_EQ(yours->minutesLabel.lock()->text(), "2 分钟");
  EXPECT_EQ(yours->consumeLabel.lock()->text(), "160 大卡");
  EXPECT_FALSE(shown(yours->jionNumbersLabel));
  EXPECT_TRUE(yours->backgroundImageView.lock()->clipsToBounds());

  // Type 2 uses the centre part for the stars and the line joined from body parts, function and
  // instrument, and adds the number of participants.
  auto recommended = cellOfType(2);
  recommended->setTrainingCenterModel(model());
  EXPECT_FALSE(shown(recommended->finishTimesView));
  EXPECT_TRUE(shown(recommended->centerView));
  EXPECT_TRUE(shown(recommended->starsView));
  EXPECT_FALSE(shown(recommended->trainingSubTitleLabel));
  EXPECT_EQ(recommended->starsImageView.lock()->image()->name(), "star_grade2");
  EXPECT_EQ(recommended->starsTitleLabel.lock()->text(), "全身 腿部 燃脂 徒手");
  EXPECT_EQ(recommended->jionNumbersLabel.lock()->text(), "15432 人正在参与");
  EXPECT_TRUE(shown(recommended->jionNumbersLabel));

  // Type 3 uses the same centre part for the introduction instead of the stars, and drops the
  // bottom part with minutes and consumption.
  auto topic = cellOfType(3);
  topic->setTrainingCenterModel(model());
  EXPECT_TRUE(shown(topic->centerView));
  EXPECT_FALSE(shown(topic->starsView));
  EXPECT_TRUE(shown(topic->trainingSubTitleLabel));
  EXPECT_EQ(topic->trainingSubTitleLabel.lock()->text(), "一周科学燃脂");
  EXPECT_FALSE(shown(topic->bottomView));
  EXPECT_FALSE(shown(topic->finishTimesView));

  auto other = cellOfType(4);
  other->setTrainingCenterModel(model());
  // With a type outside 1 to 3 the model is not even kept, so trainingCenterModel() stays empty
  // and the nib's empty title remains.
  EXPECT_FALSE(other->trainingCenterModel());
  EXPECT_EQ(other->trainingTitleLabel.lock()->text(), "") << "another type changes nothing";
}

TEST_F(KVTrainingCenterCellsTest, MinutesRoundUpAndOnlyDifficultiesOneToThreeHaveStars) {
  auto cell = cellOfType(2);
  // Rounded up to whole minutes: 60000 gives 1, one millisecond more gives 2, and 120000 is still
  // 2. Zero stays 0 and is not raised to 1.
  const std::pair<int64_t, const char*> minutes[] = {
      {0, "0 分钟"}, {60000, "1 分钟"}, {60001, "2 分钟"}, {119999, "2 分钟"}, {120000, "2 分钟"}};
  for (const auto& [time, text] : minutes) {
    KVTrainingCenterModel m = model();
    m.time = time;
    cell->setTrainingCenterModel(m);
    EXPECT_EQ(cell->minutesLabel.lock()->text(), text) << time;
  }
  // One cell takes all five in turn, as a reused row would. Coming after 3, the 4 must clear the
  // image and not leave the three stars of the model before it.
  for (int64_t difficulty : {0, 1, 2, 3, 4}) {
    KVTrainingCenterModel m = model();
    m.difficultyDegree = difficulty;
    cell->setTrainingCenterModel(m);
    auto image = cell->starsImageView.lock()->image();
    if (difficulty >= 1 && difficulty <= 3) {
      ASSERT_TRUE(image) << difficulty;
      EXPECT_EQ(image->name(), "star_grade" + std::to_string(difficulty));
    } else {
      EXPECT_FALSE(image) << difficulty;
      // Only the image depends on the difficulty; the text beside it is written either way.
      EXPECT_EQ(cell->starsTitleLabel.lock()->text(), "全身 腿部 燃脂 徒手");
    }
  }
}

TEST_F(KVTrainingCenterCellsTest, TheEmptyStateTextFollowsTheType) {
  struct Case {
    int64_t type;
    const char* text;
  };
  for (const Case& c : {Case{1, "没有任何训练"}, Case{2, "暂无推荐，去热门专题看看吧。"}, Case{3, "kept"}}) {
    auto cell = cellOfType(c.type);
    // Set before the cell becomes empty, so a type that writes its own text replaces it and type
    // 3, which writes none, leaves it to be found.
    cell->emptyLabel.lock()->setText("kept");
    cell->setEmpty(true);
    EXPECT_EQ(cell->emptyLabel.lock()->text(), c.text) << c.type;
    EXPECT_TRUE(shown(cell->emptyView));
    EXPECT_FALSE(shown(cell->trainingView));
    // Turning the empty state off has to swap both views back, or a reused cell would show the
    // message over its training.
    cell->setEmpty(false);
    EXPECT_FALSE(shown(cell->emptyView));
    EXPECT_TRUE(shown(cell->trainingView));
  }
}

// Records the header's calls.
struct HeaderCalls : KVTrainingCenterHeaderSelectDelegate {
  int yourTraining = 0;
  int bmi = 0;
  void trainingCenterHeaderYourTraining() override { ++yourTraining; }
  void trainingCenterHeaderBMIClick() override { ++bmi; }
};

TEST_F(KVTrainingCenterCellsTest, TheHeaderShowsItsPartsByTypeAndCallsOnlyForItsType) {
  struct Case {
    int64_t type;
    int64_t count;
    bool right;
    bool bmi;
    bool linkEnabled;
    int yourTrainingCalls;
    int bmiCalls;
  };
  // The right-hand part and its link appear for type 1 only when the count is over 3: three
  // trainings show neither, four show both. The expected calls depend on the type alone, which is
  // why the row with the link disabled still expects one.
  const Case cases[] = {
      {1, 3, false, false, false, 1, 0},
      {1, 4, true, false, true, 1, 0},
      {2, 9, false, true, false, 0, 1},
      {3, 9, false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " count " << c.count);
    auto header = KVTrainingCenterHeadView::initWithReuseIdentifier(KVTrainingCenterHeadView::kIdentifier, 375);
    world.keyWindow()->addSubview(header);
    auto calls = std::make_shared<HeaderCalls>();
    header->selectDelegate = calls;
    header->setHeadViewType(c.type);
    // The count and the BMI text are given after the type and only to the type that shows them.
    if (c.type == 1) header->setTraningCount(c.count);
    header->setTitleText("标题");
    if (c.type == 2) header->setBmiString("21.3 正常");
    world.settle();
    EXPECT_EQ(header->titleLabel.lock()->text(), "标题");
    EXPECT_EQ(!header->trainingRightView.lock()->isHidden(), c.right);
    EXPECT_EQ(!header->bmiView.lock()->isHidden(), c.bmi);
    EXPECT_EQ(header->headerSelectButton.lock()->isEnabled(), c.linkEnabled);
    if (c.right) EXPECT_EQ(header->trainingLabel.lock()->text(), "共 4 个训练");
    if (c.bmi) EXPECT_EQ(header->bmiTitleLabel.lock()->text(), "BMI 21.3 正常");
    // The actions call for their type alone (a disabled button sends none).
    header->headerSelectClick();
    // Both actions are run for every type, so a header that passed on the other type's action
    // would be caught by a count above 0.
    header->bmiButtonClick();
    EXPECT_EQ(calls->yourTraining, c.yourTrainingCalls);
    EXPECT_EQ(calls->bmi, c.bmiCalls);
    if (c.bmi) {
      // The direct call above made the count 1, and a real tap has to raise it to 2. If the
      // header's larger button lay on top, it would take the tap and the count would stay.
      EXPECT_TRUE(world.driver().tap(header->bmiButton.lock()));
      EXPECT_EQ(calls->bmi, 2) << "the BMI button is on top of the header's";
    }
    // Takes this header out of the window, so it does not lie among the views when the next case
    // is tapped.
    header->removeFromSuperview();
  }
}

TEST_F(KVTrainingCenterCellsTest, TheHeaderKeepsItsPartsForTheSameOrAnUnknownType) {
  auto header = KVTrainingCenterHeadView::initWithReuseIdentifier(KVTrainingCenterHeadView::kIdentifier, 375);
  header->setHeadViewType(1);
  // Five is over the limit of three, so the link is enabled and the right-hand part is shown
  // before the type is set again.
  header->setTraningCount(5);
  ASSERT_TRUE(header->headerSelectButton.lock()->isEnabled());
  // Setting the type anew would otherwise reset the parts and lose what the count had switched on.
  header->setHeadViewType(1);
  EXPECT_TRUE(header->headerSelectButton.lock()->isEnabled()) << "the type it has changes nothing";
  header->setHeadViewType(7);
  // An unknown type is stored all the same, but the parts stay as type 1 left them.
  EXPECT_EQ(header->headViewType(), 7);
  EXPECT_TRUE(header->headerSelectButton.lock()->isEnabled());
  EXPECT_FALSE(header->trainingRightView.lock()->isHidden());
}

TEST_F(KVTrainingCenterCellsTest, TheStripHasAHairlineAlongEachEdge) {
  auto strip = KVTrainingCenterTopBottomLineView::initWithFrame(Rect::make(0, 0, 200, 30));
  world.keyWindow()->addSubview(strip);
  world.settle();
  const double pixel = platform::ui::constraints::hairline();
  EXPECT_EQ(strip->topLine()->frame(), Rect::make(0, 0, 200, pixel));
  // The bottom line's lower edge meets the strip's: with a hairline of 0.5 it would start at 30 -
  // 0.5 = 29.5.
  EXPECT_EQ(strip->bottomLine()->frame(), Rect::make(0, 30 - pixel, 200, pixel));
  EXPECT_EQ(strip->topLine()->backgroundColor(), KVAppColor::kvTrainingCenterLineColor());
  // After a resize the lines must follow at the next layout, the bottom one moving down by 10 and
  // both growing to 320. Frames fixed at creation would stay at 200.
  strip->setFrame(Rect::make(0, 0, 320, 40));
  world.settle();
  EXPECT_EQ(strip->bottomLine()->frame(), Rect::make(0, 40 - pixel, 320, pixel));
}

}  // namespace
