/*
 * Builds a small view tree and checks two lookups over it: views by accessibility identifier and
 * class, and constraints by identifier with an optional first item. Both start at the given root,
 * go down through its subviews and answer the first match, or null when there is none. Identifiers
 * repeat in the tree, so the results depend on search order, class and first item.
 */
#include "platform/ui/Outlets.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

using namespace platform::ui;
using A = LayoutConstraint::Attribute;

// Returns the view under its own type, so a field can be created and tagged in one initialiser.
template <class T>
std::shared_ptr<T> named(std::shared_ptr<T> view, const char* id) {
  view->setAccessibilityIdentifier(id);
  return view;
}

// root "root"
//   box "box"
//     label "title"
//     button "title"   (the same identifier on another class)
//   label "title"      (a later branch)
class OutletsTest : public ::testing::Test {
 protected:
  // The order of these calls fixes the search order: the box and its contents come before the late
  // label.
  void SetUp() override {
    root->addSubview(box);
    box->addSubview(boxLabel);
    box->addSubview(button);
    root->addSubview(lateLabel);
  }
  std::shared_ptr<View> root = named(View::create(), "root");
  std::shared_ptr<View> box = named(View::create(), "box");
  std::shared_ptr<Label> boxLabel = named(Label::create(), "title");
  std::shared_ptr<Button> button = named(Button::create(), "title");
  std::shared_ptr<Label> lateLabel = named(Label::create(), "title");
};

TEST_F(OutletsTest, FindsTheFirstViewOfTheClassDepthFirst) {
  EXPECT_EQ(outlet<View>(root, "root"), root) << "the root itself counts";
  EXPECT_EQ(outlet<Label>(root, "title"), boxLabel) << "depth first: the box's label before the later one";
  EXPECT_EQ(outlet<Button>(root, "title"), button) << "a view of another class is passed over";
  // Each of the three "title" views is a View, so only the order decides here.
  EXPECT_EQ(outlet<View>(root, "title"), boxLabel);
  EXPECT_EQ(outlet<Label>(box, "root"), nullptr) << "nothing above the root is searched";
  EXPECT_EQ(outlet<Button>(root, "box"), nullptr) << "the identifier matches but the class does not";
  EXPECT_EQ(outlet<View>(root, "missing"), nullptr);
  EXPECT_EQ(outlet<View>(nullptr, "root"), nullptr);
}

TEST_F(OutletsTest, FindsConstraintsByIdentifierAndFirstItem) {
  // Three constraints share the identifier "height": two held by the box and one by the root.
  auto labelHeight = LayoutConstraint::fixed(boxLabel, A::height, 20);
  labelHeight->identifier = "height";
  auto buttonHeight = LayoutConstraint::fixed(button, A::height, 44);
  buttonHeight->identifier = "height";
  box->addConstraint(labelHeight);
  box->addConstraint(buttonHeight);
  auto rootHeight = LayoutConstraint::fixed(box, A::height, 100);
  rootHeight->identifier = "height";
  root->addConstraint(rootHeight);

  EXPECT_EQ(constraintOutlet(*root, "height"), rootHeight) << "the root's own constraints come first";
  EXPECT_EQ(constraintOutlet(*box, "height"), labelHeight);
  // The root's own constraint is passed over because its first item is the box; the search then
  // goes on into the box.
  EXPECT_EQ(constraintOutlet(*root, "height", button.get()), buttonHeight) << "a first item picks among equals";
  EXPECT_EQ(constraintOutlet(*root, "height", lateLabel.get()), nullptr);
  EXPECT_EQ(constraintOutlet(*root, "width"), nullptr);
}

}  // namespace
