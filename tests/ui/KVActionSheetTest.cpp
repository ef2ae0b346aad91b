/*
 * Drives the action sheet through its whole life in a simulated window: created, slid in, tapped,
 * slid out and released. The fixture registers the interface files, supplies a delegate that
 * collects the answers, and moves the world's clock by hand, so that a slide finishes exactly when
 * a test advances far enough. The tests check the layout constants against the texts given, the
 * rows, the answers, and what the window keeps after a dismissal. A sheet has to be shown before
 * it can be tapped, and time has to pass before a dismissed one leaves the window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/style/KVAppColor.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Keeps the indexes in the order they arrive, so a second answer for one showing appears as an
// extra element.
class Chooser : public KVActionSheetDelegate {
 public:
  std::vector<long> answers;
  void actionSheetClickedButtonAtIndex(KVActionSheet&, long index) override { answers.push_back(index); }
};

class KVActionSheetTest : public ::testing::Test {
 protected:
  // Without this registration make() returns null, as the last test shows.
  void SetUp() override { ASSERT_TRUE(KVActionSheet::registerInterfaceFiles().ok()); }
  // Creates a sheet without showing it. The destructive title comes last here so that it can be
  // left out, but goes before the choices in the call below.
  std::shared_ptr<KVActionSheet> make(const std::string& title, const std::string& cancel,
                                      const std::vector<std::string>& choices, const std::string& destructive = "") {
    return KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        title, chooser, cancel, destructive, choices);
  }
  // Advances by exactly one slide, so the returned sheet rests at its final place and can be
  // tapped.
  std::shared_ptr<KVActionSheet> shown(const std::string& title, const std::string& cancel,
                                       const std::vector<std::string>& choices) {
    auto sheet = make(title, cancel, choices);
    sheet->showInView(world.keyWindow());
    world.advance(KVActionSheet::kSlideDuration);
    return sheet;
  }

  // The world must be declared before the driver, whose initialiser asks it for the key window.
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
};

TEST_F(KVActionSheetTest, HeightsFollowTitleChoicesAndCancel) {
  struct Case {
    const char* title;
    const char* cancel;
    std::vector<std::string> choices;
    const char* destructive;
    // Expected constraint constants in points; their sum is the height of the panel.
    double titleRow, titleLine, table, bottomLine, cancelButton;
  };
  // Each choice adds a row of 50, so three make 150. A title brings its row of 50 and a line of
  // 0.5, and a cancel title brings a gap of 8 and a button of 50. A part whose text is empty
  // shrinks to 0.
  const Case cases[] = {
      {"Change the photo", "Cancel", {"Take a photo", "Choose from the album", "Keep it"}, "", 50, 0.5, 150, 8, 50},
      {"", "", {"5,000 steps", "8,000 steps"}, "", 0, 0, 100, 0, 0},
      {"", "", {"5,000 steps", "8,000 steps"}, "Delete", 0, 0, 100, 0, 0},  // the destructive title is ignored
      {"Goal", "", {}, "", 50, 0.5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + "/" + c.cancel + "/" + c.destructive);
    auto sheet = make(c.title, c.cancel, c.choices, c.destructive);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->labelTitleHeightConstraint()->constant(), c.titleRow);
    EXPECT_EQ(sheet->viewTitleLineHeightConstraint()->constant(), c.titleLine);
    EXPECT_EQ(sheet->tableViewHeightConstraint()->constant(), c.table);
    EXPECT_EQ(sheet->viewBottomLineHeightConstraint()->constant(), c.bottomLine);
    EXPECT_EQ(sheet->btnCancelHeightConstraint()->constant(), c.cancelButton);
    EXPECT_EQ(sheet->btnCancel()->isHidden(), c.cancelButton == 0);
    EXPECT_EQ(sheet->otherButtonTitles(), c.choices);
    sheet->showInView(world.keyWindow());
    world.advance(1);
    // The panel keeps 8 points from the sides and the bottom. In the first case it is 50 + 0.5 +
    // 150 + 8 + 50 = 258.5 high, so its top is at 667 - 8 - 258.5 = 400.5.
    const double panel = c.titleRow + c.titleLine + c.table + c.bottomLine + c.cancelButton;
    EXPECT_EQ(sheet->viewContainer()->frame(), Rect::make(8, 667 - 8 - panel, 375 - 16, panel));
    EXPECT_EQ(sheet->tableView()->frame().size.height, c.table);
    // Dismissed and given time to leave, so that the next case starts in an empty window.
    sheet->dismiss();
    world.advance(1);
  }
  auto titled = make("Change the photo", "Cancel", {"A"});
  EXPECT_EQ(titled->labelTitle()->text(), "Change the photo");
  EXPECT_EQ(titled->labelTitle()->textColor(), KVAppColor::kvLightGrayTextColor());
  EXPECT_EQ(titled->btnCancel()->currentTitle(), "Cancel");
}

TEST_F(KVActionSheetTest, SlidesUpOverTheBackdropAndShowsRowsWithTheirLines) {
  auto sheet = make("Change the photo", "Cancel", {"Take a photo", "Choose from the album", "Keep it"});
  sheet->showInView(world.keyWindow());
  world.settle();
  EXPECT_EQ(sheet->frame(), world.keyWindow()->bounds()) << "pinned to the view's edges";
  // The view's own centre already holds the final position while the slide runs. Only the layer's
  // presentation value tells where the panel is drawn at a given moment, so the two are compared
  // once the slide ends.
  const double shownY = sheet->viewContainer()->center().y;
  const auto start = sheet->viewContainer()->layer()->presentationValue("position", world.now());
  ASSERT_TRUE(start.has_value());
  EXPECT_GT(std::get<Point>(*start).y, 667) << "starts below the bottom edge";
  EXPECT_EQ(sheet->viewBackground()->alpha(), 0.5);
  world.advance(KVActionSheet::kSlideDuration);
  EXPECT_EQ(std::get<Point>(*sheet->viewContainer()->layer()->presentationValue("position", world.now())).y, shownY);
  UiDriver::keepRendering(driver.render(), "action-sheet");
  for (size_t row = 0; row < 3; ++row) {
    auto cell = sheet->tableView()->cellForRowAtIndexPath({0, row});
    ASSERT_NE(cell, nullptr);
    // The order of the subviews matters: the label comes first and the separator second.
    const auto& parts = cell->contentView()->subviews();
    auto label = std::dynamic_pointer_cast<Label>(parts.at(0));
    EXPECT_EQ(label->text(), sheet->otherButtonTitles()[row]);
    EXPECT_EQ(label->textColor(), KVAppColor::kvDarkTextColor());
    EXPECT_EQ(parts.at(1)->isHidden(), row == 2) << "only the last row has no separator";
    EXPECT_EQ(cell->frame().size.height, 50);
  }
}

TEST_F(KVActionSheetTest, AnswersOncePerShowing) {
  struct Case {
    const char* name;
    std::function<void(KVActionSheet&)> act;
    std::vector<long> answers;
  };
  // A row answers with its own index and cancel answers with -1, while a tap on the backdrop
  // closes the sheet without any answer.
  const Case cases[] = {
      {"a row",
       [this](KVActionSheet& s) {
         driver.selectRow(s.tableView(), {0, 1});
       },
       {1}},
      {"cancel", [this](KVActionSheet& s) { driver.tap(s.btnCancel()); }, {-1}},
      {"the backdrop",
       [this](KVActionSheet& s) {
         // The point is well above the panel. Two rows, the gap and the cancel button take 158
         // points, so the panel starts at 667 - 8 - 158 = 501.
         driver.tapAt({100, 100});
         (void)s;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chooser->answers.clear();
    std::weak_ptr<KVActionSheet> watch;
    // Captured before the sheet exists, so the comparison below covers every line logged during
    // its life.
    auto console = platform::Console::capture();
    {
      // The inner block drops the test's own pointer at its end. From there on only the window and
      // the running slide can keep the sheet alive.
      auto sheet = shown("", "Cancel", {"Take a photo", "Choose from the album"});
      watch = sheet;
      c.act(*sheet);
      // Taps while it slides away report nothing more.
      sheet->cancel();
      sheet->tableViewDidSelectRowAtIndexPath(*sheet->tableView(), {0, 0});
      EXPECT_EQ(sheet->superview(), world.keyWindow()) << "still sliding";
    }
    // Checked before the clock moves: the answer comes with the tap, not at the end of the slide.
    EXPECT_EQ(chooser->answers, c.answers);
    world.advance(KVActionSheet::kSlideDuration);
    EXPECT_TRUE(watch.expired()) << "released once it left the view";
    EXPECT_EQ(console.lines(), std::vector<std::string>{"KVActionSheet被释放了"});
  }
  // The index stays -1 even for a sheet that has no cancel title.
  EXPECT_EQ(make("", "", {})->cancelButtonIndex(), -1);
}

TEST_F(KVActionSheetTest, ShowsAgainAndLeavesTheViewsLayoutWorking) {
  auto sheet = shown("", "Cancel", {"A"});
  sheet->dismiss();
  world.advance(1);
  EXPECT_EQ(sheet->superview(), nullptr);
  EXPECT_TRUE(world.keyWindow()->constraints().empty()) << "the pins left with the sheet";
  sheet->showInView(world.keyWindow());
  sheet->showInView(world.keyWindow());
  // A second call while the sheet is showing must not pin it again, which would leave eight
  // constraints.
  EXPECT_EQ(world.keyWindow()->constraints().size(), 4u) << "one set of pins";
  world.advance(1);
  EXPECT_TRUE(driver.tap(sheet->btnCancel()));
  // A single -1, from the tap: the plain dismiss() at the start of the test reported nothing.
  EXPECT_EQ(chooser->answers, std::vector<long>{-1});
}

TEST_F(KVActionSheetTest, WithoutItsInterfaceFileThereIsNoSheet) {
  // The registry is shared, so this undoes the registration made in SetUp. The next test's SetUp
  // puts it back.
  NibRegistry::shared().reset();
  auto console = platform::Console::capture();
  EXPECT_EQ(make("T", "Cancel", {"A"}), nullptr);
  // The failure is reported once, on a console line that names the sheet, and not by the null
  // pointer alone.
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_NE(console.lines()[0].find("KVActionSheet"), std::string::npos);
}

}  // namespace
