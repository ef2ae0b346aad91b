/*
 * Describes the profile pages' bar as a Look and leaves the building to KVNavigationBarView.
 */
#include "screens/profile/detail/TitleBar.h"

#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace screens::profile::detail {

namespace {

// One width serves both the title's side room and the right button, so the title cannot run under
// the button.
constexpr double kSideWidth = 64;

}  // namespace

KVNavigationBarView::TitleBar titleBar(double width, const std::string& rightTitle) {
  KVNavigationBarView::Look look{.flat = true,
                                 .background = platform::ui::Color::white(),
                                 .back = {.image = "profile_back"},
                                 .titleSide = kSideWidth};
  // An empty title leaves `look.right` at its default, and the colours and font here matter only
  // when a button is wanted.
  if (!rightTitle.empty()) {
    look.right = KVNavigationBarView::SideButton{.title = rightTitle,
                                                 .color = KVAppColor::kvAppTintColor(),
                                                 .disabledColor = KVAppColor::kvDisabledLightGrayTextColor(),
                                                 .font = KVAppFonts::systemFontOfSize(16),
                                                 .width = kSideWidth};
  }
  return KVNavigationBarView::titleBar(width, "", {.back = kTitleBarBackId}, look);
}

}  // namespace screens::profile::detail
