#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

// A node of the headless view tree: a frame in its superview's coordinates,
// a background colour, a hidden flag and subviews. Tests build a screen,
// drive it and read the tree.
//
// Views live in shared pointers (use create(), or std::make_shared for a
// subclass): a view holds its subviews, a subview its superview weakly. Like
// the platform's views they belong to the main thread; nothing here locks.
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(const Rect& frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  static std::shared_ptr<View> create(const Rect& frame = {});

  const Rect& frame() const { return frame_; }
  void setFrame(const Rect& frame);
  // The view's own coordinates: the frame's size at origin (0, 0), or at the
  // content offset of a scroll view.
  virtual Rect bounds() const;

  // None: no background is drawn (the platform's nil colour).
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }

  // Back to front.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  // Puts `view` in front of the other subviews, taking it from its former
  // superview. Adding a view to itself or to one of its own subviews would
  // make a cycle: it is refused with a console line, and so is a view that is
  // not held by a shared pointer.
  void addSubview(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  // Whether `view` is this view or lies below it.
  bool isDescendantOf(const View& view) const;

 protected:
  // Called after the frame changed (a text view lays its text out again).
  virtual void frameDidChange() {}

 private:
  Rect frame_;
  std::optional<Color> backgroundColor_;
  bool hidden_ = false;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<View> superview_;
};

}  // namespace platform::ui
