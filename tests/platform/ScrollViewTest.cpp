/*
 * Drives scroll views in a simulated window with a finger or from code and checks where the offset
 * ends and what the delegate hears on the way. A test builds a Fixture, makes a scroll view in it,
 * then drags, zooms or sets an offset; the shared recorder writes the delegate calls down as
 * strings to compare. Moves made by the driver have run their course when it returns, while
 * animated moves from code need the world's clock to be advanced by hand. The tables of cases take
 * a fresh Fixture per case, so no offset or event leaks into the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/LayerActivity.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "support/CallRecorder.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Writes down every event, a run of didScroll as one.
class Recorder : public ScrollViewDelegate {
 public:
  tarlin::test::CallRecorder events;
  // When set, replaces the target the scroll view proposes as the finger lifts; when empty, the
  // proposal stands.
  std::optional<Point> redirect;
  // Two levels of "no": an empty optional stands for a delegate without the method, a null pointer
  // inside it for a delegate that answers with no view. The zoom test tells them apart.
  std::optional<std::shared_ptr<View>> zoomView;

  void note(const std::string& event) {
    // Drops a didScroll just when the one before it was also a didScroll. The number of steps in a
    // drag or glide thus does not matter to the expected lists, yet scrolling before and after
    // another event still shows up twice.
    if (event == "didScroll" && events.last() == event) return;
    events.add(event);
  }
  void scrollViewDidScroll(ScrollView&) override { note("didScroll"); }
  void scrollViewWillBeginDragging(ScrollView&) override { note("willBeginDragging"); }
  void scrollViewWillEndDraggingWithVelocityTargetContentOffset(ScrollView&, const Point&, Point& target) override {
    note("willEndDragging");
    if (redirect) target = *redirect;
  }
  void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool decelerate) override {
    note(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { note("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { note("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { note("didEndScrollingAnimation"); }
  std::optional<std::shared_ptr<View>> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
  void scrollViewWillBeginZooming(ScrollView&, View*) override { note("willBeginZooming"); }
  // to_string writes six decimals, so the first four characters of a scale below 10 are two
  // decimals: 1.5 becomes "1.50".
  void scrollViewDidZoom(ScrollView& s) override { note("didZoom " + std::to_string(s.zoomScale()).substr(0, 4)); }
  void scrollViewDidEndZoomingWithViewAtScale(ScrollView&, View*, double scale) override {
    note("didEndZooming " + std::to_string(scale).substr(0, 4));
  }
};

// Refuses offsets above the top and counts every offset it was given.
class GuardedScrollView : public ScrollView {
 public:
  using ScrollView::ScrollView;
  std::vector<Point> asked;
  void setContentOffset(const Point& offset, bool animated) override {
    // Written down before the refusal, so the list also holds the offsets that were turned away.
    asked.push_back(offset);
    if (offset.y < 0) return;
    ScrollView::setContentOffset(offset, animated);
  }
};

struct Fixture {
  UiWorld world;
  // Built from the world's key window, so world has to be declared before it.
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

  // With the default content the vertical range is 0 to 2000 - 600 = 1400, and there is none
  // sideways, as the content is as wide as the view. The type parameter lets a test put in a
  // subclass with the same constructor.
  template <class T = ScrollView>
  std::shared_ptr<T> make(Size content = {375, 2000}) {
    auto scroll = std::make_shared<T>(Rect::make(0, 0, 375, 600));
    scroll->setContentSize(content);
    scroll->delegate = recorder;
    world.keyWindow()->addSubview(scroll);
    return scroll;
  }
};

TEST(ScrollViewTest, DragsAndDecelerationsTellTheDelegateInOrder) {
  struct Case {
    const char* name;
    Point fingerMove;
    // Where the glide would come to rest if nothing stopped it; empty when the finger lifts
    // without a throw.
    std::optional<Point> decelerateTo;
    Point end;
    std::vector<std::string> events;
  };
  // The offset moves against the finger: 100 up gives +100. A glide aimed at 5000 is cut to the
  // end of the range, 1400. In the last case there is no throw, yet didEndDragging reports a
  // deceleration, because the way back from beyond the top counts as one.
  const std::vector<Case> cases = {
      {"drag and stop",
       {0, -100},
       std::nullopt,
       {0, 100},
       {"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging"}},
      {"drag and glide on",
       {0, -100},
       Point{0, 700},
       {0, 700},
       {"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(decelerate)", "willBeginDecelerating",
        "didScroll", "didEndDecelerating"}},
      {"a glide past the end stops at the end",
       {0, -100},
       Point{0, 5000},
       {0, 1400},
       {"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(decelerate)", "willBeginDecelerating",
        "didScroll", "didEndDecelerating"}},
      {"pulled past the top springs back",
       {0, 80},
       std::nullopt,
       {0, 0},
       {"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(decelerate)", "willBeginDecelerating",
        "didScroll", "didEndDecelerating"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto scroll = f.make();
    // Stops the whole test when the drag could not be made, since the lists compared below would
    // then say nothing about the scroll view.
    ASSERT_TRUE(f.driver.drag(scroll, c.fingerMove, c.decelerateTo)) << c.name;
    EXPECT_EQ(f.recorder->events.calls(), c.events) << c.name;
    EXPECT_EQ(scroll->contentOffset(), c.end) << c.name;
    EXPECT_FALSE(scroll->isDragging() || scroll->isDecelerating() || scroll->isTracking()) << c.name;
  }
}

TEST(ScrollViewTest, BouncesPagingInsetsAndTheDelegatesTarget) {
  {
    Fixture f;
    auto scroll = f.make();
    // The offset is back at 0 when drag returns, so the pull past the top can be seen just from
    // inside, through an observer. Its lowest value is the deepest point: 80 of finger travel
    // gives -40.
    std::vector<double> during;
    scroll->addContentOffsetObserver([&](ScrollView& s) { during.push_back(s.contentOffset().y); });
    f.driver.drag(scroll, {0, 80});
    ASSERT_FALSE(during.empty());
    EXPECT_DOUBLE_EQ(*std::min_element(during.begin(), during.end()), -40) << "past the top at half the distance";
  }
  {
    Fixture f;
    auto scroll = f.make();
    scroll->setBounces(false);
    // A top inset of 30 moves the start of the range to -30. The finger asks for more than that,
    // and with no bounce there is nothing to spring back from, so the drag ends without a
    // deceleration.
    scroll->setContentInset({30, 0, 0, 0});
    f.driver.drag(scroll, {0, 80});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -30})) << "no bounce: stops at the inset";
    EXPECT_EQ(f.recorder->events.last(), "didEndDragging");
  }
  {
    Fixture f;
    // Four pages of 375, with offsets 0 to 1500 - 375 = 1125.
    auto scroll = f.make({375 * 4, 600});
    scroll->setPagingEnabled(true);
    // 150 is less than half a page, so rounding to the nearest page would go back to 0; the test
    // expects the next page all the same.
    f.driver.drag(scroll, {-150, 0});
    EXPECT_EQ(scroll->contentOffset(), (Point{375, 0})) << "a flick turns one page";
    // The aim of 1900 lies beyond the last page, which begins at 1125, so the glide has to end
    // there.
    f.driver.drag(scroll, {-40, 0}, Point{1900, 0});
    EXPECT_EQ(scroll->contentOffset(), (Point{1125, 0})) << "a glide ends on a page, within the range";
  }
  {
    Fixture f;
    auto scroll = f.make();
    // The drag alone would leave the offset at 100. The delegate's target is followed although the
    // finger lifted without a throw.
    f.recorder->redirect = Point{0, 250};
    f.driver.drag(scroll, {0, -100});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 250})) << "the delegate moved the target";
  }
  {
    Fixture f;
    auto scroll = f.make();
    scroll->setScrollEnabled(false);
    f.driver.drag(scroll, {0, -100}, Point{0, 700});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(f.recorder->events.calls().empty());
  }
}

// Each inset widens the range on its own side only; a content no wider than
// the view still scrolls sideways by its insets, under the finger too.
TEST(ScrollViewTest, AScrollStopsAtTheEndTheInsetOfThatSideMoves) {
  // The range on an axis runs from minus the leading inset to content - view + trailing inset. The
  // glides aim far beyond it, so the end they reach is the limit itself.
  struct Case {
    const char* name;
    Size content;
    EdgeInsets inset;  // top, left, bottom, right
    Point finger;
    std::optional<Point> glide;
    Point end;
  };
  // Four different values, so that a mixed-up side shows. With content of 750 by 1200 the range is
  // -20 to 750 - 375 + 40 = 415 sideways and -10 to 1200 - 600 + 30 = 630 down.
  const EdgeInsets all{10, 20, 30, 40};
  const std::vector<Case> cases = {
      {"right, no inset", {750, 1200}, {}, {-100, 0}, Point{5000, 0}, {375, 0}},
      {"right", {750, 1200}, all, {-100, 0}, Point{5000, 0}, {415, 0}},
      {"left", {750, 1200}, all, {100, 0}, Point{-5000, 0}, {-20, 0}},
      {"bottom", {750, 1200}, all, {0, -100}, Point{0, 5000}, {0, 630}},
      {"top", {750, 1200}, all, {0, 100}, Point{0, -5000}, {0, -10}},
      {"as wide as the view, pulled by its right inset", {375, 1200}, {0, 0, 0, 40}, {-100, 0}, std::nullopt, {40, 0}},
      {"as wide as the view, pulled by its left inset", {375, 1200}, {0, 40, 0, 0}, {100, 0}, std::nullopt, {-40, 0}},
      {"as wide as the view without insets", {375, 1200}, {}, {-100, 0}, std::nullopt, {0, 0}},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto scroll = f.make(c.content);
    scroll->setContentInset(c.inset);
    f.driver.drag(scroll, c.finger, c.glide);
    EXPECT_EQ(scroll->contentOffset(), c.end) << c.name;
  }
}

// A subclass can hold a limit by overriding setContentOffset, because finger moves, glides and the
// spring back all go through that virtual method. A path that wrote the offset directly would slip
// past the guard, and its steps would be absent from asked.
TEST(ScrollViewTest, EveryOffsetChangePassesTheOneSetter) {
  Fixture f;
  auto scroll = f.make<GuardedScrollView>();
  f.driver.drag(scroll, {0, -100}, Point{0, 400});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 400}));
  EXPECT_GT(scroll->asked.size(), 10u) << "each move and each deceleration step";
  EXPECT_EQ(scroll->asked.back(), (Point{0, 400}));

  // Forgets the first drag, so that the negative offset looked for below must come from the
  // second.
  scroll->asked.clear();
  // From 400, a pull of 600 goes well beyond the top. The guard leaves the offset unchanged for
  // such requests, so it must not have dropped below 0 at the end.
  f.driver.drag(scroll, {0, 600});
  EXPECT_GE(scroll->contentOffset().y, 0) << "the refusal holds while dragging and springing back";
  EXPECT_TRUE(std::any_of(scroll->asked.begin(), scroll->asked.end(), [](const Point& p) { return p.y < 0; }))
      << "the drag past the top asked the setter";
}

TEST(ScrollViewTest, AnimatedMovesStepOnTheClockAndReportEachStep) {
  Fixture f;
  auto scroll = f.make();
  std::vector<double> offsets;
  // Unlike the recorder, the observer keeps each step of the move, which makes the count and the
  // shape of the curve testable.
  scroll->addContentOffsetObserver([&](ScrollView& s) { offsets.push_back(s.contentOffset().y); });
  scroll->setContentOffset({0, 300}, true);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})) << "the move starts on the clock, not at once";
  EXPECT_TRUE(scroll->isMovingAnimated());
  EXPECT_TRUE(f.recorder->events.calls().empty());
  f.world.advance(ScrollView::kGlideDuration / 2);
  EXPECT_NEAR(scroll->contentOffset().y, 150, 1) << "half way at half time on an ease-in-ease-out curve";
  EXPECT_EQ(f.recorder->events.calls(), (std::vector<std::string>{"didScroll"}));
  // A hair beyond the end: two halves need not add up to the whole once the
  // clock has run for a while (earlier tests in the process move it).
  f.world.advance(ScrollView::kGlideDuration / 2 + 1e-6);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
  EXPECT_EQ(f.recorder->events.calls(), (std::vector<std::string>{"didScroll", "didEndScrollingAnimation"}));
  // Rounded because the quotient of two doubles may fall just short of a whole number, which a
  // plain cast would cut down by one.
  EXPECT_EQ(offsets.size(), static_cast<size_t>(std::lround(ScrollView::kGlideDuration / ScrollView::kGlideStep)))
      << "one didScroll a step";
  EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
  // The step lengths are compared, not the offsets: the eighth step on the way must be longer than
  // the first.
  EXPECT_LT(offsets[1] - offsets[0], offsets[8] - offsets[7]) << "slow at the start";
  EXPECT_FALSE(scroll->isMovingAnimated());
  scroll->setContentOffset({0, 300}, false);
  EXPECT_EQ(f.recorder->events.size(), 2u) << "no change, no event";

  // Setting the offset it has stops a move where it is, with no end event.
  f.recorder->events.clear();
  scroll->setContentOffset({0, 900}, true);
  f.world.advance(ScrollView::kGlideDuration / 3);
  // Read from the view rather than computed, so the call below sets exactly the offset it has,
  // whatever the curve gives at a third of the time.
  const Point stopped = scroll->contentOffset();
  scroll->setContentOffset(stopped, false);
  // Long enough for the stopped move to have finished, had it gone on; the offset and the single
  // didScroll show that it did not.
  f.world.advance(ScrollView::kGlideDuration);
  EXPECT_EQ(scroll->contentOffset(), stopped);
  EXPECT_EQ(f.recorder->events.calls(), (std::vector<std::string>{"didScroll"}));

  // A NaN or infinite coordinate is refused with one console line and the old offset stays. One
  // call is animated and the other is not, so both ways in are covered.
  auto console = platform::Console::capture();
  scroll->setContentOffset({NAN, 10}, true);
  scroll->setContentOffset({0, INFINITY}, false);
  EXPECT_EQ(console.lines().size(), 2u);
  EXPECT_EQ(scroll->contentOffset(), stopped);
}

TEST(ScrollViewTest, ScrollRectToVisibleMovesJustEnough) {
  struct Case {
    const char* name;
    Point from;
    Rect rect;
    Point to;
  };
  // The view is 600 high. A rectangle ending at 950 needs 950 - 600 = 350. One of height 900
  // cannot fit, so its top, 700, goes to the top. One ending at 2030 would need 1430, which is cut
  // to the end of the range, 1400.
  for (const auto& c : std::vector<Case>{
           {"already shown", {0, 100}, Rect::make(0, 200, 10, 10), {0, 100}},
           {"below: its bottom at the bottom", {0, 0}, Rect::make(0, 900, 10, 50), {0, 350}},
           {"above: its top at the top", {0, 500}, Rect::make(0, 300, 10, 50), {0, 300}},
           {"taller than the view: its top", {0, 0}, Rect::make(0, 700, 10, 900), {0, 700}},
           {"past the end: the end", {0, 0}, Rect::make(0, 1990, 10, 40), {0, 1400}},
       }) {
    Fixture f;
    auto scroll = f.make();
    scroll->setContentOffset(c.from);
    // Drops what the move to the starting offset reported, so the last check of the case sees just
    // the events of scrollRectToVisible: none exactly when nothing had to move.
    f.recorder->events.clear();
    scroll->scrollRectToVisible(c.rect, true);
    f.world.advance(ScrollView::kGlideDuration);
    EXPECT_EQ(scroll->contentOffset(), c.to) << c.name;
    EXPECT_EQ(f.recorder->events.calls().empty(), c.from == c.to) << c.name;
  }
}

TEST(ScrollViewTest, ZoomNeedsAViewAndStaysInItsRange) {
  struct Case {
    const char* name;
    // Copied into the recorder's zoomView: an empty optional, a null view, or a real one.
    std::optional<std::shared_ptr<View>> answer;
    bool zooms;
  };
  auto image = View::create(Rect::make(0, 0, 100, 50));
  for (const auto& c : std::vector<Case>{{"not implemented", std::nullopt, false},
                                         {"answers none", std::shared_ptr<View>(), false},
                                         {"answers a view", image, true}}) {
    Fixture f;
    auto scroll = f.make({100, 50});
    scroll->addSubview(image);
    f.recorder->zoomView = c.answer;
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(2);
    // The pinch asks for 3, above the maximum of 2. It gets there in four steps of 0.5 from 1, and
    // once it ends the scale falls back to 2.
    f.driver.zoom(scroll, 3);
    if (!c.zooms) {
      EXPECT_TRUE(f.recorder->events.calls().empty()) << c.name;
      EXPECT_EQ(scroll->zoomScale(), 1) << c.name;
      continue;
    }
    EXPECT_EQ(f.recorder->events.calls(),
              (std::vector<std::string>{"willBeginZooming", "didZoom 1.50", "didZoom 2.00", "didZoom 2.50",
                                        "didZoom 3.00", "didZoom 2.00", "didEndZooming 2.00"}))
        << "past the range while pinching, back to it at the end";
    // The content size grows with the scale: 100 by 50 at scale 2 is 200 by 100.
    EXPECT_EQ(scroll->contentSize(), (Size{200, 100}));
    scroll->setZoomScale(0.1);
    EXPECT_EQ(scroll->zoomScale(), 0.5) << "cut to the minimum";
    // Without the zoom bounce the pinch stops at the maximum, so no step back is needed at the
    // end. The last event is didEndZooming, and the one before it is the final didZoom.
    scroll->bouncesZoom = false;
    f.recorder->events.clear();
    f.driver.zoom(scroll, 9);
    EXPECT_EQ(f.recorder->events.calls().at(f.recorder->events.size() - 2), "didZoom 2.00") << "never past the maximum";
  }
}

}  // namespace

namespace {

// The finger lands on the list, which covers the visible page, though the drag is aimed at the
// pager. The list takes it when it can scroll in the main direction of the move; otherwise the
// pager does. The part of the move across that direction is dropped where the view that takes it
// has no room: {8, -120} moves the list by 120 down and 0 sideways.
TEST(ScrollViewTest, NestedViewsOfCrossedDirectionsEachTakeTheirOwnDrags) {
  struct Case {
    const char* name;
    Size innerContent;
    Point fingerMove;
    Point outerEnd, innerEnd;
  };
  // A sideways pager of three pages holding a list on its middle page.
  const Case cases[] = {
      {"sideways turns the pager", {375, 2000}, {-120, 10}, {495, 0}, {0, 0}},
      {"up scrolls the list", {375, 2000}, {8, -120}, {375, 0}, {0, 120}},
      {"mostly sideways, a little down", {375, 2000}, {-100, 60}, {475, 0}, {0, 0}},
      {"a list that scrolls both ways takes every drag", {800, 2000}, {-120, 10}, {375, 0}, {120, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    auto outer = f.make(Size{3 * 375, 600});
    // Shows the middle page, where the list lies. Paging is not turned on, so the pager stays
    // where the finger leaves it: 375 + 120 = 495 in the first case.
    outer->setContentOffset({375, 0});
    auto inner = std::make_shared<ScrollView>(Rect::make(375, 0, 375, 600));
    inner->setContentSize(c.innerContent);
    // In the last case the finger also goes 10 down, which would pull the list past its top; with
    // no bounce its offset stays at 0 there.
    inner->setBounces(false);
    outer->addSubview(inner);
    f.world.settle();
    ASSERT_TRUE(f.driver.drag(outer, c.fingerMove));
    EXPECT_EQ(outer->contentOffset(), c.outerEnd);
    EXPECT_EQ(inner->contentOffset(), c.innerEnd);
  }
}

// Content scrolled past a scroll view's edge is not drawn outside it, as on
// the phone: a header above a list stays clear of the rows going under it;
// and a glide counts as a motion until it ends, so a display waiting for the
// screen to settle waits for it.
TEST(ScrollViewTest, ContentShowsOnlyInsideAndAGlideIsAMotion) {
  Fixture f;
  f.world.keyWindow()->setBackgroundColor(Color::white());
  auto scroll = f.make();
  // The view now covers 100 to 500 on the screen. At offset 100 the row, 200 high, would span 0 to
  // 200 there if nothing cut it off, so y = 150 must show it and y = 50 must show the white
  // window.
  scroll->setFrame(Rect::make(0, 100, 375, 400));
  auto row = View::create(Rect::make(0, 0, 375, 200));
  row->setBackgroundColor(Color{1, 0, 0, 1});
  scroll->addSubview(row);
  scroll->setContentOffset({0, 100}, false);
  f.world.settle();
  // At scale 1 a pixel is a point, so the positions below can be read as window coordinates.
  const auto image = Renderer::imageOfScreen(1, currentMediaTime());
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.value().pixel(10, 150), (platform::graphics::Rgba{255, 0, 0, 255})) << "the row inside";
  EXPECT_EQ(image.value().pixel(10, 50), (platform::graphics::Rgba{255, 255, 255, 255})) << "not above the list";

  // The counter is not tied to this scroll view, so the test first makes sure that nothing else is
  // moving.
  EXPECT_EQ(motionsRunning(), 0);
  scroll->setContentOffset({0, 400}, true);
  EXPECT_EQ(motionsRunning(), 1);
  f.world.advance(ScrollView::kGlideDuration + 1e-6);
  EXPECT_EQ(motionsRunning(), 0) << "the glide ended";
  scroll->setContentOffset({0, 900}, true);
  // No time passes between the two calls: the motion has to end in the call itself, not at the
  // next clock step.
  scroll->setContentOffset(scroll->contentOffset(), false);
  EXPECT_EQ(motionsRunning(), 0) << "a glide stopped in code ends its motion";
}

}  // namespace
