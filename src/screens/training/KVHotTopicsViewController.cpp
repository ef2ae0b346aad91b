#include "screens/training/KVHotTopicsViewController.h"

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/training/KVTrainingCenterTableViewCell.h"
#include "screens/training/detail/TrainingNavigation.h"
#include "screens/training/detail/TrainingViews.h"
#include "training/KVTrainingDataManager.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::TableView;
using platform::ui::View;
using screens::training::detail::namedImage;

KVHotTopicsViewController::~KVHotTopicsViewController() { screens::training::detail::releaseTable(tableView); }

std::shared_ptr<View> KVHotTopicsViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  auto root = View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  screens::training::detail::addTopBar(*root, kBackId, 56)->setAccessibilityIdentifier(kTitleId);
  screens::training::detail::addTable(*root, Rect::make(0, 64, w, screen.size.height - 64), kTableId,
                                      KVAppColor::kvLightWhiteBackgroundColor());
  return root;
}

std::string KVHotTopicsViewController::cacheKey() const {
  return KVTrainingDataManager::composedKey(KVTrainingDataManager::kHotTopicDetailPrefix, trainingId);
}

void KVHotTopicsViewController::setTrainingId(const std::string& id) {
  trainingId = id;
  if (!platform::Reachability::sharedManager().isReachable()) return;
  ZRProgressHUD::showHUDWithStatus("同步中...");
  auto weak = weakSelfAs<KVHotTopicsViewController>();
  KVTrainingDataManager::shareInstance()->getNetworkDataUserPopularTopicsItemTopicTopicIdCompeletion(
      id, [weak](const std::vector<KVTrainingCenterModel>& list, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
          ZRProgressHUD::showErrorWithStatus("同步失败，请重试");
          return;
        }
        ZRProgressHUD::dismiss();
        self->dataArray = list;
        (void)KVTrainingDataManager::shareInstance()->saveTrainingDataKey(self->dataArray, self->cacheKey());
        platform::mainQueue().async([weak] {
          if (auto again = weak.lock()) {
            if (auto table = again->tableView.lock()) table->reloadData();
          }
        });
      });
}

void KVHotTopicsViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  titleLabel = outlet<Label>(root, kTitleId);
  auto table = outlet<TableView>(root, kTableId);
  tableView = table;
  dataArray = KVTrainingDataManager::shareInstance()
                  ->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(cacheKey())
                  .value_or(std::vector<KVTrainingCenterModel>{});
  auto weak = weakSelfAs<KVHotTopicsViewController>();
  screens::training::detail::connectButtons<KVHotTopicsViewController>(
      root, weak, {{kBackId, &KVHotTopicsViewController::backClick}});
  if (!table) return;
  screens::training::detail::registerCellNib<KVTrainingCenterTableViewCell>(*table);
  screens::training::detail::serveTable(*table, *this);
}

void KVHotTopicsViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  if (auto title = titleLabel.lock()) title->setText(nameTitle);
  if (!platform::Reachability::sharedManager().isReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
  }
}

void KVHotTopicsViewController::backClick() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

size_t KVHotTopicsViewController::tableViewNumberOfRowsInSection(TableView&, size_t) { return dataArray.size(); }

std::shared_ptr<platform::ui::TableViewCell> KVHotTopicsViewController::tableViewCellForRowAtIndexPath(
    TableView& table, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KVTrainingCenterTableViewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVTrainingCenterTableViewCell::kIdentifier, indexPath));
  if (!cell) return std::make_shared<platform::ui::TableViewCell>();
  cell->setEmpty(false);
  cell->setCellType(2);
  if (indexPath.row < dataArray.size()) cell->setTrainingCenterModel(dataArray[indexPath.row]);
  return cell;
}

void KVHotTopicsViewController::tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row >= dataArray.size()) return;
  const std::string id = base::stringWithFormat("%lld", static_cast<long long>(dataArray[indexPath.row].id));
  screens::training::detail::pushScreen<KVTrainingDetailScreen>(
      *this, KVTrainingDetailScreen::kClassName, [&id](KVTrainingDetailScreen& detail) { detail.setTrainingID(id); });
}
