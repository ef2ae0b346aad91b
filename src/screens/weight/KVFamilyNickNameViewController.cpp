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
  if (!table) return;
  table->registerCellForReuseIdentifier("KVNicknameCellNextStep", [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVNicknameCell>(platform::ui::TableViewCellStyle::plain, identifier);
  });
  showNicknameRow(*table, kTopInset);
}

void KVFamilyNickNameViewController::saveNickname() {
  const auto& field = textFieldNickname();
  if (block_) block_(KVNicknameCell::trimmed(field ? field->text() : std::string()));
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
