#pragma once

#include <memory>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace screens::run::detail {

// What the watermark editor and the share screen are laid on: a dark screen,
// a 64-point bar with a back button on the left and a title in the middle,
// and under the bar a scroll view holding a content view as large as it.
struct PhotoScreenLayout {
  static constexpr double kBarHeight = 64;

  std::shared_ptr<platform::ui::View> root;
  std::shared_ptr<platform::ui::ScrollView> scroll;
  std::shared_ptr<platform::ui::View> content;
};

// The parts carry the given accessibility identifiers.
PhotoScreenLayout photoScreenLayout(const char* backId, const char* titleId, const char* scrollId,
                                    const char* contentId);

}  // namespace screens::run::detail
