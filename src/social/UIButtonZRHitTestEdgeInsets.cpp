/*
 * Tests touches against inset bounds: -10 on every side makes a 40-wide button take touches 60
 * wide.
 */
#include "social/UIButtonZRHitTestEdgeInsets.h"

bool UIButtonZRHitTestEdgeInsets::pointInside(const platform::ui::Point& point) const {
  if (hitTestEdgeInsets_ == platform::ui::EdgeInsets{} || !isEnabled() || isHidden()) return Button::pointInside(point);
  return bounds().inset(hitTestEdgeInsets_).contains(point);
}
