/*
 * Lists the whole training catalogue under a bar of three filters: body part, difficulty and
 * gender. The view starts with the catalogue saved by the data manager, while loadData asks the
 * server for a fresh one and saves it. The filter bar posts a notification when the choice
 * changes; that and a finished download both lead to updateResultDataSource, which reads the bar's
 * titles and rebuilds resultDataArray. The table's rows and the opened detail come from
 * resultDataArray alone.
 */
#include "screens/training/KVTotalTrainingViewController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/training/KVTotalTrainingCell.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "screens/training/detail/TrainingNavigation.h"
#include "screens/training/detail/TrainingViews.h"
#include "training/KVTrainingCenterNetwork.h"
#include "training/KVTrainingDataManager.h"
#include "training/TrainingValues.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::ui::TableView;
using platform::ui::View;

namespace {

constexpr const char* kNoRestriction = "不限";

// True when the title does not begin with the prefix: "不限部位" has it at position 0 and restricts
// nothing, "腿部" lacks it and does. The search from position 0 looks at the start only.
bool restricts(const std::string& title) { return title.rfind(kNoRestriction, 0) != 0; }

// Entries that are not strings are passed over, and a value that is not an array holds nothing. A
// training without such a list therefore fails a filter that restricts it.
bool listHolds(const base::json& list, const std::string& text) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(), [&text](const base::json& v) { return v.is_string() && v == text; });
}

}  // namespace

// The order of the lists is fixed by passes, which reads body part, difficulty and gender at 0, 1
// and 2. The first value of each must begin with kNoRestriction, as setUpArray uses it as the
// menu's starting title.
const std::vector<std::vector<std::string>>& KVTotalTrainingViewController::filterValues() {
  static const std::vector<std::vector<std::string>> values = {
      {"不限部位", "全身", "肩部", "胸部", "手臂", "背部", "腰腹", "臀部", "腿部"},
      {"不限难度", "1", "2", "3"},
      {"不限男女", "适合男性", "适合女性"},
  };
  return values;
}

// The filters are joined by "and". With "腿部", "2" and "不限男女" a training must list 腿部 among its
// locations and have difficulty 2, and its genders are not looked at.
bool KVTotalTrainingViewController::passes(const KVTrainingModel& model, const std::vector<std::string>& titles) {
  // titles() is empty before the filter bar exists; everything passes then.
  if (titles.size() < 3) return true;
  if (restricts(titles[0]) && !listHolds(model.location, titles[0])) return false;
  // Difficulty is compared as text, because the filter values are strings.
  if (restricts(titles[1]) && training::describedValue(model.difficultyDegree) != titles[1]) return false;
  if (restricts(titles[2]) && !listHolds(model.suitableGender, titles[2])) return false;
  return true;
}

KVTotalTrainingViewController::~KVTotalTrainingViewController() {
  // The observer is registered at the end of viewDidLoad, so it is unset if the view never loaded;
  // the same holds for sortView below.
  if (updateObserver_) base::NotificationCenter::defaultCenter().removeObserver(*updateObserver_);
  if (sortView) sortView->removeMenu();
  screens::training::detail::releaseTable(trainingTabView);
}

std::shared_ptr<View> KVTotalTrainingViewController::buildLayout() {
  const auto page = screens::training::detail::makePage(Color::white(), kBackId);
  page.title->setText("全部训练");
  const Rect list = page.below(kBarTop + kBarHeight + 4);
  screens::training::detail::addTable(*page.root, list, kTableId, Color::white());
  screens::training::detail::addEmptyNotice(*page.root, list, kNoResultId, "没有找到符合条件的训练");
  return page.root;
}

void KVTotalTrainingViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  if (platform::Reachability::sharedManager().isReachable()) {
    loadData();
  } else {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
  }
  createUI();
  // Has to follow createUI, since it fills the sortView made there. Offline, the saved catalogue
  // read here is what the list shows.
  setUpArray();
  auto weak = weakSelfAs<KVTotalTrainingViewController>();
  updateObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      this, SortMenuView::kUpdateTableViewNotification, [weak](const base::Notification&) {
        // The weak reference keeps the notification centre from holding the controller alive.
        if (auto self = weak.lock()) self->updateResultDataSource();
      });
}

void KVTotalTrainingViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
}

