#include "platform/ui/View.h"

#include <algorithm>

#include "platform/Console.h"

namespace platform::ui {

View::View(const Rect& frame) : frame_(frame) {}

View::~View() = default;

std::shared_ptr<View> View::create(const Rect& frame) { return std::make_shared<View>(frame); }

void View::setFrame(const Rect& frame) {
  if (frame == frame_) return;
  frame_ = frame;
  frameDidChange();
}

Rect View::bounds() const { return {{0, 0}, frame_.size}; }

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view) return;
  if (isDescendantOf(*view)) {
    Console::write("View: refused to add a view to itself or to one of its own subviews");
    return;
  }
  std::weak_ptr<View> self = weak_from_this();
  if (self.expired()) {
    Console::write("View: refused to add a subview to a view that is not held by a shared pointer");
    return;
  }
  std::shared_ptr<View> keep = view;  // removeFromSuperview may drop the last other reference
  keep->removeFromSuperview();
  subviews_.push_back(keep);
  keep->superview_ = self;
}

void View::removeFromSuperview() {
  std::shared_ptr<View> parent = superview_.lock();
  superview_.reset();
  if (!parent) return;
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                [this](const std::shared_ptr<View>& v) { return v.get() == this; }),
                 siblings.end());
}

bool View::isDescendantOf(const View& view) const {
  if (this == &view) return true;
  for (std::shared_ptr<View> v = superview_.lock(); v; v = v->superview_.lock()) {
    if (v.get() == &view) return true;
  }
  return false;
}

}  // namespace platform::ui
