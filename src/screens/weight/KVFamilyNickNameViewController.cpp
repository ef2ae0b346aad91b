#include "screens/weight/KVFamilyNickNameViewController.h"

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "screens/weight/detail/TitleBar.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"

using platform::ui::IndexPath;
using platform::ui::Rect;
using screens::weight::detail::kTitleBarHeight;

std::shared_ptr<KVFamilyNickNameViewController> KVFamilyNickNameViewController::initWithMemberNickName(
    std::optional<std::string> nickName) {
  auto screen = std::make_shared<KVFamilyNickNameViewController>();
  screen->nickName_ = std::move(nickName);
  return screen;
}

std::shared_ptr<platform::ui::View> KVFamilyNickNameViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  // The negative top inset takes back as much of the table's top.
  const double top = kTitleBarHeight - kTopInset;
  auto table = platform::ui::TableView::create(Rect::make(0, top, screen.size.width, screen.size.height - top),
                                               platform::ui::TableViewStyle::plain);
  table->setAccessibilityIdentifier(kTableId);
  table->setTableHeaderView(platform::ui::View::create(Rect::make(0, 0, screen.size.width, -kTopInset)));
  root->addSubview(table);
  root->addSubview(KVNavigationBarView::titleBar(root->bounds().size.width, {},
                                                 {.back = kBackId, .title = kTitleId, .right = kSaveId},
                                                 screens::weight::detail::titleBarLookWithButton())
                       .bar);
  return root;
}

void KVFamilyNickNameViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  auto table = platform::ui::outlet<platform::ui::TableView>(root, kTableId);
  auto save = platform::ui::outlet<platform::ui::Button>(root, kSaveId);
  auto title = platform::ui::outlet<platform::ui::Label>(root, kTitleId);
  tableView_ = table;
  btnSave_ = save;
  navigationLabel_ = title;
  auto weak = weakSelfAs<KVFamilyNickNameViewController>();
  if (auto back = platform::ui::outlet<platform::ui::Button>(root, kBackId)) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->back();
    });
  }
  if (save) {
    save->setTitle(base::localized("public_save"), platform::ui::ControlState::normal);
    save->addAction([weak] {
      if (auto self = weak.lock()) self->saveNickname();
    });
  }
  if (title) title->setText(base::localized("nickName_title"));
  dataSource_ = {{KVNicknameCellModel::initWithIconNameItemName("me_icon_device", base::localized("nickName_title"))}};
  if (!table) return;
  table->registerCellForReuseIdentifier("KVNicknameCellNextStep", [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVNicknameCell>(platform::ui::TableViewCellStyle::plain, identifier);
  });
  KVNicknameCell::setUpTable(*table, kTopInset);
  auto self = selfAs<KVFamilyNickNameViewController>();
  table->dataSource = self;
  table->delegate = self;
}

void KVFamilyNickNameViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
}

std::optional<size_t> KVFamilyNickNameViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

size_t KVFamilyNickNameViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::optional<double> KVFamilyNickNameViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                       const IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> KVFamilyNickNameViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  auto cell = KVNicknameCell::rowCell(
      table, path, dataSource_,
      std::static_pointer_cast<KVNicknameCellController>(selfAs<KVFamilyNickNameViewController>()),
      nickName_.value_or(""), true);
  textFieldNickname_ = cell->textFieldNickname();
  return cell;
}

void KVFamilyNickNameViewController::saveNickname() {
  if (block_) block_(KVNicknameCell::trimmed(textFieldNickname_ ? textFieldNickname_->text() : std::string()));
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVFamilyNickNameViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
