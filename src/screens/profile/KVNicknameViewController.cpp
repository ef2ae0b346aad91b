/*
 * Builds the nickname screen and passes its result on through the shared user profile, not through
 * a callback. The base class is given the starting text and a one-row table, and saving reads that
 * row's field back, trims it and updates the profile. The screen then looks one step down the
 * navigation stack to decide whether the profile file is written now, and pops.
 */
#include "screens/profile/KVNicknameViewController.h"

#include "base/Localization.h"
#include "foundation/KVUserInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "screens/common/KVProfileDetailForm.h"
#include "screens/profile/detail/TitleBar.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/KVAppColor.h"

using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {

// The table's header, which the negative top inset takes back.
constexpr double kHeaderHeight = 40;

}  // namespace

void KVNicknameViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto bar = screens::profile::detail::titleBar(screen.size.width, base::localized("public_save"));
  btnBack_ = bar.back;
  btnSave_ = bar.right;
  bar.right->setAccessibilityIdentifier(kSaveId);
  navigationLabel_ = bar.title;
  auto weak = weakSelfAs<KVNicknameViewController>();
  // The actions hold the controller weakly, since it owns the buttons that hold them.
  btnBack_->addAction([weak] {
    if (auto self = weak.lock()) self->back();
  });
  bar.right->addAction([weak] {
    if (auto self = weak.lock()) self->saveNickname();
  });
  const double top = screens::profile::detail::kTitleBarHeight;
  auto table = platform::ui::TableView::create(
      Rect::make(0, top + kHeaderHeight, screen.size.width, screen.size.height - top - kHeaderHeight),
      platform::ui::TableViewStyle::plain);
  table->setAccessibilityIdentifier(kTableId);
  table->setTableHeaderView(platform::ui::View::create(Rect::make(0, 0, screen.size.width, kHeaderHeight)));
  tableView_ = table;
  root->addSubview(table);
  root->addSubview(bar.bar);
  setView(root);
}

void KVNicknameViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  // The offset equals the height of the header set in loadView, so the two must change together.
  showNicknameRow(*tableView(), -kHeaderHeight);
  btnSave()->setTitle(base::localized("public_save"), platform::ui::ControlState::normal);
  navigationLabel()->setText(base::localized("nickName_title"));
}

std::string KVNicknameViewController::startingNickname() const {
  return KVUserInfo::defaultUserInfo()->getUserNickName();
}

void KVNicknameViewController::saveNickname() {
  const auto& field = textFieldNickname();
  // Without a text field the nickname is saved as an empty string.
  const std::string text = field ? KVNicknameCell::trimmed(field->text()) : std::string();
  auto profile = KVUserInfo::defaultUserInfo();
  profile->updateUserNickName(text);
  if (auto navigation = navigationController()) {
    const auto& stack = navigation->viewControllers();
    // The search runs before the pop, while this screen is still on the stack. It starts at 1
    // because the root has nothing below it: with three controllers and this one on top, i = 2
    // matches and stack[1] is tested as the form.
    for (size_t i = 1; i < stack.size(); ++i) {
      if (stack[i].get() != this) continue;
      auto form = std::dynamic_pointer_cast<KVProfileDetailForm>(stack[i - 1]);
      if (form && form->isViewTypeEdit()) (void)profile->saveToFile();
    }
    navigation->popViewControllerAnimated(true);
  }
}
