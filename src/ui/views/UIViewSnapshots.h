#pragma once

#include <memory>

#include "base/Result.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// The colour under a point of a view: its layer, as presented now with each
// view's last drawing, rendered moved by minus the point into one pixel; the
// components are the pixel's bytes over 255, premultiplied by alpha as read.
// Nothing drawn there gives all zeros. Safe to call while the view draws.
class UIViewColorOfPoint {
 public:
  static platform::graphics::Color colorOfPoint(const platform::ui::View& view, const platform::ui::Point& point);
};

// Snapshots at the screen's scale, not opaque.
class UIViewSBExtras {
 public:
  // The view with its transform, turned upright for the status bar's
  // orientation (width and height swapped in landscape). The view is placed
  // by the centre of its bounds, so a view anywhere in its superview fills
  // the image.
  static base::Result<platform::graphics::Image> imageForSelf(platform::ui::View& view);
  // Every window in the application's window order drawn into one image of
  // the main screen's size (swapped in landscape).
  static base::Result<platform::graphics::Image> image();
};
