/*
 * Shows a topic's trainings in a table, filled first from the local cache and then from the
 * server. Setting the topic id starts the request and also fixes the cache key, so it belongs
 * before the view loads. The reply and viewDidLoad() both write dataArray, which the row methods
 * read, and the cache links the two when the reply comes first.
 */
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

using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::TableView;
using platform::ui::View;

KVHotTopicsViewController::~KVHotTopicsViewController() { screens::training::detail::releaseTable(tableView); }

std::shared_ptr<View> KVHotTopicsViewController::buildLayout() {
  const Color background = KVAppColor::kvLightWhiteBackgroundColor();
  const auto page = screens::training::detail::makePage(background, kBackId, 56);
  // viewDidLoad() finds the title, the table and the back button by these identifiers, so both
  // places must use the same constants.
  page.title->setAccessibilityIdentifier(kTitleId);
  screens::training::detail::addTable(*page.root, page.below(64), kTableId, background);
  return page.root;
}

std::string KVHotTopicsViewController::cacheKey() const {
  return KVTrainingDataManager::composedKey(KVTrainingDataManager::kHotTopicDetailPrefix, trainingId);
}

void KVHotTopicsViewController::setTrainingId(const std::string& id) {
  // Stored before the network check, so that offline cacheKey() still names this topic and
  // viewDidLoad() can show its cached list.
  trainingId = id;
  if (!platform::Reachability::sharedManager().isReachable()) return;
  ZRProgressHUD::showHUDWithStatus("同步中...");
  auto weak = weakSelfAs<KVHotTopicsViewController>();
  KVTrainingDataManager::shareInstance()->getNetworkDataUserPopularTopicsItemTopicTopicIdCompeletion(
      id, [weak](const std::vector<KVTrainingCenterModel>& list, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        // A failed load leaves dataArray and the cache as they were, so cached rows stay on
        // screen.
        if (error) {
          ZRProgressHUD::showErrorWithStatus("同步失败，请重试");
          return;
        }
        ZRProgressHUD::dismiss();
        // Saving also serves a reply that beats the view: viewDidLoad() overwrites dataArray with
        // the cached copy, which is by then this list.
        self->dataArray = list;
        (void)KVTrainingDataManager::shareInstance()->saveTrainingDataKey(self->dataArray, self->cacheKey());
        // The controller may go away before the posted block runs, hence the second lock. Before
        // the view has loaded, tableView is empty and the reload is skipped.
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
  // Filled before the table is given its cells below, so the first rows can come from the cache;
  // with nothing cached the list is empty.
  dataArray = KVTrainingDataManager::shareInstance()
                  ->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(cacheKey())
                  .value_or(std::vector<KVTrainingCenterModel>{});
  auto weak = weakSelfAs<KVHotTopicsViewController>();
  screens::training::detail::connectButtons<KVHotTopicsViewController>(
      root, weak, {{kBackId, &KVHotTopicsViewController::backClick}});
  screens::training::detail::serveCells<KVTrainingCenterTableViewCell>(table, *this);
}

void KVHotTopicsViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  // setNameTitle() only stores the text, as the label may not exist yet, so it is put on the label
  // here at each appearance.
  if (auto title = titleLabel.lock()) title->setText(nameTitle);
  if (!platform::Reachability::sharedManager().isReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
  }
}

void KVHotTopicsViewController::backClick() { screens::training::detail::popBack(*this); }

void KVHotTopicsViewController::fillCell(KVTrainingCenterTableViewCell& cell, const IndexPath& indexPath) const {
  cell.setEmpty(false);
  cell.setCellType(2);
  // dataArray changes before the posted reload, so the table can still ask for a row of the old
  // list: with 10 rows replaced by 6, row 8 is skipped here instead of read past the end.
  if (indexPath.row < dataArray.size()) cell.setTrainingCenterModel(dataArray[indexPath.row]);
}

void KVHotTopicsViewController::openRow(size_t row) {
  screens::training::detail::openTrainingDetail(*this, dataArray[row].id);
}