void KVTotalTrainingViewController::createUI() {
  const auto& root = view();
  using platform::ui::outlet;
  sortView = KVTrainingSelectView::initWithFrame(
      Rect::make(0, kBarTop, platform::ui::Screen::main().bounds().size.width, kBarHeight));
  sortView->setAccessibilityIdentifier("totalTraining.filters");
  // The menu gets the page's root view as its container, as the bar itself is only kBarHeight
  // high.
  sortView->menuContainerView = root;
  root->addSubview(sortView);
  auto table = outlet<TableView>(root, kTableId);
  trainingTabView = table;
  noResultView = outlet<View>(root, kNoResultId);
  if (auto none = noResultView.lock()) none->setHidden(true);
  auto weak = weakSelfAs<KVTotalTrainingViewController>();
  screens::training::detail::connectButtons<KVTotalTrainingViewController>(
      root, weak, {{kBackId, &KVTotalTrainingViewController::backBtnClicked}});
  screens::training::detail::serveCells<KVTotalTrainingCell>(table, *this);
}

void KVTotalTrainingViewController::setUpArray() {
  dataArray.clear();
  cached_ = KVTrainingDataManager::shareInstance()
                ->getTrainingDataKey<std::vector<KVTrainingModel>>(KVTrainingDataManager::kAllTrainingKey)
                .value_or(std::vector<KVTrainingModel>{});
  // Unfiltered at first, which agrees with the starting titles set below.
  resultDataArray = cached_;
  menuArray = filterValues();
  std::vector<base::json> titles;
  // Each title is wrapped in an object under the key "title", the form that titles() reads back.
  for (const auto& values : menuArray) titles.push_back({{"title", values.front()}});
  sortView->setSortMenuArray(titles);
  sortView->setSortListArray(menuArray);
  (void)platform::Preferences::standard().setObjectForKey(base::json::array({"", "", ""}), SortMenuView::kSelectedKey);
}

void KVTotalTrainingViewController::loadData() {
  // Returns without a message; viewDidLoad shows the one for a missing network.
  if (!platform::Reachability::sharedManager().isReachable()) return;
  ZRProgressHUD::showHUDWithStatus("同步中...");
  auto weak = weakSelfAs<KVTotalTrainingViewController>();
  KVTrainingCenterNetwork::defaultNetWorkTask()->GETParametersNeedAppTokenCompeletion(
      KVTrainingCenterNetwork::urlForPath("trainings"), std::nullopt, true,
      [weak](const base::json& reply, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        // On failure the method leaves the saved catalogue and the shown rows as they are.
        if (error) {
          ZRProgressHUD::showErrorWithStatus("同步失败，请重试");
          return;
        }
        ZRProgressHUD::showSucessWithStatus("同步成功");
        self->dataArray.clear();
        // Only an object with an "items" array fills the list; any other successful reply leaves
        // dataArray empty.
        if (reply.is_object() && reply.contains("items") && reply["items"].is_array()) {
          for (const base::json& item : reply["items"]) {
            self->dataArray.push_back(KVTrainingModel::catalogueModelWithItem(item));
          }
        }
        (void)KVTrainingDataManager::shareInstance()->saveTrainingDataKey(self->dataArray,
                                                                          KVTrainingDataManager::kAllTrainingKey);
        self->loaded_ = true;
        // Filters with the titles chosen at this moment, so a choice made while the request was
        // running is kept.
        self->updateResultDataSource();
      });
}

std::vector<std::string> KVTotalTrainingViewController::titles() const {
  std::vector<std::string> out;
  if (!sortView) return out;
  for (const base::json& entry : sortView->sortMenuArray()) {
    // A malformed entry becomes an empty text instead of being skipped, so the later titles keep
    // the positions that passes expects.
    out.push_back(entry.is_object() && entry.contains("title") && entry["title"].is_string()
                      ? entry["title"].get<std::string>()
                      : std::string());
  }
  return out;
}

void KVTotalTrainingViewController::updateResultDataSource() {
  const std::vector<std::string> chosen = titles();
  // Rebuilt from the catalogue and not from the last result, so that loosening a filter brings
  // trainings back.
  resultDataArray.clear();
  for (const KVTrainingModel& model : catalogue()) {
    if (passes(model, chosen)) resultDataArray.push_back(model);
  }
  // Set on each update, so the notice also goes away again when a new choice finds something.
  if (auto none = noResultView.lock()) none->setHidden(!resultDataArray.empty());
  if (auto table = trainingTabView.lock()) table->reloadData();
}

void KVTotalTrainingViewController::backBtnClicked() { screens::training::detail::popBack(*this); }

void KVTotalTrainingViewController::fillCell(KVTotalTrainingCell& cell, const IndexPath& indexPath) const {
  // A row past the end of the current result leaves the cell as it is.
  if (indexPath.row < resultDataArray.size())
    cell.refreshWithModelWithIndexPath(resultDataArray[indexPath.row], indexPath);
}

// The row is not checked here and must lie within resultDataArray.
void KVTotalTrainingViewController::openRow(size_t row) {
  screens::training::detail::openTrainingDetail(*this, training::integerValue(resultDataArray[row].id));
}
