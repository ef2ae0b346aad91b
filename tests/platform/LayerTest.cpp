/*
 * Covers the geometry of layers, access to their properties by key path, the order and ownership
 * of sublayers, the colours of replicator instances and the tie between a view and its layer.
 * Expected frames follow from position, anchor point, bounds and transform, so a test that changes
 * one of these builds on the values set before it. Comparisons are exact where the arithmetic is,
 * and use a small tolerance after rotations or when a value is taken back out of a matrix. Refused
 * operations are seen by an unchanged state and a line on the console.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "platform/Console.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ReplicatorLayer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

namespace {

using namespace platform::ui;

TEST(LayerTest, FrameFollowsPositionAnchorBoundsAndTransform) {
  auto layer = Layer::create();
  layer->setFrame(Rect::make(10, 20, 100, 50));
  // The anchor starts in the middle, so the position is 10 + 50 and 20 + 25.
  EXPECT_EQ(layer->position(), (Point{60, 45}));
  EXPECT_EQ(layer->bounds(), Rect::make(0, 0, 100, 50));

  // Moving the anchor leaves the position at 60, 45. The middle of the top edge now lies there, so
  // the frame moves down to y 45 while x stays 60 - 50 = 10.
  layer->setAnchorPoint({0.5, 0});
  EXPECT_EQ(layer->frame(), Rect::make(10, 45, 100, 50)) << "the anchor sits at the position";
  layer->setTransform(Transform3D::scaling(2, 1, 1));
  // Doubling the width about x 60 gives 60 - 100 = -40 for the left edge.
  EXPECT_EQ(layer->frame(), Rect::make(-40, 45, 200, 50)) << "scaled about the anchor";
  // This replaces the scaling instead of adding to it. A quarter turn swaps width and height, and
  // the cosine of the rounded angle is not exactly zero, hence the tolerance.
  layer->setTransform(Transform3D::rotation(std::numbers::pi / 2, 0, 0, 1));
  const Rect turned = layer->frame();
  EXPECT_NEAR(turned.size.width, 50, 1e-9);
  EXPECT_NEAR(turned.size.height, 100, 1e-9);

  auto console = platform::Console::capture();
  const Rect before = layer->frame();
  // A NaN let through would spread to the position and from there to later frames. The two
  // refusals report one line each.
  layer->setFrame(Rect::make(NAN, 0, 10, 10));
  layer->setFrame(Rect::make(0, 0, INFINITY, 10));
  EXPECT_EQ(layer->frame(), before) << "frames that are not finite are refused";
  EXPECT_EQ(console.lines().size(), 2u);
}

TEST(LayerTest, PointsConvertBothWaysThroughTheSuperlayer) {
  auto layer = Layer::create();
  layer->setFrame(Rect::make(100, 100, 40, 20));
  // A bounds origin other than zero shows whether it is taken off on the way out and added again
  // on the way back.
  layer->setBounds(Rect::make(10, 0, 40, 20));
  // Rotation with uneven scaling gives different results in a different order, so the way back has
  // to be the true inverse.
  layer->setTransform(Transform3D::rotation(0.3, 0, 0, 1).concatenating(Transform3D::scaling(1.5, 0.5, 1)));
  for (const Point p : {Point{0, 0}, Point{10, 0}, Point{37.5, -12}}) {
    const Point back = layer->convertPointFromSuperlayer(layer->convertPointToSuperlayer(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
  }
  layer->setTransform({});
  EXPECT_EQ(layer->convertPointToSuperlayer({10, 0}), (Point{100, 100})) << "the bounds' origin is the top-left";
}

TEST(LayerTest, KeyPathsReadAndWriteTheirProperties) {
  auto shape = ShapeLayer::create();
  struct Case {
    const char* path;
    LayerValue value;
  };
  // The cases run in turn on one layer, so the three transform entries build up in the same matrix
  // rather than each starting afresh.
  const Case cases[] = {
      {"position", Point{3, 4}},
      {"bounds", Rect::make(0, 0, 8, 9)},
      {"opacity", 0.25},
      {"cornerRadius", 6.0},
      {"strokeStart", 0.1},
      {"strokeEnd", 0.7},
      {"lineWidth", 5.0},
      {"strokeColor", Color{1, 0, 0, 1}},
      {"fillColor", Color{0, 1, 0, 1}},
      {"shadowOffset", Size{1, 2}},
      {"borderColor", Color::white()},
      {"transform.rotation.z", 0.5},
      {"transform.scale.x", 2.0},
      {"transform.translation.y", 7.0},
      {"backgroundColor", Color{0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(shape->setValueForKeyPath(c.path, c.value)) << c.path;
    const auto read = shape->valueForKeyPath(c.path);
    ASSERT_TRUE(read) << c.path;
    // Numbers are compared loosely because the transform parts are worked out from the matrix when
    // read.
    if (const double* d = std::get_if<double>(&c.value)) {
      EXPECT_NEAR(std::get<double>(*read), *d, 1e-12) << c.path;
    } else {
      EXPECT_EQ(*read, c.value) << c.path;
    }
  }
  // The y translation was set and the x translation was not, so m41 must still be zero.
  EXPECT_NEAR(shape->transform().m41, 0, 1e-12);
  // The rotation was written before the scale and the translation, and writing those must not
  // reset it.
  EXPECT_NEAR(TransformParts::of(shape->transform()).rotationZ, 0.5, 1e-12) << "the parts compose";
  EXPECT_EQ(Layer::create()->valueForKeyPath("strokeEnd"), std::nullopt) << "a plain layer has no stroke";
  EXPECT_FALSE(shape->setValueForKeyPath("opacity", Point{1, 1})) << "a value of the wrong kind";
}

TEST(LayerTest, SublayersKeepOrderRefuseCyclesAndHoldTheirSuperlayerWeakly) {
  auto root = Layer::create();
  auto a = Layer::create(), b = Layer::create(), c = Layer::create();
  root->addSublayer(a);
  root->addSublayer(b);
  root->insertSublayerAtIndex(c, 0);
  EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{c, a, b}));
  // An index past the end puts the layer last instead of failing.
  root->insertSublayerAtIndex(c, 99);
  EXPECT_EQ(root->sublayers().back(), c);

  auto console = platform::Console::capture();
  // The root already contains a, so this would make a layer its own ancestor and any walk up or
  // down the tree endless.
  a->addSublayer(root);
  EXPECT_TRUE(a->sublayers().empty());
  EXPECT_EQ(console.lines().size(), 1u);

  std::weak_ptr<Layer> weakRoot = root;
  // This was the one strong reference held by the test; if a sublayer held another, the root would
  // stay alive.
  root.reset();
  EXPECT_TRUE(weakRoot.expired()) << "sublayers do not hold their superlayer";
  EXPECT_EQ(a->superlayer(), nullptr);
}

TEST(LayerTest, ReplicatorInstanceColoursStepAndClamp) {
  ReplicatorLayer r;
  r.instanceColor = {1, 0.373, 0, 0.99};
  r.instanceRedOffset = r.instanceGreenOffset = r.instanceBlueOffset = 0.005;
  r.instanceAlphaOffset = -0.03;
  // Ten steps of 0.005 add 0.05, so red would reach 1.05 and green reaches 0.423. Alpha falls by
  // 0.3 to 0.69.
  const Color tenth = r.colorOfInstance(10);
  EXPECT_EQ(tenth.red, 1) << "clamped";
  EXPECT_NEAR(tenth.green, 0.423, 1e-12);
  EXPECT_NEAR(tenth.alpha, 0.69, 1e-12);
  // Instances count from zero, so the fortieth has index 39. Its alpha would be 0.99 - 1.17 =
  // -0.18 and stops at 0.
  EXPECT_EQ(r.colorOfInstance(39).alpha, 0) << "the last of forty is clear";
}

TEST(LayerTest, AViewsLayerHoldsItsGeometryAndLook) {
  auto parent = View::create(Rect::make(0, 0, 200, 200));
  auto view = View::create(Rect::make(10, 20, 30, 40));
  parent->addSubview(view);
  view->setAlpha(0.5);
  view->setBackgroundColor(Color{1, 0, 0, 1});
  // The size of 30 x 40 stays, so the origin becomes 100 - 15 and 100 - 20.
  view->setCenter({100, 100});
  EXPECT_EQ(view->layer()->opacity(), 0.5);
  EXPECT_EQ(view->layer()->backgroundColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(view->frame(), Rect::make(85, 80, 30, 40));
  EXPECT_EQ(view->layer()->superlayer(), parent->layer());
  EXPECT_EQ(view->layer()->view(), view.get());

  // This layer belongs to no view, so positions among the sublayers and among the subviews no
  // longer match. Moving a view to the back or front must still put its layer at the very end of
  // the list.
  auto extra = Layer::create();
  parent->layer()->addSublayer(extra);
  auto front = View::create();
  parent->addSubview(front);
  parent->sendSubviewToBack(front);
  EXPECT_EQ(parent->subviews().front(), front);
  EXPECT_EQ(parent->layer()->sublayers().front(), front->layer()) << "layer order follows subview order";
  parent->bringSubviewToFront(front);
  EXPECT_EQ(parent->layer()->sublayers().back(), front->layer());

  // Weak references are taken before the strong ones go. A strong link from layer to view or from
  // child to parent would form a loop and keep both from expiring.
  std::weak_ptr<View> weakView = view;
  std::weak_ptr<Layer> weakLayer = view->layer();
  view.reset();
  parent.reset();
  extra.reset();
  front.reset();
  EXPECT_TRUE(weakView.expired());
  EXPECT_TRUE(weakLayer.expired()) << "a released tree leaves nothing alive";
}

}  // namespace
