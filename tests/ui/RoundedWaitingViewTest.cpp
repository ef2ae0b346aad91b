/*
 * Checks the waiting view's named layers, their frames, the rotation that runs on them and the
 * ways to stop it. The fixture puts a 200 by 100 view in the key window, and tests read three
 * things from it: model values set on a layer, presentation values that an animation yields at a
 * given time, and rendered pixels. updateLayerValuesForAnimationId copies shown values into the
 * model and has to come before a removal, which discards them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/ReplicatorLayer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/hud/RoundedWaitingView.h"

namespace {

using namespace platform::ui;

class RoundedWaitingViewTest : public ::testing::Test {
 protected:
  tarlin::test::UiWorld world;
  std::shared_ptr<RoundedWaitingView> view = RoundedWaitingView::create(Rect::make(0, 0, 200, 100));
  void SetUp() override {
    world.keyWindow()->setBackgroundColor(Color::white());
    world.keyWindow()->addSubview(view);
  }
  std::shared_ptr<Layer> named(const char* name) const { return view->layerNamed(name); }
  // The value must be held as a double, since std::get throws for another type. Reading at a
  // chosen time leaves the clock alone, so a test can look seconds ahead.
  double number(const char* layer, const char* keyPath, double at) const {
    return std::get<double>(*named(layer)->presentationValue(keyPath, at));
  }
  // Pixels of the trails' orange in a rendering.
  int orangePixels(const std::string& keepAs = "") const {
    auto image = Renderer::imageOfView(*view, 2, world.now());
    EXPECT_TRUE(image.ok());
    if (!keepAs.empty()) tarlin::test::UiDriver::keepRendering(image.value(), keepAs);
    int count = 0;
    for (int y = 0; y < image.value().pixelHeight(); ++y) {
      for (int x = 0; x < image.value().pixelWidth(); ++x) {
        const auto p = image.value().pixel(x, y);
        // The trails' colour of 1, 0.373, 0 is about 255, 95, 0 in bytes and falls inside these
        // limits; white fails on blue. A match adds 1.
        count += p.r > 200 && p.g > 60 && p.g < 180 && p.b < 80;
      }
    }
    return count;
  }
};

TEST_F(RoundedWaitingViewTest, BuildsTheNamedLayerTree) {
  struct Case {
    const char* name;
    const char* kind;
    const char* parent;  // "" for the view's layer, "mask" for the container's mask
  };
  const Case cases[] = {
      {"backgroundTrack", "ShapeLayer", ""},
      {"imageLayer", "Layer", ""},
      {"replicatorContainer", "Layer", ""},
      {"replicator", "ReplicatorLayer", "replicatorContainer"},
      {"roundedRect", "ShapeLayer", "replicator"},
      {"replicatorUpsiteDown", "ReplicatorLayer", "replicatorContainer"},
      {"roundedRectReplicator", "ShapeLayer", "replicatorUpsiteDown"},
      {"maskLayer", "Layer", "mask"},
  };
  for (const Case& c : cases) {
    auto layer = named(c.name);
    ASSERT_NE(layer, nullptr) << c.name;
    EXPECT_STREQ(layer->className(), c.kind) << c.name;
    // A mask hangs on its layer's mask property and not among the sublayers, so its place is
    // checked there.
    if (std::string(c.parent) == "mask") {
      EXPECT_EQ(named("replicatorContainer")->mask(), layer);
    } else {
      EXPECT_EQ(layer->superlayer(), *c.parent ? named(c.parent) : view->layer()) << c.name;
    }
  }
  EXPECT_EQ(view->layer()->sublayers().size(), 3u);
  EXPECT_EQ(view->layer()->sublayers().back(), named("replicatorContainer")) << "later siblings on top";

  const auto& replicator = static_cast<const ReplicatorLayer&>(*named("replicatorUpsiteDown"));
  // Each copy runs 0.01 s behind the one before. As the rotation moves the stroke by half the
  // outline a second, neighbours lie 0.005 of the outline apart, less than the stroke's length of
  // 0.025, and merge into one trail.
  EXPECT_EQ(replicator.instanceCount, 40);
  EXPECT_EQ(replicator.instanceDelay, 0.01);
  EXPECT_EQ(replicator.instanceColor, (Color{1, 0.373, 0, 0.99}));
  const auto& stroke = static_cast<const ShapeLayer&>(*named("roundedRectReplicator"));
  EXPECT_EQ(stroke.strokeEnd(), 0.025);
  EXPECT_EQ(stroke.fillColor(), std::nullopt);
  EXPECT_EQ(named("maskLayer")->anchorPoint(), (Point{0.5, 0}));
  EXPECT_EQ(named("imageLayer")->contentsGravity(), ContentsGravity::resizeAspectFill);
  ASSERT_NE(named("imageLayer")->contents(), nullptr);
  EXPECT_EQ(named("imageLayer")->contents()->name(), RoundedWaitingView::kImageName);
}

TEST_F(RoundedWaitingViewTest, FramesFollowTheTablesAndResizeWithoutImplicitAnimation) {
  const auto near = [](const Rect& a, const Rect& b) {
    return std::abs(a.origin.x - b.origin.x) < 1e-9 && std::abs(a.origin.y - b.origin.y) < 1e-9 &&
           std::abs(a.size.width - b.size.width) < 1e-9 && std::abs(a.size.height - b.size.height) < 1e-9;
  };
  // The expected frames are fractions of the view's size: -0.00102 of 200 gives -0.204, and
  // 1.00294 of 200 and 100 gives 200.588 by 100.294.
  EXPECT_TRUE(near(named("imageLayer")->frame(), Rect::make(-0.204, 0, 200, 100)));
  EXPECT_TRUE(near(named("replicatorContainer")->frame(), Rect::make(0, 0, 200.588, 100.294)));
  // The mask is sized from the container, not from the view. Its bounds are compared because the
  // frame of a turned layer is the box around it.
  EXPECT_TRUE(near(named("maskLayer")->bounds(), Rect::make(0, 0, 1.69945 * 200.588, 0.70051 * 100.294)));
  // A position is where the anchor point lies. With the anchor at (0.5, 0) that is the left edge
  // plus half the width, 0.512165 of 200.588 or about 102.73, and simply the top edge for y.
  EXPECT_NEAR(named("maskLayer")->position().x, (-0.33756 + 1.69945 / 2) * 200.588, 1e-9)
      << "placed with an identity transform, then turned about its top centre";
  EXPECT_NEAR(named("maskLayer")->position().y, 0.5 * 100.294, 1e-9);
  // Adding a full turn to -4.68499 gives about 1.598, the form in which a matrix yields the angle.
  EXPECT_NEAR(TransformParts::of(named("maskLayer")->transform()).rotationZ, -4.6849873111283795 + 2 * std::numbers::pi,
              1e-9)
      << "the same turn, read back within one revolution";
  EXPECT_EQ(static_cast<ShapeLayer&>(*named("backgroundTrack")).path(),
            RoundedWaitingView::roundedRectPathWithBounds(Rect::make(0, 0, 200, 100)));

  view->setFrame(Rect::make(0, 0, 100, 50));
  EXPECT_EQ(static_cast<ShapeLayer&>(*named("backgroundTrack")).path(),
            RoundedWaitingView::roundedRectPathWithBounds(Rect::make(0, 0, 100, 50)));
  EXPECT_TRUE(near(named("replicatorContainer")->frame(), Rect::make(0, 0, 100.294, 50.147)));
  // Resizing must move the layers at once; an implicit animation would leave a key here and let
  // them lag behind the view.
  for (const auto& [name, layer] : view->layers()) {
    EXPECT_TRUE(layer->animationKeys().empty()) << name << " was changed without implicit animation";
  }
}

TEST_F(RoundedWaitingViewTest, TheRoundedRectanglePathStartsOnTheTopEdge) {
  const auto path = RoundedWaitingView::roundedRectPathWithBounds(Rect::make(10, 20, 100, 50));
  const auto& e = path.elements();
  ASSERT_EQ(e.size(), 10u);
  // Corners reach 0.17647 of each side: 17.647 along the width of 100 and 8.8235 down the height
  // of 50. In a curve, points[2] is the end and the two before it are controls.
  EXPECT_EQ(e[0].points[0], (Point{10 + 17.647, 20}));
  EXPECT_EQ(e[1].type, platform::graphics::Path::ElementType::curveTo);
  EXPECT_EQ(e[1].points[2], (Point{10, 20 + 0.17647 * 50}));
  EXPECT_EQ(e[2].points[0], (Point{10, 20 + 0.82353 * 50})) << "down the left side";
  EXPECT_EQ(e[8].type, platform::graphics::Path::ElementType::closeSubpath);
  EXPECT_EQ(e[9].type, platform::graphics::Path::ElementType::moveTo);
  EXPECT_EQ(e[9].points[0], e[0].points[0]);
}

TEST_F(RoundedWaitingViewTest, TheRotationAnimatesTrailsAndMaskAndHoldsTheMirror) {
  view->addRotationAnimation();
  const double start = world.now();
  EXPECT_EQ(tarlin::test::UiDriver::runningAnimations(*view),
            (std::vector<std::string>{"replicatorContainer/replicatorContainerRotationAnim",
                                      "maskLayer/maskLayerRotationAnim", "roundedRect/roundedRectRotationAnim",
                                      "roundedRectReplicator/roundedRectReplicatorRotationAnim"}));
  EXPECT_EQ(named("maskLayer")->animationForKey("maskLayerRotationAnim")->duration, 2);
  EXPECT_EQ(named("replicatorContainer")->animationForKey("replicatorContainerRotationAnim")->duration, 1);

  struct Case {
    const char* layer;
    const char* keyPath;
    double offset;
    double expected;
  };
  // strokeStart runs from 0.475 to 0.975 in a second, with strokeEnd 0.025 ahead: 0.475 + 0.5 *
  // 0.5 = 0.725. Offset 7.25 is 0.25 s into a later round, hence 0.6. The mask's round takes 2 s,
  // so 2.5 is a quarter into its second one.
  const Case cases[] = {
      {"roundedRect", "strokeStart", 0.5, 0.725},
      {"roundedRect", "strokeEnd", 0.5, 0.75},
      {"roundedRect", "strokeStart", 7.25, 0.6},  // every second again
      {"roundedRectReplicator", "strokeEnd", 0.1, 0.55},
      {"maskLayer", "transform.rotation.z", 0, -3.6651914291880923},
      {"maskLayer", "transform.rotation.z", 1, (-3.6651914291880923 - 8.901179185171081) / 2},
      {"maskLayer", "transform.rotation.z", 2.5, (3 * -3.6651914291880923 - 8.901179185171081) / 4},
  };
  // At offset 1 the mask's expected angle is -2 pi, which a matrix gives back as 0; std::remainder
  // reduces such a difference to 0.
  for (const Case& c : cases) {
    // Turns read back within one revolution.
    const double difference =
        std::remainder(number(c.layer, c.keyPath, start + c.offset) - c.expected, 2 * std::numbers::pi);
    EXPECT_NEAR(difference, 0, 1e-9) << c.layer << " " << c.keyPath << " at " << c.offset;
  }
  // Well past the mirror's duration of 1 s, so what is read below is the held end value.
  world.advance(5);
  const auto mirror = std::get<Transform3D>(*named("replicatorContainer")->presentationValue("transform", world.now()));
  EXPECT_EQ(mirror, Transform3D::scaling(1, -1, 1)) << "held after its end";
  EXPECT_TRUE(named("replicatorContainer")->transform().isIdentity()) << "the model is untouched";
  EXPECT_GT(orangePixels("waiting"), 50) << "the trails show";

  view->addRotationAnimation();
  EXPECT_EQ(named("roundedRect")->animationKeys().size(), 1u) << "adding again replaces";
}

TEST_F(RoundedWaitingViewTest, OtherIdentifiersChangeNothingAndUpdatingCopiesWhatIsShown) {
  view->addRotationAnimation();
  world.advance(0.5);
  view->removeAnimationsForAnimationId("spin");
  view->updateLayerValuesForAnimationId("spin");
  EXPECT_EQ(named("roundedRect")->animationKeys().size(), 1u);
  EXPECT_EQ(static_cast<ShapeLayer&>(*named("roundedRect")).strokeStart(), 0);

  // Copying has to precede the removal: 0.5 s in, the model takes over the shown 0.725, which
  // would be lost with the animation.
  view->updateLayerValuesForAnimationId(RoundedWaitingView::kRotation);
  EXPECT_NEAR(static_cast<ShapeLayer&>(*named("roundedRect")).strokeStart(), 0.725, 1e-9);
  view->removeAnimationsForAnimationId(RoundedWaitingView::kRotation);
  for (const char* name : {"replicatorContainer", "roundedRect", "roundedRectReplicator", "maskLayer"}) {
    EXPECT_TRUE(named(name)->animationKeys().empty()) << name;
  }
}

TEST_F(RoundedWaitingViewTest, AfterRemovingEverythingOnlyTheTrackAndPictureRemain) {
  view->addRotationAnimation();
  world.advance(0.5);
  view->removeAllAnimations();
  EXPECT_TRUE(tarlin::test::UiDriver::runningAnimations(*view).empty());
  view->addRotationAnimation();
  world.advance(0.5);
  // Starting the rotation again does not bring the container back into the tree, so the new
  // animations have nothing visible to act on.
  EXPECT_EQ(named("replicatorContainer")->superlayer(), nullptr);
  EXPECT_EQ(view->layer()->sublayers(),
            (std::vector<std::shared_ptr<Layer>>{named("backgroundTrack"), named("imageLayer")}));
  EXPECT_EQ(orangePixels("waiting-removed"), 0) << "trails and mask stay invisible";
}

TEST_F(RoundedWaitingViewTest, ACompletionBlockRunsOnceAndFinishesTheRotation) {
  // Never added to a layer: it is the key under which the block is stored and, through animId,
  // names the rotation to finish. The stop callback is called by hand.
  auto stop = platform::ui::BasicAnimation::withKeyPath("opacity");
  stop->setValueForKey("animId", std::string(RoundedWaitingView::kRotation));
  view->addRotationAnimation();
  world.advance(0.5);
  std::vector<bool> calls;
  view->setCompletionBlock(stop, [&](bool finished) { calls.push_back(finished); });
  view->animationDidStopFinished(*stop, true);
  view->animationDidStopFinished(*stop, true);
  EXPECT_EQ(calls, (std::vector<bool>{true})) << "the block is taken from the table";
  EXPECT_TRUE(named("roundedRect")->animationKeys().empty()) << "a finished rotation is removed";
  EXPECT_NEAR(static_cast<ShapeLayer&>(*named("roundedRect")).strokeStart(), 0.725, 1e-9) << "at its shown values";
}

TEST_F(RoundedWaitingViewTest, AReleasedViewLeavesNothingAlive) {
  view->addRotationAnimation();
  world.advance(0.3);
  std::weak_ptr<RoundedWaitingView> weak = view;
  std::weak_ptr<Layer> mask = named("maskLayer");
  // The window and the fixture each own the view, so both have to let go before it can expire.
  view->removeFromSuperview();
  view.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(mask.expired());
}

}  // namespace
