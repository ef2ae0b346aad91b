/*
 * Checks the animation engine against a clock that the tests advance themselves: when animations
 * start and stop, what a layer presents at a given time, and how transactions and view animations
 * report completion. Setting a property changes the model at once, while an animation alters just
 * the presented value. Many tests therefore ask for presentation values at future times without
 * moving the clock, and advance it when callbacks are the subject. The fixture's layer sits in the
 * key window, because an animation is stopped when its layer leaves the window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;

// Every stop told to a delegate, with the media time it came at.
struct StopLog : AnimationDelegate {
  // Pairs of media time and finished flag, in the order told.
  std::vector<std::pair<double, bool>> stops;
  void animationDidStop(Animation&, bool finished) override { stops.emplace_back(currentMediaTime(), finished); }
};

// A missing value becomes NAN, which fails every EXPECT_NEAR, so an absent presentation cannot
// pass as a number. The value must hold a double, or std::get throws.
double number(const std::optional<LayerValue>& v) { return v ? std::get<double>(*v) : NAN; }

class AnimationTest : public ::testing::Test {
 protected:
  tarlin::test::UiWorld world;
  // Created anew for each test, since gtest builds a fresh fixture, so animations do not carry
  // over from one test to the next.
  std::shared_ptr<Layer> layer = Layer::create();
  double t0 = 0;

  void SetUp() override {
    world.keyWindow()->layer()->addSublayer(layer);
    // Taken after the layer is attached; the tests state their expected times as offsets from this
    // instant.
    t0 = world.now();
  }
  // Offsets from t0 rounded to the microsecond, for exact comparisons.
  double since(double t) const { return std::round((t - t0) * 1e6) / 1e6; }
};

TEST_F(AnimationTest, CompletionInstantsAndFinishedFlags) {
  struct Case {
    const char* name;
    std::function<void(Animation&)> setUp;
    double expectedStop;  // seconds after adding; NAN: never within the run
  };
  // The run time is duration times repeats, doubled by autoreverse, plus any delay before the
  // begin. For the autoreverse row that is 0.5 * 2 * 2 = 2 seconds.
  const Case cases[] = {
      {"one second", [](Animation& a) { a.duration = 1; }, 1},
      {"zero duration counts as a quarter second", [](Animation&) {}, 0.25},
      {"three repeats", [](Animation& a) { a.duration = 0.5, a.repeatCount = 3; }, 1.5},
      {"autoreverse doubles each repeat",
       [](Animation& a) { a.duration = 0.5, a.repeatCount = 2, a.autoreverses = true; }, 2},
      {"a fractional repeat", [](Animation& a) { a.duration = 1, a.repeatCount = 1.5; }, 1.5},
      {"a later begin", [](Animation& a) { a.duration = 1, a.beginTime = currentMediaTime() + 0.5; }, 1.5},
      {"endless repeats never stop", [](Animation& a) { a.duration = 1, a.repeatCount = Animation::kForever; }, NAN},
  };
  for (const Case& c : cases) {
    auto log = std::make_shared<StopLog>();
    auto a = BasicAnimation::withKeyPath("opacity");
    a->toValue = 0.0;
    // Runs at the same clock instant as `start` below, so a begin time of now + 0.5 with a
    // duration of 1 stops at 1.5 after `start`.
    c.setUp(*a);
    a->delegate = log;
    const double start = world.now();
    layer->addAnimation(a, "fade");
    // Far longer than the longest finite case, so an animation still present afterwards can be
    // taken as endless.
    world.advance(100);
    if (std::isnan(c.expectedStop)) {
      EXPECT_TRUE(log->stops.empty()) << c.name;
      EXPECT_NE(layer->animationForKey("fade"), nullptr) << c.name;
      // Ends the endless animation by hand, which both checks the unfinished flag and leaves the
      // shared layer free of "fade".
      layer->removeAnimationForKey("fade");
      ASSERT_EQ(log->stops.size(), 1u) << c.name;
      EXPECT_FALSE(log->stops[0].second) << c.name << ": removal is not finishing";
    } else {
      ASSERT_EQ(log->stops.size(), 1u) << c.name;
      EXPECT_NEAR(log->stops[0].first - start, c.expectedStop, 1e-9) << c.name;
      EXPECT_TRUE(log->stops[0].second) << c.name;
      EXPECT_EQ(layer->animationForKey("fade"), nullptr) << c.name << ": removed on completion";
    }
    // Holds in both branches, for removal as well as completion. A caller that wants to reuse the
    // animation has to set its delegate again.
    EXPECT_EQ(a->delegate, nullptr) << c.name << ": the delegate is let go once told";
  }
}

TEST_F(AnimationTest, ReplacedRemovedAndLeavingTheWindowStopUnfinishedExactlyOnce) {
  auto first = std::make_shared<StopLog>(), second = std::make_shared<StopLog>();
  auto a = BasicAnimation::withKeyPath("opacity");
  a->duration = 1;
  a->delegate = first;
  layer->addAnimation(a, "k");
  world.advance(0.3);
  auto b = BasicAnimation::withKeyPath("opacity");
  b->duration = 1;
  b->delegate = second;
  // Both start at the opposite of the expected result, so a completion that does not run, or that
  // reports true, fails the checks below.
  bool completed = false, completedFinished = true;
  b->completion = [&](bool finished) { completed = true, completedFinished = finished; };
  // Using the key "k" again evicts the first animation immediately: its delegate hears of the stop
  // inside this call, at 0.3 seconds, without the clock moving.
  layer->addAnimation(b, "k");
  ASSERT_EQ(first->stops.size(), 1u);
  EXPECT_FALSE(first->stops[0].second) << "replaced under its key";
  EXPECT_EQ(since(first->stops[0].first), 0.3);

  // Removal alone must stop the second animation and run both its delegate and its completion
  // block, with no further turn of the queue.
  layer->removeFromSuperlayer();
  ASSERT_EQ(second->stops.size(), 1u) << "leaving the window stops it";
  EXPECT_FALSE(second->stops[0].second);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(completedFinished);
  // Runs past the natural end of both animations, where a leftover timer would report a second
  // stop.
  world.advance(5);
  EXPECT_EQ(first->stops.size(), 1u) << "never told twice";
  EXPECT_EQ(second->stops.size(), 1u);

  auto lone = Layer::create();  // not in a window: leaving a superlayer changes nothing
  auto parent = Layer::create();
  parent->addSublayer(lone);
  // No duration is given, and none matters: the clock does not move before the check.
  auto c = BasicAnimation::withKeyPath("opacity");
  lone->addAnimation(c, "k");
  lone->removeFromSuperlayer();
  EXPECT_NE(lone->animationForKey("k"), nullptr);
}

TEST_F(AnimationTest, StartsAreToldAfterTheTurnsPassesAndDelayedOnesAtTheirBegin) {
  // Writes what happened in order: starts, stops and the layout of a view.
  struct Log : AnimationDelegate {
    // Points to the test's shared list, so animation events and view layout land in one sequence
    // that can be compared as a whole.
    std::vector<std::string>* lines;
    std::string name;
    void animationDidStart(Animation&) override {
      // The time is written as tenths of a second modulo 100, which keeps it short; the expected
      // text has to wrap in the same way.
      lines->push_back(name + " start " + std::to_string(std::lround(currentMediaTime() * 10) % 100));
    }
    void animationDidStop(Animation&, bool finished) override {
      lines->push_back(name + (finished ? " end" : " stopped"));
    }
  };
  // Reports its layout pass, which marks where the end of a turn falls between the other events.
  class Laid : public View {
   public:
    std::vector<std::string>* lines = nullptr;
    void layoutSubviews() override { lines->push_back("layout"); }
  };
  std::vector<std::string> lines;
  auto view = std::make_shared<Laid>();
  view->lines = &lines;
  world.keyWindow()->addSubview(view);
  // Lets the layout caused by adding the view happen first; clearing the list then leaves just the
  // events under test.
  world.settle();
  lines.clear();
  const auto add = [&](const std::string& name, double delay) {
    auto log = std::make_shared<Log>();
    log->lines = &lines;
    log->name = name;
    auto a = BasicAnimation::withKeyPath("opacity");
    a->duration = 1;
    // Without a delay the begin time is left unset, which means the animation begins when it is
    // added.
    if (delay > 0) a->beginTime = currentMediaTime() + delay;
    a->delegate = log;
    layer->addAnimation(a, name);
  };
  const long tenths = std::lround(world.now() * 10) % 100;
  // Repeats the wrapping of the log: if the start falls on 98 tenths, five tenths later is written
  // as 3.
  const auto at = [&](long t) { return std::to_string((tenths + t) % 100); };
  // Runs the whole block as one turn of the main queue, so the order within the turn and after it
  // can be told apart.
  platform::mainQueue().async([&] {
    add("now", 0);
    add("later", 0.5);
    add("gone", 0);
    // Removed in the turn it was added, "gone" reports its stop at once and no start, before or
    // after.
    layer->removeAnimationForKey("gone");
    view->setNeedsLayout();
    EXPECT_EQ(lines, (std::vector<std::string>{"gone stopped"})) << "nothing starts while the turn runs";
  });
  world.settle();
  EXPECT_EQ(lines, (std::vector<std::string>{"gone stopped", "layout", "now start " + at(0)}))
      << "after the turn's layout; an animation removed first never starts";
  world.advance(0.5);
  EXPECT_EQ(lines.back(), "later start " + at(5));
  // The clock now stands 1.5 seconds after the adding. "now" ended at 1 and "later", begun at 0.5,
  // ends at 1.5, which gives the order of the last two lines.
  world.advance(1);
  EXPECT_EQ(lines, (std::vector<std::string>{"gone stopped", "layout", "now start " + at(0), "later start " + at(5),
                                             "now end", "later end"}));
}

TEST_F(AnimationTest, PresentationValuesFollowTimingFillAndRepeats) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Animation>()> make;
    std::vector<std::pair<double, double>> expected;  // offset after adding -> presented opacity
  };
  // Linear by default: no timing function is set, and the halfway values below depend on that.
  const auto basic = [](double from, double to, double duration) {
    auto a = BasicAnimation::withKeyPath("opacity");
    a->fromValue = from;
    a->toValue = to;
    a->duration = duration;
    return a;
  };
  // The offsets are sampled against a model opacity of 1, so a presented 1 can mean "no animation
  // in effect". At the exact end without a fill the model already shows: the second row ends on
  // 0.5 but expects 1 at offset 1.
  const Case cases[] = {
      {"linear from 0 to 1 in 2 s", [&] { return basic(0, 1, 2); }, {{0, 0}, {0.5, 0.25}, {1, 0.5}, {2, 1}, {2.5, 1}}},
      {"the model shows after removal", [&] { return basic(0, 0.5, 1); }, {{1, 1}, {3, 1}}},
      {"forwards fill holds the end",
       [&] {
         // Halfway gives 0.25; from offset 1 onward the end value 0.5 is held instead of the
         // model's 1.
         auto a = basic(0, 0.5, 1);
         a->fillMode = FillMode::forwards;
         a->removedOnCompletion = false;
         return a;
       },
       {{0.5, 0.25}, {1, 0.5}, {10, 0.5}}},
      {"backwards fill shows the start before the begin",
       [&] {
         // Before the begin at 1 the start value 0.2 shows; at 1.5 the animation is halfway, (0.2
         // + 0.6) / 2 = 0.4.
         auto a = basic(0.2, 0.6, 1);
         a->beginTime = currentMediaTime() + 1;
         a->fillMode = FillMode::backwards;
         return a;
       },
       {{0.5, 0.2}, {1.5, 0.4}}},
      {"no fill shows the model before the begin",
       [&] {
         auto a = basic(0.2, 0.6, 1);
         a->beginTime = currentMediaTime() + 1;
         return a;
       },
       {{0.5, 1}, {1.5, 0.4}}},
      {"autoreverse comes back",
       [&] {
         // One round trip takes 2 seconds. Offset 101.5 is 1.5 into its trip, halfway back, hence
         // 0.5.
         auto a = basic(0, 1, 1);
         a->autoreverses = true;
         a->repeatCount = Animation::kForever;
         return a;
       },
       {{0.5, 0.5}, {1, 1}, {1.5, 0.5}, {2, 0}, {2.25, 0.25}, {101.5, 0.5}}},
      {"endless repeats start over",
       [&] {
         // Offsets count modulo the duration: 1000.5 is 0.5 into a 2 second round, a quarter of
         // the way.
         auto a = basic(0, 1, 2);
         a->repeatCount = Animation::kForever;
         return a;
       },
       {{1, 0.5}, {2.5, 0.25}, {1000.5, 0.25}}},
      {"by adds to the model",
       [&] {
         // With neither a start nor an end value, the animation runs from the model's 1 to 1 -
         // 0.5, so halfway is 0.75.
         auto a = BasicAnimation::withKeyPath("opacity");
         a->byValue = -0.5;
         a->duration = 1;
         return a;
       },
       {{0.5, 0.75}}},
      {"keyframes at key times",
       [&] {
         // Key times are fractions of the duration, so the peak lies at 0.25 * 4 = 1 second.
         // Offset 2.5 is progress 0.625, midway between 0.25 and 1, and gives 0.75, midway between
         // 1.0 and 0.5.
         auto a = KeyframeAnimation::withKeyPath("opacity");
         a->values = {0.0, 1.0, 0.5};
         a->keyTimes = {0, 0.25, 1};
         a->duration = 4;
         return a;
       },
       {{0.5, 0.5}, {1, 1}, {2.5, 0.75}}},
      {"keyframes spread evenly without key times",
       [&] {
         // Three values make two equal spans of 1 second each.
         auto a = KeyframeAnimation::withKeyPath("opacity");
         a->values = {0.0, 1.0, 0.0};
         a->duration = 2;
         return a;
       },
       {{0.5, 0.5}, {1, 1}, {1.5, 0.5}}},
      {"group members begin at their offsets",
       [&] {
         auto g = AnimationGroup::make();
         auto m = basic(0, 1, 1);
         // A member's begin time counts from the start of its group, not on the media clock as for
         // an animation added by itself. The member is over at 2, so the model shows at 2.5
         // although the group is still running.
         m->beginTime = 1;
         g->animations = {m};
         g->duration = 3;
         return g;
       },
       {{0.5, 1}, {1.5, 0.5}, {2.5, 1}}},
      {"a filling member holds inside its group",
       [&] {
         // The fill bridges the second half of each 2 second round. At 2.5 the group has started
         // over and the member is at half again, 0.2.
         auto g = AnimationGroup::make();
         auto m = basic(0, 0.4, 1);
         m->fillMode = FillMode::forwards;
         g->animations = {m};
         g->duration = 2;
         g->repeatCount = Animation::kForever;
         return g;
       },
       {{0.5, 0.2}, {1.5, 0.4}, {2.5, 0.2}}},
  };
  for (const Case& c : cases) {
    auto target = Layer::create();
    world.keyWindow()->layer()->addSublayer(target);
    const double start = world.now();
    target->addAnimation(c.make(), "a");
    for (const auto& [offset, value] : c.expected) {
      // Asks for later times without advancing the clock, so no completion or removal happens
      // between the samples.
      EXPECT_NEAR(number(target->presentationValue("opacity", start + offset)), value, 1e-9)
          << c.name << " at " << offset;
    }
    EXPECT_EQ(target->opacity(), 1) << c.name << ": the model never changes";
    target->removeAllAnimations();
    target->removeFromSuperlayer();
  }
}

TEST_F(AnimationTest, TimingFunctionsBendProgressButKeepTheEnds) {
  for (const TimingFunction& f : {TimingFunction::easeIn(), TimingFunction::easeOut(), TimingFunction::easeInEaseOut(),
                                  TimingFunction::systemDefault()}) {
    EXPECT_NEAR(f.apply(0), 0, 1e-9);
    EXPECT_NEAR(f.apply(1), 1, 1e-9);
  }
  EXPECT_LT(TimingFunction::easeIn().apply(0.5), 0.5);
  EXPECT_GT(TimingFunction::easeOut().apply(0.5), 0.5);
  // Ease in and out is symmetric about the middle; the wider tolerance leaves room for solving the
  // curve numerically.
  EXPECT_NEAR(TimingFunction::easeInEaseOut().apply(0.5), 0.5, 1e-6);
}

TEST_F(AnimationTest, TransformKeyPathsTurnAndScaleTheModelTransform) {
  layer->setBounds(Rect::make(0, 0, 10, 10));
  auto spin = BasicAnimation::withKeyPath("transform.rotation.z");
  spin->fromValue = 0.0;
  spin->toValue = std::numbers::pi;
  spin->duration = 1;
  layer->addAnimation(spin, "spin");
  // At half a second the angle is pi / 2, so m11, the cosine, is 0 and m12, the sine, is 1. The
  // key path names a part, yet the result is read as a whole transform.
  const auto t = std::get<Transform3D>(*layer->presentationValue("transform", t0 + 0.5));
  EXPECT_NEAR(t.m11, 0, 1e-9);
  EXPECT_NEAR(t.m12, 1, 1e-9) << "a quarter turn halfway";
  EXPECT_TRUE(layer->transform().isIdentity());
  EXPECT_EQ(layer->valueForKeyPath("transform.rotation.q"), std::nullopt) << "unknown key path";
  EXPECT_FALSE(layer->setValueForKeyPath("nonsense", 1.0));

  auto unknown = BasicAnimation::withKeyPath("nonsense");
  unknown->toValue = 3.0;
  EXPECT_FALSE(unknown->knowsKeyPathsOf(*layer));
  // Adding it is allowed even though the layer does not know the path; it merely has no effect on
  // what is presented.
  layer->addAnimation(unknown, "x");
  EXPECT_EQ(number(layer->presentationValue("opacity", t0 + 0.1)), 1) << "an unknown key path changes nothing";
}

TEST_F(AnimationTest, ImplicitAnimationsOfStandAloneLayersAndDisabledActions) {
  auto shape = ShapeLayer::create();
  layer->addSublayer(shape);
  // No animation is requested: for a layer without a view, the setter itself adds one under the
  // property's name, running from the old value 1 to 0.5.
  shape->setStrokeEnd(0.5);
  EXPECT_EQ(shape->strokeEnd(), 0.5) << "the model changes at once";
  ASSERT_NE(shape->animationForKey("strokeEnd"), nullptr);
  EXPECT_NEAR(number(shape->presentationValue("strokeEnd", t0)), 1, 1e-9);
  EXPECT_NEAR(number(shape->presentationValue("strokeEnd", t0 + 0.25)), 0.5, 1e-9) << "over a quarter second";

  Transaction::begin();
  // Applies to changes made before the matching commit; without it the next line would add an
  // animation under "strokeStart".
  Transaction::setDisableActions(true);
  shape->setStrokeStart(0.2);
  Transaction::commit();
  EXPECT_EQ(shape->animationForKey("strokeStart"), nullptr);

  auto view = View::create(Rect::make(0, 0, 10, 10));
  world.keyWindow()->addSubview(view);
  view->setAlpha(0.5);
  EXPECT_TRUE(view->layer()->animationKeys().empty()) << "a view's own layer has no implicit actions";
}

TEST_F(AnimationTest, TransactionCompletionWaitsForItsAnimations) {
  int done = 0;
  double at = 0;
  Transaction::begin();
  // The block is set before the animation is added, and commit closes the set of animations it
  // waits for.
  Transaction::setCompletionBlock([&] { ++done, at = world.now(); });
  auto a = BasicAnimation::withKeyPath("opacity");
  a->duration = 2;
  layer->addAnimation(a, "a");
  Transaction::commit();
  world.advance(1);
  EXPECT_EQ(done, 0);
  world.advance(5);
  EXPECT_EQ(done, 1);
  // The clock jumped from 1 to 6, yet the block saw 2: advancing runs due work at its own instant,
  // not at the end of the step.
  EXPECT_EQ(since(at), 2);

  Transaction::begin();
  Transaction::setCompletionBlock([&] { ++done; });
  Transaction::commit();
  // Commit does not call the block directly, even with nothing to wait for, so callers can rely on
  // it running after their current code.
  EXPECT_EQ(done, 1) << "an empty transaction completes on the next turn";
  world.settle();
  EXPECT_EQ(done, 2);
}

TEST_F(AnimationTest, ViewAnimationsApplyAtOnceAndCompleteAtDelayPlusDuration) {
  auto view = View::create(Rect::make(0, 0, 100, 100));
  world.keyWindow()->addSubview(view);
  struct Outcome {
    int calls = 0;
    bool finished = false;
    double at = 0;
  };
  Outcome plain, delayed, replaced, immediate, empty;
  // The returned callback keeps a reference to the outcome and writes to it later, so the outcomes
  // must stay in scope until the clock has passed the last animation.
  const auto record = [this](Outcome& o) {
    return [&o, this](bool finished) { ++o.calls, o.finished = finished, o.at = world.now(); };
  };
  View::animate(
      1, [&] { view->setAlpha(0.5); }, record(plain));
  EXPECT_EQ(view->alpha(), 0.5) << "model values apply at once";
  EXPECT_NEAR(number(view->layer()->presentationValue("opacity", t0 + 0.5)), 0.75, 1e-9);

  auto other = View::create(Rect::make(0, 0, 10, 10));
  world.keyWindow()->addSubview(other);
  View::animate(
      0.5, {.delay = 1},
      [&] {
        other->setCenter({50, 50});
      },
      record(delayed));
  // The model centre is already (50, 50). The presented (5, 5) is the middle of the original 10 by
  // 10 frame.
  EXPECT_EQ(std::get<Point>(*other->layer()->presentationValue("position", t0 + 0.5)), (Point{5, 5}))
      << "the old value shows during the delay";

  auto third = View::create(Rect::make(0, 0, 10, 10));
  world.keyWindow()->addSubview(third);
  // Changing both origin and size animates position and bounds separately, and this one completion
  // waits for both.
  View::animate(
      2, [&] { third->setFrame(Rect::make(10, 10, 20, 20)); }, record(replaced));
  world.advance(0.5);
  View::animate(
      0, [&] { third->setAlpha(0); }, record(immediate));
  // The block changes nothing, so despite the duration of 1 there is nothing to wait for and it
  // completes on the next turn.
  View::animate(
      1, [] {}, record(empty));
  View::animate(1, [&] { third->setCenter({0, 0}); });  // replaces the position record of `replaced`
  EXPECT_EQ(immediate.calls, 0) << "a zero duration completes on the next turn";
  world.settle();
  EXPECT_EQ(immediate.calls, 1);
  EXPECT_TRUE(immediate.finished);
  EXPECT_EQ(empty.calls, 1);
  EXPECT_TRUE(empty.finished);

  world.advance(10);
  EXPECT_EQ(plain.calls, 1);
  EXPECT_TRUE(plain.finished);
  EXPECT_EQ(since(plain.at), 1);
  EXPECT_EQ(delayed.calls, 1);
  EXPECT_EQ(since(delayed.at), 1.5);
  EXPECT_EQ(replaced.calls, 1);
  EXPECT_FALSE(replaced.finished) << "one record was replaced";
  // The replacement came at 0.5, but the completion is held until the last of its animations ends
  // at 2, and then reports false because one was cut short.
  EXPECT_EQ(since(replaced.at), 2) << "the bounds record still ran to its end";
}

TEST_F(AnimationTest, AnimatedViewsRefuseTouchesUnlessAllowed) {
  tarlin::test::UiDriver driver(world.keyWindow());
  auto view = View::create(Rect::make(0, 0, 100, 100));
  world.keyWindow()->addSubview(view);
  View::animate(1, [&] { view->setAlpha(0.9); });
  // The touch lands on the window behind, even though the view is nearly opaque and lies under the
  // point.
  EXPECT_EQ(driver.tapAt({50, 50}), world.keyWindow()) << "the animated view lets the touch through";
  // Advancing by the full duration ends the animation, and with it the refusal of touches.
  world.advance(1);
  EXPECT_EQ(driver.tapAt({50, 50}), view);
  View::animate(1, {.allowUserInteraction = true}, [&] { view->setAlpha(0.8); });
  EXPECT_EQ(driver.tapAt({50, 50}), view);
}

}  // namespace
