/*
 * Checks a grid-like form that builds its cells from a data source and reports taps to a delegate.
 * One fake plays both roles: it answers counts, widths, texts and optional operations from plain
 * fields and records the selected cells. A test fills those fields and shows the form, or calls
 * buildForm() again after a change, then looks at frames, tags, colours and subviews. Fixed text
 * metrics make title widths predictable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/views/KVFormView.h"

namespace {

using namespace platform::ui;
using Op = KVFormViewDataSource::Optional;

platform::graphics::Rgba rgb(int r, int g, int b) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
}

// Turns channels from 0..1 into bytes, rounding to the nearest, so colours compare without
// floating-point noise: an alpha of 0.4 becomes 102. Channels outside that range would not fit the
// byte.
platform::graphics::Rgba rgba(const Color& c) {
  auto channel = [](double v) { return static_cast<uint8_t>(v * 255 + 0.5); };
  return {channel(c.red), channel(c.green), channel(c.blue), channel(c.alpha)};
}

// A form of `rows` by the widths' count; optional operations switched on
// one by one.
class Grid : public KVFormViewDataSource, public KVFormViewDelegate {
 public:
  long rows = 3;
  std::vector<double> widths{80, 120};
  long columnsOverride = -2;  // other than -2: the answered column count
  std::set<Op> offered;
  std::set<std::pair<long, long>> tappable;  // (column, row)
  std::shared_ptr<View> footerView;
  std::vector<std::pair<long, long>> selected;

  // Stands in for asking whether an optional method exists; a test switches one on by adding it to
  // the set.
  bool implements(Op op) const override { return offered.count(op) != 0; }
  long numberOfRowsInFormView(KVFormView&) override { return rows; }
  long formViewColumnsInRow(KVFormView&) override {
    return columnsOverride != -2 ? columnsOverride : static_cast<long>(widths.size());
  }
  double formViewWidthForColumn(KVFormView&, long column) override {
    // Columns past the list get a width of 3, so columnsOverride can ask for 99 columns without 99
    // widths.
    return column < static_cast<long>(widths.size()) ? widths[column] : 3;
  }
  std::string formViewTextForColumnInRow(KVFormView&, long column, long row) override {
    return "r" + std::to_string(row) + "c" + std::to_string(column);
  }
  // An empty answer, as opposed to an operation that is not offered; the text colour test depends
  // on the difference.
  std::optional<Color> formViewContentColorOfColumnInRow(KVFormView&, long, long) override { return {}; }
  bool formViewAddActionForColumnInRow(KVFormView&, long column, long row) override {
    return tappable.count({column, row}) != 0;
  }
  std::shared_ptr<View> formViewViewForFooter(KVFormView&) override { return footerView; }
  void formViewDidSelectColumnInRow(KVFormView&, long column, long row) override { selected.emplace_back(column, row); }
};

class KVFormViewTest : public ::testing::Test {
 protected:
  // A 1 by 1 frame away from zero: building must replace the size and leave the origin alone.
  KVFormViewTest() { form->setFrame(Rect::make(10, 20, 1, 1)); }
  // Fields of the grid set before this call are picked up by the first build; later changes in
  // these tests are followed by buildForm().
  void show() {
    form->setDataSource(grid);
    form->setDelegate(grid);
    world.keyWindow()->addSubview(form);
    world.settle();
  }
  Color titleColour(long column, long row) {
    return form->itemAtColumnInRow(column, row)->titleColorForState(ControlState::normal);
  }

  // Members are built in this order and destroyed in reverse, so the world is there before the
  // form is created and outlives it.
  tarlin::test::UiWorld world{DeviceProfile::phone4Point7Inch(),
                              std::make_shared<tarlin::test::FixedMetricsMeasurer>()};
  std::shared_ptr<Grid> grid = std::make_shared<Grid>();
  std::shared_ptr<KVFormView> form = KVFormView::create();
};

TEST_F(KVFormViewTest, SizesTagsAndRowBackgroundsFollowTheDataSource) {
  show();
  // Width is the sum of the columns, 80 + 120 = 200, and height is 3 rows of 20 = 60.
  EXPECT_EQ(form->frame(), Rect::make(10, 20, 200, 60)) << "origin kept, rows of 20";
  auto cell = form->itemAtColumnInRow(1, 2);
  ASSERT_NE(cell, nullptr);
  // A tag is 10000 + 100 * row + column, so row 2, column 1 gives 10201.
  EXPECT_EQ(cell->tag(), 10201);
  EXPECT_EQ(cell->frame(), Rect::make(80, 40, 120, 20));
  EXPECT_EQ(cell->currentTitle(), "r2c1");
  const std::pair<long, platform::graphics::Rgba> backgrounds[] = {
      {0, rgb(0xdc, 0xe6, 0xf3)}, {1, rgb(0xf7, 0xfb, 0xff)}, {2, rgb(0xf0, 0xf7, 0xfe)}};
  for (const auto& [row, colour] : backgrounds) {
    EXPECT_EQ(form->itemAtColumnInRow(0, row)->backgroundImageForState(ControlState::normal)->pixel(0, 0), colour)
        << "row " << row;
  }
  EXPECT_EQ(cell->layer()->borderWidth(), 0.5);
  EXPECT_EQ(cell->layer()->borderColor(), Color::fromWhite(0.9));
  EXPECT_EQ(form->layer()->borderWidth(), 1);
  // Only columns 0 and 1 exist; a position outside the grid gives null, not a neighbouring cell.
  EXPECT_EQ(form->itemAtColumnInRow(2, 0), nullptr);
  EXPECT_EQ(form->footer(), nullptr) << "no footer: the form ends at the last row";
}

TEST_F(KVFormViewTest, OnlyTappableCellsReportTheirColumnAndRow) {
  grid->offered = {Op::addAction};
  grid->tappable = {{1, 2}};
  show();
  tarlin::test::UiDriver driver(world.keyWindow());
  EXPECT_TRUE(driver.tap(form->itemAtColumnInRow(1, 2)));
  EXPECT_FALSE(form->itemAtColumnInRow(0, 2)->isUserInteractionEnabled());
  driver.tap(form);  // lands on a plain cell, which takes no touches
  // Still one entry after the second tap, so the plain cell reported nothing.
  ASSERT_EQ(grid->selected.size(), 1u);
  EXPECT_EQ(grid->selected[0], std::make_pair(1L, 2L));
}

TEST_F(KVFormViewTest, TextColourIsCarriedOnlyWhenTheOperationIsNotOffered) {
  const Color link = Color{0x3e / 255.0, 0x98 / 255.0, 0xb5 / 255.0, 1};
  const Color plain = Color{75 / 255.0, 55 / 255.0, 39 / 255.0, 1};
  // Only the first cell is tappable, so its link colour showing up on the plain cells proves that
  // it was carried over from there.
  grid->tappable = {{0, 0}};
  grid->offered = {Op::addAction};
  show();
  for (long row = 0; row < 3; ++row) {
    for (long column = 0; column < 2; ++column) {
      EXPECT_EQ(rgba(titleColour(column, row)), rgba(link)) << "the first cell's colour for r" << row << "c" << column;
    }
  }
  // Offered but answering none: each cell's own default.
  grid->offered.insert(Op::contentColorOfCell);
  // Builds again so that the form asks the grid with the colour operation now on offer.
  form->buildForm();
  EXPECT_EQ(rgba(titleColour(0, 0)), rgba(link));
  EXPECT_EQ(rgba(titleColour(1, 0)), rgba(plain));
  EXPECT_EQ(rgba(titleColour(1, 2)), rgba(plain));
  EXPECT_EQ(rgba(form->itemAtColumnInRow(0, 0)->titleColorForState(ControlState::highlighted)),
            rgba(link.withAlpha(0.4)));
}

TEST_F(KVFormViewTest, AlignedModesPlaceTheTitleAtTheMargin) {
  // "r0c0" is 4 characters of 12 points: 24 points wide.
  struct Case {
    long mode;
    double x, width;
  };
  // Mode 1 puts the title 5 points from the left, mode 2 ends it 5 points before the right edge of
  // the 80-point column (80 - 5 - 24 = 51), and mode 0 lets the label fill the cell and ignores
  // the margin.
  for (const Case c : {Case{1, 5, 24}, Case{2, 80 - 5 - 24, 24}, Case{0, 0, 80}}) {
    form->setModeWithMargin(c.mode, 5);
    form->setDataSource(grid);
    form->buildForm();
    auto label = form->itemAtColumnInRow(0, 0)->titleLabel();
    EXPECT_EQ(label->frame().origin.x, c.x) << "mode " << c.mode;
    EXPECT_EQ(label->frame().size.width, c.width) << "mode " << c.mode;
  }
}

TEST_F(KVFormViewTest, RebuildingReplacesCellsAndFooter) {
  grid->offered = {Op::footer, Op::borderColor};
  grid->footerView = View::create(Rect::make(0, 0, 10, 30));
  show();
  // Three rows of 20 plus the footer's 30 make 90. The footer keeps its height but is moved below
  // the rows and widened from 10 to 200.
  EXPECT_EQ(form->frame().size, (Size{200, 90}));
  EXPECT_EQ(grid->footerView->frame(), Rect::make(0, 60, 200, 30));
  EXPECT_EQ(grid->footerView->layer()->borderWidth(), 0.5);

  grid->rows = 2;
  grid->footerView = View::create(Rect::make(0, 0, 10, 15));
  form->buildForm();
  // Old cells or the first footer left behind would raise this count above 5. The height checked
  // below is 2 * 20 + 15 = 55.
  EXPECT_EQ(form->subviews().size(), 2u * 2u + 1u) << "one set of cells and one footer";
  EXPECT_EQ(form->itemAtColumnInRow(0, 2), nullptr);
  EXPECT_EQ(form->footer(), grid->footerView);
  EXPECT_EQ(form->frame().size, (Size{200, 55}));
}

// Tags leave two digits for the column. With 100 columns some would repeat: column 99 is the last
// that fits, and the form already refuses a count of 100, while 99 columns in 2 rows give 198
// cells.
TEST_F(KVFormViewTest, CountsThatWouldCollideOrAreNegativeGiveAnEmptyForm) {
  struct Case {
    const char* name;
    long rows;
    long columns;
    size_t cells;
  };
  const Case cases[] = {
      {"100 columns", 2, 100, 0},
      {"negative rows", -1, 2, 0},
      {"negative columns", 2, -3, 0},
      {"99 columns", 2, 99, 198},
  };
  // Starts from a filled form, so an empty result also shows that the earlier cells were removed.
  show();
  for (const Case& c : cases) {
    grid->rows = c.rows;
    grid->columnsOverride = c.columns;
    form->buildForm();
    EXPECT_EQ(form->subviews().size(), c.cells) << c.name;
  }
  // Relies on the 99-column case being the last one in the table, since it reads the form that
  // case left behind.
  EXPECT_EQ(form->itemAtColumnInRow(98, 1)->tag(), 10000 + 100 + 98);
}

}  // namespace
