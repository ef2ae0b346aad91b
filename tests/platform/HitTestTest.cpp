/*
 * Tests how touches find their view and what they set off there, and which views count as shown on
 * the screen. Each test builds a small tree in the key window of a simulated UI world, then asks
 * the window which view lies at a point or lets the driver play a finger on it. Touches pass to
 * controls and gesture recognisers, whose actions write to local counters and logs that the test
 * compares. The later tests look views up by identifier or text and ask whether a touch would
 * reach them. Whatever outlives a case, such as a global hook or a window in front, has to be
 * undone before the next one.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShownViews.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiQuery.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiQuery;

// The world must stay the first member: members are initialised in order of declaration, and the
// driver and the window are both taken from it.
class HitTestTest : public ::testing::Test {
 protected:
  tarlin::test::UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Window> window = world.keyWindow();
};

TEST_F(HitTestTest, TapsReachOnlyWhatAFingerWould) {
  auto panel = View::create(Rect::make(0, 0, 200, 200));
  auto target = View::create(Rect::make(50, 50, 100, 100));
  target->setAccessibilityIdentifier("target");
  window->addSubview(panel);
  panel->addSubview(target);

  // One change to the tree, how to take it back, and whether the target is still hit with the
  // change in place.
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<void()> undo;
    bool reachesTarget;
  };
  // Shared by two cases, which put it in front of the target and then behind it. Each takes it out
  // again, so it can be added anew.
  std::shared_ptr<View> cover = View::create(Rect::make(0, 0, 200, 200));
  const Case cases[] = {
      {"plain", [] {}, [] {}, true},
      {"hidden", [&] { target->setHidden(true); }, [&] { target->setHidden(false); }, false},
      {"inside a hidden view", [&] { panel->setHidden(true); }, [&] { panel->setHidden(false); }, false},
      {"alpha 0.01 is transparent", [&] { target->setAlpha(0.01); }, [&] { target->setAlpha(1); }, false},
      {"alpha 0.02 is not", [&] { target->setAlpha(0.02); }, [&] { target->setAlpha(1); }, true},
      {"not interactive", [&] { target->setUserInteractionEnabled(false); },
       [&] { target->setUserInteractionEnabled(true); }, false},
      {"covered by a later sibling", [&] { panel->addSubview(cover); }, [&] { cover->removeFromSuperview(); }, false},
      {"a sibling behind does not cover", [&] { panel->insertSubviewAtIndex(cover, 0); },
       [&] { cover->removeFromSuperview(); }, true},
      {"a label in front lets touches through", [&] { panel->addSubview(Label::create(Rect::make(0, 0, 200, 200))); },
       [&] { panel->subviews().back()->removeFromSuperview(); }, true},
  };
  for (const Case& c : cases) {
    c.change();
    // (100, 100) is the middle of both the panel and the target, so only the change decides what
    // is hit.
    auto hit = window->hitTest({100, 100});
    EXPECT_EQ(hit == target, c.reachesTarget) << c.name << ": got " << (hit ? hit->className() : "none");
    // All cases share one tree; a change left in place would alter the outcome of those after it.
    c.undo();
  }
}

TEST_F(HitTestTest, HitTestingFollowsTransformsAndScrolledBounds) {
  // The centre is (150, 110). Turned about it, the box covers x from 140 to 160 and y from 60 to
  // 160, so (150, 150) is now inside, while (180, 110), inside the unturned frame, falls to the
  // window.
  auto box = View::create(Rect::make(100, 100, 100, 20));
  window->addSubview(box);
  box->setTransform(
      platform::graphics::AffineTransform::rotation(std::acos(-1.0) / 2));  // upright now: 20 wide, 100 high
  EXPECT_EQ(window->hitTest({150, 150}), box);
  EXPECT_EQ(window->hitTest({180, 110}), window);
  // With no view named, the point is in window coordinates. It lies 40 below the centre, which is
  // 40 along the box's own x axis after the quarter turn: 50 + 40 = 90, and y stays at the middle,
  // 10.
  const Point inside = box->convertPointFromView({150, 150}, nullptr);
  EXPECT_NEAR(inside.x, 90, 1e-9);
  EXPECT_NEAR(inside.y, 10, 1e-9);

  auto scroll = View::create(Rect::make(0, 300, 100, 100));
  auto content = View::create(Rect::make(0, 150, 100, 50));
  // Moving the bounds' origin shifts what is inside: the content appears from 300 + 150 - 120 =
  // 330 to 380. So y = 340 hits it, and y = 310 finds only the scrolling view.
  scroll->setBounds(Rect::make(0, 120, 100, 100));  // scrolled down by 120
  window->addSubview(scroll);
  scroll->addSubview(content);
  EXPECT_EQ(window->hitTest({50, 340}), content);
  EXPECT_EQ(window->hitTest({50, 310}), scroll);
}

TEST_F(HitTestTest, ThePointInsideHookGrowsEveryViewsArea) {
  auto small = Button::create(Rect::make(100, 100, 20, 20));
  window->addSubview(small);
  EXPECT_EQ(window->hitTest({95, 110}), window);
  // The hook replaces the inside test for all views at once, the window included, so it must work
  // from the bounds of the view it is given.
  View::setPointInsideHook([](const View& v, const Point& p) {
    const Rect b = v.bounds();
    // For the 20-point button the margin is (44 - 20) / 2 = 12 on each side, so its area starts at
    // x = 88. The lower limit of 0 keeps views larger than 44 from shrinking.
    const double dx = std::max(0.0, 44 - b.size.width) / 2, dy = std::max(0.0, 44 - b.size.height) / 2;
    return b.inset({-dy, -dx, -dy, -dx}).contains(p);
  });
  EXPECT_EQ(window->hitTest({89, 110}), small) << "11 points outside";
  EXPECT_EQ(window->hitTest({87, 110}), window) << "13 points outside";
  // The hook is static, not part of the fixture. Left set, it would change hit testing in later
  // tests of the same process.
  View::setPointInsideHook(nullptr);
}

TEST_F(HitTestTest, ButtonsRunTheirActionsOnlyWhenEnabledAndShown) {
  auto button = Button::create(Rect::make(10, 10, 80, 44));
  button->setTitle("Save", ControlState::normal);
  window->addSubview(button);
  std::string ran;
  button->addAction([&ran] { ran += "a"; });
  button->addAction([&ran] { ran += "b"; });
  EXPECT_TRUE(driver.tap(UiQuery(window).text("Save").kindOf("Button").one()));
  // Actions run in the order they were added, once each per tap.
  EXPECT_EQ(ran, "ab");

  button->setEnabled(false);
  ran.clear();
  EXPECT_TRUE(driver.tap(button)) << "a disabled button still takes the touch";
  EXPECT_EQ(ran, "");
  button->setEnabled(true);
  window->setHidden(false);
  button->setHidden(true);
  // The point lies within the button's frame, but a hidden button is passed over and the touch
  // goes to the window behind it.
  EXPECT_EQ(driver.tapAt({50, 30}), window);
  EXPECT_EQ(ran, "");
}

TEST_F(HitTestTest, ControlEventsTrackTheFinger) {
  auto button = Button::create(Rect::make(0, 0, 100, 100));
  window->addSubview(button);
  std::vector<std::string> events;
  std::vector<bool> highlights;
  button->addAction([&](Control&) { events.push_back("down"); }, kTouchDown);
  button->addAction([&](Control&) { events.push_back("inside"); }, kTouchUpInside);
  button->addAction([&](Control&) { events.push_back("outside"); }, kTouchUpOutside);
  button->addStateObserver([&](Control& c) { highlights.push_back(c.isHighlighted()); });
  // The finger goes down inside the button and lifts far outside it, so the release is reported as
  // outside and no action for a release inside runs.
  driver.pan({50, 50}, {300, 300});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "outside"}));
  // Highlighted while the finger is on the button and cleared once; the further moves outside add
  // no entries.
  EXPECT_EQ(highlights, (std::vector<bool>{true, false})) << "told only on change";

  auto owner = std::make_shared<int>(0);
  button->addTarget(
      owner, [&](Control&) { events.push_back("target"); }, kTouchUpInside);
  // This was the only reference to the owner, so the registration does not keep it alive. The
  // plain actions, tied to no owner, still run.
  owner.reset();
  events.clear();
  driver.tap(button);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "inside"})) << "a released target's action does not run";
}

TEST_F(HitTestTest, AControlWinsOverATapRecognizerOnAnAncestor) {
  auto panel = View::create(Rect::make(0, 0, 300, 300));
  auto button = Button::create(Rect::make(0, 0, 100, 100));
  // The switch is created with an empty size, yet the tap below lands on it: it brings its own
  // size.
  auto toggle = Switch::create(Rect::make(200, 200, 0, 0));
  window->addSubview(panel);
  panel->addSubview(button);
  panel->addSubview(toggle);
  int panelTaps = 0, buttonTaps = 0, changes = 0;
  auto tap = TapGestureRecognizer::create();
  tap->addAction([&](GestureRecognizer&) { ++panelTaps; });
  panel->addGestureRecognizer(tap);
  button->addAction([&] { ++buttonTaps; });
  toggle->addAction([&](Control&) { ++changes; }, kValueChanged);

  driver.tap(button);
  driver.tap(toggle);
  EXPECT_EQ(buttonTaps, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(panelTaps, 0);
  // Inside the panel but clear of both controls, which shows that the recogniser works and that
  // the controls were what held it back.
  driver.tapAt({150, 50});
  EXPECT_EQ(panelTaps, 1);
  button->setEnabled(false);
  driver.tap(button);
  EXPECT_EQ(panelTaps, 2) << "a disabled control leaves the tap to the recogniser";
}

TEST_F(HitTestTest, RecognizersRecognizeTheirGestures) {
  using State = GestureRecognizer::State;
  auto pad = View::create(Rect::make(0, 0, 375, 400));
  window->addSubview(pad);
  std::vector<std::string> log;
  auto longPress = LongPressGestureRecognizer::create();
  auto pan = PanGestureRecognizer::create();
  auto swipe = SwipeGestureRecognizer::create();
  swipe->direction = kSwipeLeft;
  auto edge = ScreenEdgePanGestureRecognizer::create();
  // All four write to one log, but they are attached to the pad one at a time, so they do not
  // compete for a touch.
  for (const auto& r : std::vector<std::shared_ptr<GestureRecognizer>>{longPress, pan, swipe, edge}) {
    r->addAction([&log](GestureRecognizer& g) {
      // Indexed by the numeric value of the state, so these names must stay in the order of the
      // enum.
      static const char* names[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
      log.push_back(std::string(g.className()) + " " + names[static_cast<int>(g.state())]);
    });
  }
  pad->addGestureRecognizer(longPress);

  driver.longPress(pad, 0.6);
  EXPECT_EQ(log, (std::vector<std::string>{"LongPressGestureRecognizer began", "LongPressGestureRecognizer ended"}));
  log.clear();
  driver.longPress(pad, 0.4);
  EXPECT_TRUE(log.empty()) << "lifted before half a second";
  // A long press given up early ends as failed, a state its action is not told about.
  EXPECT_EQ(longPress->state(), State::failed);

  pad->removeGestureRecognizer(longPress);
  pad->addGestureRecognizer(pan);
  driver.pan({100, 100}, {160, 100}, 6);
  // Began and ended alone would make two entries; at least one change must lie between them.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.front(), "PanGestureRecognizer began");
  EXPECT_EQ(log.back(), "PanGestureRecognizer ended");
  // The translation can still be read after the gesture has ended: 160 - 100 = 60 across and
  // nothing down.
  EXPECT_EQ(pan->translationInView(pad.get()), (Point{60, 0}));
  log.clear();
  driver.pan({100, 100}, {105, 100}, 3);
  EXPECT_TRUE(log.empty()) << "five points is no pan";

  pad->removeGestureRecognizer(pan);
  pad->addGestureRecognizer(swipe);
  driver.swipe(pad, kSwipeRight);
  EXPECT_TRUE(log.empty()) << "the wrong direction";
  driver.swipe(pad, kSwipeLeft);
  // A swipe is reported once, when it is complete, with no began or changed before it.
  EXPECT_EQ(log, (std::vector<std::string>{"SwipeGestureRecognizer ended"}));
  log.clear();

  pad->removeGestureRecognizer(swipe);
  pad->addGestureRecognizer(edge);
  driver.pan({100, 100}, {200, 100});
  EXPECT_TRUE(log.empty()) << "not from the edge";
  // The same kind of movement as the one before, but starting 5 points from the left edge instead
  // of 100.
  driver.pan({5, 100}, {100, 100});
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "ScreenEdgePanGestureRecognizer began");
}

// A delegate whose answers the test switches between gestures. As created it lets its recogniser
// begin but not share a touch.
struct Refuse : GestureRecognizerDelegate {
  bool begin = true, together = false;
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
  bool gestureRecognizerShouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer&) override {
    return together;
  }
};

TEST_F(HitTestTest, DelegatesDecideBeginningAndRecognisingTogether) {
  auto outer = View::create(Rect::make(0, 0, 300, 300));
  auto inner = View::create(Rect::make(0, 0, 200, 200));
  window->addSubview(outer);
  outer->addSubview(inner);
  int innerPans = 0, outerPans = 0;
  auto innerPan = PanGestureRecognizer::create(), outerPan = PanGestureRecognizer::create();
  // Counts only the began state, so one pan adds 1 however many moves it reports.
  innerPan->addAction([&](GestureRecognizer& g) { innerPans += g.state() == GestureRecognizer::State::began; });
  outerPan->addAction([&](GestureRecognizer& g) { outerPans += g.state() == GestureRecognizer::State::began; });
  inner->addGestureRecognizer(innerPan);
  outer->addGestureRecognizer(outerPan);
  auto delegate = std::make_shared<Refuse>();
  innerPan->delegate = delegate;

  driver.pan({50, 50}, {150, 50});
  EXPECT_EQ(innerPans, 1);
  EXPECT_EQ(outerPans, 0) << "the deeper recogniser wins";
  // Only the inner recogniser has a delegate, so consent from one of the two is enough for both to
  // begin.
  delegate->together = true;
  driver.pan({50, 50}, {150, 50});
  EXPECT_EQ(innerPans, 2);
  EXPECT_EQ(outerPans, 1);
  delegate->together = false;
  delegate->begin = false;
  driver.pan({50, 50}, {150, 50});
  EXPECT_EQ(innerPans, 2);
  EXPECT_EQ(outerPans, 2) << "a refused recogniser leaves the gesture to the next";
}

// A view that turns its parent's pan off when a finger lands on it, as a
// draggable part of a scroll view does, and logs the touches it keeps.
class Grabber : public View {
 public:
  using View::View;
  // Must be set before the first touch, since touchesBegan uses it without a check.
  std::shared_ptr<GestureRecognizer> parentPan;
  std::vector<std::string> log;
  void touchesBegan(const std::vector<Touch>&) override {
    parentPan->setEnabled(false);
    log.push_back("began");
  }
  void touchesMoved(const std::vector<Touch>&) override {
    // A run of moves becomes one entry, so the log does not depend on how many steps the driver
    // takes. Reading the last entry relies on touchesBegan having written one.
    if (log.back() != "moved") log.push_back("moved");
  }
  void touchesEnded(const std::vector<Touch>&) override { log.push_back("ended"); }
  void touchesCancelled(const std::vector<Touch>&) override { log.push_back("cancelled"); }
};

TEST_F(HitTestTest, ARecognizerTurnedOffDuringATouchLetsItGo) {
  using State = GestureRecognizer::State;
  auto outer = View::create(Rect::make(0, 0, 300, 300));
  auto grabber = std::make_shared<Grabber>(Rect::make(50, 50, 100, 100));
  window->addSubview(outer);
  outer->addSubview(grabber);
  int pans = 0;
  auto pan = PanGestureRecognizer::create();
  pan->addAction([&pans](GestureRecognizer&) { ++pans; });
  outer->addGestureRecognizer(pan);
  grabber->parentPan = pan;

  driver.pan({60, 60}, {160, 60});
  EXPECT_EQ(pans, 0);
  // The pan was turned off before it had begun, so it ends as failed and its action never runs.
  // Once it has begun, turning it off gives cancelled instead, as below.
  EXPECT_EQ(pan->state(), State::failed);
  EXPECT_EQ(grabber->log, (std::vector<std::string>{"began", "moved", "ended"})) << "the view kept its touch";

  // Off in the middle of a pan it has begun: cancelled, its owner told.
  pan->setEnabled(true);
  // The grabber gets a pan of its own to turn off, so it can no longer reach the one under test.
  grabber->parentPan = PanGestureRecognizer::create();
  std::vector<State> states;
  pan->addAction([&states](GestureRecognizer& g) { states.push_back(g.state()); });
  // Lies clear of the grabber, which ends at 150. The press lands at its centre, (210, 210), and
  // the move to x = 270 is 60 points, enough for the pan to begin.
  auto spot = View::create(Rect::make(160, 160, 100, 100));
  outer->addSubview(spot);
  ASSERT_TRUE(driver.pressAndHold(spot, 0));
  driver.moveFinger({270, 210});
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), State::began);
  pan->setEnabled(false);
  // The action runs for the cancel too, so an owner that started something at began gets to end
  // it.
  EXPECT_EQ(states.back(), State::cancelled);
  driver.moveFinger({280, 210});
  driver.liftFinger();
  EXPECT_EQ(states.back(), State::cancelled) << "nothing after the cancel";

  // Off while nothing touches it: nothing to let go.
  auto idle = PanGestureRecognizer::create();
  idle->setEnabled(false);
  // With no touch to give up, the state stays possible and does not become failed or cancelled.
  EXPECT_EQ(idle->state(), State::possible);
}

TEST_F(HitTestTest, TheDriverNamesTheViewThatTookATouch) {
  auto target = View::create(Rect::make(0, 0, 100, 100));
  target->setAccessibilityIdentifier("target");
  auto cover = Button::create(Rect::make(0, 0, 100, 100));
  cover->setTitle("Cover", ControlState::normal);
  window->addSubview(target);
  window->addSubview(cover);
  // The driver reports a tap that lands on another view as a test failure. The macro expects that
  // failure and looks for this text in it, so the line fails if the tap goes through.
  EXPECT_NONFATAL_FAILURE(driver.tap(target), "reached Button showing \"Cover\"");
  cover->removeFromSuperview();
  target->setFrame(Rect::make(-50, 0, 100, 100));
  // Half of the target is off the left edge. The visible part runs from x = 0 to 50, so its middle
  // is 25, where the middle of the whole frame would be 0.
  EXPECT_EQ(driver.visibleCentre(*target), (Point{25, 50})) << "the part on the screen";
  EXPECT_TRUE(driver.tap(target));
}

// What the desktop control answers to "where": the view a person would find,
// and whether a click in its middle reaches it.
TEST_F(HitTestTest, AShownViewIsReachedUnlessAViewOrAWindowInFrontCoversIt) {
  auto button = Button::create(Rect::make(20, 100, 200, 44));
  button->setAccessibilityIdentifier("fill");
  window->addSubview(button);
  auto title = Label::create(Rect::make(0, 0, 200, 44));
  title->setText("Fill in");
  // The title is a view of its own inside the button, so a search for its text finds the label and
  // not the button.
  button->addSubview(title);

  auto shown = frontMostShownView("fill");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->frameOnScreen, Rect::make(20, 100, 200, 44));
  EXPECT_TRUE(touchReaches(*shown));
  auto byText = frontMostShownView("Fill in");
  ASSERT_TRUE(byText);
  EXPECT_TRUE(touchReaches(*byText)) << "a label passes the touch to its button";

  // A page over it in the same window, then a window in front.
  auto page = View::create(window->bounds());
  window->addSubview(page);
  // The page has no background, so the button still counts as shown and the lookup has a value to
  // dereference. The touch, though, stops at the page.
  EXPECT_FALSE(touchReaches(*frontMostShownView("fill")));
  EXPECT_FALSE(touchReaches(*frontMostShownView("Fill in"))) << "nor its title";
  page->removeFromSuperview();
  auto caption = Label::create(Rect::make(20, 100, 200, 44));
  caption->setText("over the button");
  window->addSubview(caption);
  EXPECT_TRUE(touchReaches(*frontMostShownView("over the button"))) << "a label passes touches to what is behind";
  caption->removeFromSuperview();

  auto front = Window::create(Rect::make(0, 0, 320, 200));
  // The higher level puts this window in front of the key window, whatever order they were made
  // in.
  front->setWindowLevel(window->windowLevel() + 1);
  front->addSubview(View::create(Rect::make(0, 0, 320, 200)));
  front->makeKeyAndVisible();
  EXPECT_FALSE(touchReaches(*frontMostShownView("fill"))) << "the front window covers it";
  front->setHidden(true);
  EXPECT_TRUE(touchReaches(*frontMostShownView("fill"))) << "a hidden window covers nothing";
  front->setHidden(false);
  // The window now covers y from 300 to 500, clear of the button at 100 to 144.
  front->setFrame(Rect::make(0, 300, 320, 200));
  EXPECT_TRUE(touchReaches(*frontMostShownView("fill"))) << "a window elsewhere covers nothing";
}

// A row scrolled out of a view that clips to its bounds is not drawn: it is
// neither found nor listed, though its middle lies inside the window (here
// under the panel above the list).
TEST_F(HitTestTest, AViewOutsideAHolderThatClipsIsNotShown) {
  auto list = View::create(Rect::make(0, 200, 320, 200));
  list->setClipsToBounds(true);
  window->addSubview(list);
  // In the window the row covers y from 200 - 60 = 140 to 184, wholly above the list's top edge at
  // 200.
  auto row = Label::create(Rect::make(0, -60, 320, 44));  // scrolled up out of the list
  row->setText("scrolled out");
  list->addSubview(row);
  auto shownRow = Label::create(Rect::make(0, 20, 320, 44));
  shownRow->setText("in the list");
  list->addSubview(shownRow);
  EXPECT_FALSE(frontMostShownView("scrolled out"));
  ASSERT_TRUE(frontMostShownView("in the list"));
  auto listed = [] {
    std::vector<std::string> texts;
    for (const ShownView& shown : shownViews()) {
      // Views that show no text, such as the list itself, are left out.
      if (auto text = shownText(*shown.view)) texts.push_back(*text);
    }
    return texts;
  };
  EXPECT_EQ(listed(), std::vector<std::string>{"in the list"});
  list->setClipsToBounds(false);
  EXPECT_TRUE(frontMostShownView("scrolled out")) << "drawn where the list does not clip";
  // Listed from back to front: the row added first comes first.
  EXPECT_EQ(listed(), (std::vector<std::string>{"scrolled out", "in the list"}));
}

// What an opaque page in front covers is not shown: neither listed nor
// found by name, in the same window or under a window in front; a page a
// person sees through, or one that leaves part of a text uncovered, hides
// nothing, and a page never hides what it holds.
TEST_F(HitTestTest, WhatAnOpaquePageInFrontCoversIsNotShown) {
  auto under = Label::create(Rect::make(20, 100, 200, 44));
  under->setText("under");
  window->addSubview(under);
  // The flags say how the page is built and hidesUnder what is expected of it. The default for
  // blurs lets all but the last case leave it out.
  struct Case {
    const char* what;
    Rect frame;
    std::optional<Color> background;
    double alpha;
    bool mask;
    bool inFrontWindow;
    bool hidesUnder;
    bool blurs = false;
  };
  // A case hides the text only if its page covers the whole of it, from (20, 100) to (220, 144),
  // and nothing shows through. The page that ends at y = 120 leaves the lower 24 points in view.
  const Case cases[] = {
      {"an opaque page", Rect::make(0, 0, 320, 480), Color::white(), 1, false, false, true},
      {"one just covering the text", Rect::make(20, 100, 200, 44), Color::black(), 1, false, false, true},
      {"an opaque page in a window in front", Rect::make(0, 0, 320, 480), Color::white(), 1, false, true, true},
      {"a page without a background", Rect::make(0, 0, 320, 480), std::nullopt, 1, false, false, false},
      {"a page of a see-through colour", Rect::make(0, 0, 320, 480), Color::fromWhite(1, 0.6), 1, false, false, false},
      {"a half-faded page", Rect::make(0, 0, 320, 480), Color::white(), 0.5, false, false, false},
      {"a masked page", Rect::make(0, 0, 320, 480), Color::white(), 1, true, false, false},
      {"a page leaving part of the text", Rect::make(0, 0, 320, 120), Color::white(), 1, false, false, false},
      {"a page that blurs what lies under it", Rect::make(0, 0, 320, 480), std::nullopt, 1, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The blurring page gets no background colour and still hides the text, so it is the kind of
    // view that counts there.
    std::shared_ptr<View> page = c.blurs ? VisualEffectView::create(BlurEffect{}, c.frame) : View::create(c.frame);
    if (c.background) page->setBackgroundColor(*c.background);
    page->setAlpha(c.alpha);
    // The mask is an empty layer: having one at all is enough for the page not to count as opaque.
    if (c.mask) page->layer()->setMask(Layer::create());
    // Expected in every case, to show that a page does not hide its own contents.
    auto title = Label::create(Rect::make(0, 0, 100, 20));
    title->setText("on the page");
    page->addSubview(title);
    std::shared_ptr<Window> front;
    if (c.inFrontWindow) {
      front = Window::create(window->frame());
      // One level up, so the page covers the text from another window and not as a later sibling.
      front->setWindowLevel(window->windowLevel() + 1);
      front->addSubview(page);
      front->makeKeyAndVisible();
    } else {
      window->addSubview(page);
    }
    std::vector<std::string> listed;
    for (const ShownView& shown : shownViews()) {
      if (auto text = shownText(*shown.view)) listed.push_back(*text);
    }
    // The order matters here: the text under the page is listed before the one on it.
    const std::vector<std::string> expected =
        c.hidesUnder ? std::vector<std::string>{"on the page"} : std::vector<std::string>{"under", "on the page"};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(frontMostShownView("under").has_value(), !c.hidesUnder);
    EXPECT_TRUE(frontMostShownView("on the page"));
    page->removeFromSuperview();
    // Taken off the screen so that the next case starts with only the fixture's window showing.
    if (front) front->setHidden(true);
  }
  // The case with a window in front made that one key, so the key status goes back to the
  // fixture's window.
  window->makeKeyAndVisible();
}

TEST_F(HitTestTest, ASecureFieldShowsItsBulletsNotItsText) {
  auto field = TextField::create(Rect::make(0, 100, 320, 44));
  field->setSecureTextEntry(true);
  field->setText("s3cret");
  window->addSubview(field);
  // What is shown is what the field draws, not what it stores, so searches by text see the bullets
  // as well.
  EXPECT_EQ(shownText(*field), field->displayedText());
  EXPECT_EQ(shownText(*field)->find("s3cret"), std::string::npos);
  EXPECT_FALSE(frontMostShownView("s3cret")) << "the typed password finds nothing";
  field->setSecureTextEntry(false);
  // Turning secure entry off shows the stored text again; it was never replaced by the bullets.
  EXPECT_EQ(shownText(*field), "s3cret");
}

}  // namespace
