#pragma once

#include <string>

#include "ui/navigation/KVNavigationBarView.h"

namespace screens::profile::detail {

inline constexpr double kTitleBarHeight = KVNavigationBarView::kStatusBarHeight + KVNavigationBarView::kBarHeight;
inline constexpr const char* kTitleBarBackId = "profile.back";

// The profile pages' title bar, `width` wide and titled later: flat white over
// its hairline, the back arrow image at the left (kTitleBarBackId), the title
// with a 64-point button's room at each side and, when `rightTitle` is not
// empty, a text button there in the tint (grey while disabled).
KVNavigationBarView::TitleBar titleBar(double width, const std::string& rightTitle = {});

}  // namespace screens::profile::detail
