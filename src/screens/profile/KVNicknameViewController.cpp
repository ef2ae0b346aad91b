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
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"

using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {

constexpr double kRowHeight = 72;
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
  btnSave_->setAccessibilityIdentifier(kSaveId);
  navigationLabel_ = bar.title;
  auto weak = weakSelfAs<KVNicknameViewController>();
  btnBack_->addAction([weak] {
    if (auto self = weak.lock()) self->back();
  });
  btnSave_->addAction([weak] {
    if (auto self = weak.lock()) self->saveNickname();
  });
  const double top = screens::profile::detail::kTitleBarHeight;
  tableView_ = platform::ui::TableView::create(
      Rect::make(0, top + kHeaderHeight, screen.size.width, screen.size.height - top - kHeaderHeight),
      platform::ui::TableViewStyle::plain);
  tableView_->setAccessibilityIdentifier(kTableId);
  tableView_->setTableHeaderView(platform::ui::View::create(Rect::make(0, 0, screen.size.width, kHeaderHeight)));
  root->addSubview(tableView_);
  root->addSubview(bar.bar);
  setView(root);
}

void KVNicknameViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // The screen draws its own bar.
  ui::hidePlatformBar(*this, animated);
}

void KVNicknameViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  auto self = selfAs<KVNicknameViewController>();
  KVNicknameCell::setUpTable(*tableView_, -kHeaderHeight);
  dataSource_ = {{KVNicknameCellModel::initWithIconNameItemName("me_icon_device", base::localized("nickName_title"))}};
  tableView_->dataSource = self;
  tableView_->delegate = self;
  btnSave_->setTitle(base::localized("public_save"), platform::ui::ControlState::normal);
  navigationLabel_->setText(base::localized("nickName_title"));
}

std::optional<size_t> KVNicknameViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

size_t KVNicknameViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::optional<double> KVNicknameViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> KVNicknameViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  auto cell = KVNicknameCell::rowCell(
      table, path, dataSource_, std::static_pointer_cast<KVNicknameCellController>(selfAs<KVNicknameViewController>()),
      KVUserInfo::defaultUserInfo()->getUserNickName(), false);
  textFieldNickname_ = cell->textFieldNickname();
  return cell;
}

void KVNicknameViewController::saveNickname() {
  const std::string text = textFieldNickname_ ? KVNicknameCell::trimmed(textFieldNickname_->text()) : std::string();
  auto profile = KVUserInfo::defaultUserInfo();
  profile->updateUserNickName(text);
  if (auto navigation = navigationController()) {
    const auto& stack = navigation->viewControllers();
    for (size_t i = 1; i < stack.size(); ++i) {
      if (stack[i].get() != this) continue;
      auto form = std::dynamic_pointer_cast<KVProfileDetailForm>(stack[i - 1]);
      if (form && form->isViewTypeEdit()) (void)profile->saveToFile();
    }
    navigation->popViewControllerAnimated(true);
  }
}

void KVNicknameViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
