/*
 * Runs the training centre: a panel with statistics, or with the BMI for a new user, above a table
 * of two or three sections. viewDidLoad binds the views, fills three lists from the data manager's
 * stored values and starts the network loads; takeList puts each answer into its list and queues a
 * table reload. loadTrainingStatistics sets trainingNewUser on each appearance, and that flag
 * decides the panel, the number of sections and which list a section number means. Row counts,
 * cells, row heights and taps share sectionKind, so they agree on that meaning as long as the
 * table is reloaded after the flag changes.
 */
#include "screens/training/KVTrainingCenterViewController.h"

#include <algorithm>
#include <cstdlib>

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVUserInfo.h"
#include "foundation/ProfileGender.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "scale/KVBMIAndWeightCalculate.h"
#include "scale/KVScaleIndexStandard.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/common/KVChartSegmentView.h"
#include "screens/common/KVScaleTipPopView.h"
#include "screens/training/KVTrainingCenterTableViewCell.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "screens/training/detail/TrainingNavigation.h"
#include "screenapi/KVLoginScreens.h"
#include "training/KVTrainingCenterNetwork.h"
#include "training/KVTrainingDataManager.h"
#include "training/TrainingValues.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"
#include "ui/navigation/ScreenNames.h"
#include "screens/training/detail/TrainingViews.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::TableView;
using platform::ui::View;

using screens::training::detail::namedImage;
using screens::training::detail::with;

namespace {

constexpr int64_t kBMIType = BodyIndexItemTypeBMI;
constexpr const char* kProfileClassName = ui::screen::KVProfileDetailViewController;

// The statistics' figures and captions stand centred in their columns.
std::shared_ptr<Label> makeLabel(View& parent, const Rect& frame, const char* identifier, double size,
                                 const Color& colour) {
  auto label = screens::training::detail::addLabel(parent, identifier, size, colour, frame);
  label->setTextAlignment(platform::ui::TextAlignment::center);
  return label;
}

std::shared_ptr<Button> makeButton(View& parent, const Rect& frame, const char* identifier) {
  return screens::training::detail::addPart<Button>(parent, identifier, frame);
}

bool reachable() { return platform::Reachability::sharedManager().isReachable(); }

// The figures the BMI parts are drawn from, in the calculator's gender coding.
struct BodyFigures {
  int64_t gender = 0;
  int64_t age = 0;
  double weight = 0;
  double bmi = 0;
};

// A user who weighs on the scale has the weight and BMI the weight screen
// shows for them; otherwise both come from the profile.
BodyFigures bodyFigures() {
  auto user = KVUserInfo::defaultUserInfo();
  BodyFigures figures;
  figures.gender = foundation::bodyfatSexFromProfileGender(user->getUserGender());
  // The profile keeps the age as text; std::atoll gives 0 for text that does not start with a
  // number.
  figures.age = std::atoll(user->getUserAge().c_str());
  // Weight and BMI are taken as a pair from one source, so the weight of a weighing is not
  // combined with a BMI computed from the profile. Gender and age come from the profile in both
  // cases.
  if (std::optional<KVBodyfat> weighed = KVWeightModel::latestWeighingOfMember(user->getUserId())) {
    figures.weight = weighed->weight();
    figures.bmi = weighed->bmiValue();
    return figures;
  }
  figures.weight = user->getUserWeight();
  figures.bmi = KVBMIAndWeightCalculate::calculateBMIWithKgWeightHeight(figures.weight, user->getUserHeight());
  return figures;
}

}  // namespace

KVTrainingCenterViewController::~KVTrainingCenterViewController() {
  screens::training::detail::releaseTable(tableView);
}

// Lays the screen out with frames from the main screen's bounds. The statistics and the BMI panel
// fill the same rectangle below the bar, and viewWillAppear shows one of them; the table takes the
// height that is left below.
std::shared_ptr<View> KVTrainingCenterViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  const Color white = Color::white(), soft = KVAppColor::kvLightWhiteTextColor();
  auto root = View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());

  auto bar = View::create(Rect::make(0, 0, w, kBarHeight));
  bar->setBackgroundColor(white);
  root->addSubview(bar);
  auto title = screens::training::detail::addTopBar(*bar, kBackId);
  title->setAccessibilityIdentifier("trainingCenter.title");
  title->setText("训练中心");
  auto all = makeButton(*bar, Rect::make(w - 88, 20, 84, 44), kAllTrainingId);
  all->setTitle("全部训练", platform::ui::ControlState::normal);
  all->setTitleColor(KVAppColor::weekStepsColor(), platform::ui::ControlState::normal);
  all->titleLabel()->setFont(KVAppFonts::systemFontOfSize(15));

  // The statistics: the calories over three figures with two separators.
  auto statistics = View::create(Rect::make(0, kBarHeight, w, kPanelHeight));
  statistics->setAccessibilityIdentifier(kStatisticsId);
  statistics->setBackgroundColor(KVAppColor::weekStepsColor());
  root->addSubview(statistics);
  makeLabel(*statistics, Rect::make(0, 16, w, 18), "trainingCenter.consumeCaption", 13, soft)
      ->setText("累计消耗（大卡）");
  makeLabel(*statistics, Rect::make(0, 36, w, 44), kConsumeId, 24, white);
  const char* values[] = {kFinishTimesId, kTrainingDaysId, kTrainingTimesId};
  const char* captions[] = {"完成次数", "训练天数", "训练分钟"};
  // The product is a double because w is one, so the thirds are not cut to whole points: at a
  // width of 320 the columns start at 0, 106.7 and 213.3. The figures have identifiers of their
  // own for viewDidLoad, while the captions share one as they are not looked up.
  for (int i = 0; i < 3; ++i) {
    makeLabel(*statistics, Rect::make(i * w / 3, 92, w / 3, 34), values[i], 24, white);
    makeLabel(*statistics, Rect::make(i * w / 3, 126, w / 3, 18), "trainingCenter.caption", 12, soft)
        ->setText(captions[i]);
  }
  namespace constraints = platform::ui::constraints;
  using Attribute = constraints::Attribute;
  // The separators stand on the column borders, at one and two thirds of the width, and run from
  // 98 to 138 beside the figures and captions, which take 92 to 144.
  for (const auto& [identifier, third] : {std::pair{kLeftSeparatorId, 1}, std::pair{kRightSeparatorId, 2}}) {
    auto separator = View::create();
    separator->setAccessibilityIdentifier(identifier);
    separator->setBackgroundColor(Color::fromWhite(1, 0.4));
    statistics->addSubview(separator);
    constraints::pin(statistics, separator, Attribute::left, third * w / 3);
    constraints::pin(statistics, separator, Attribute::top, 98);
    constraints::fix(*statistics, separator, Attribute::height, 40);
    // The constraint gets a name built from the separator's identifier, by which setUpConstraints
    // finds it again.
    constraints::fix(*statistics, separator, Attribute::width, 1, std::string(identifier) + ".width");
  }

  // The new user's BMI: the chart, its explanation, the profile form.
  auto bmi = View::create(Rect::make(0, kBarHeight, w, kPanelHeight));
  bmi->setAccessibilityIdentifier(kBmiPanelId);
  bmi->setBackgroundColor(white);
  // Hidden until viewWillAppear knows whether the user is new.
  bmi->setHidden(true);
  root->addSubview(bmi);
  auto bmiCaption =
      makeLabel(*bmi, Rect::make(16, 8, w - 72, 28), "trainingCenter.bmiCaption", 15, KVAppColor::kvDarkTextColor());
  bmiCaption->setTextAlignment(platform::ui::TextAlignment::left);
  bmiCaption->setText("你的身体质量指数 BMI");
  auto help = makeButton(*bmi, Rect::make(w - 48, 7, 30, 30), kBmiButtonId);
  help->setImage(namedImage("run_detail_help_icon"), platform::ui::ControlState::normal);
  auto chart = View::create(Rect::make(16, 36, w - 32, 95));
  chart->setAccessibilityIdentifier(kChartId);
  bmi->addSubview(chart);
  auto profile = makeButton(*bmi, Rect::make(16, 132, w - 32, 24), kProfileButtonId);
  profile->setTitle("身高体重不对？去修改资料", platform::ui::ControlState::normal);
  profile->setTitleColor(KVAppColor::weekStepsColor(), platform::ui::ControlState::normal);
  profile->titleLabel()->setFont(KVAppFonts::systemFontOfSize(13));

  const double top = kBarHeight + kPanelHeight;
  screens::training::detail::addTable(*root, Rect::make(0, top, w, screen.size.height - top), kTableId,
                                      KVAppColor::kvLightWhiteBackgroundColor());
  return root;
}

// Order matters here. The outlets are bound before the fonts are set through them, and the stored
// lists are read before the table gets its data source, so the first rows can already show them
// while the loads run.
void KVTrainingCenterViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  consumeContainer = outlet<View>(root, kStatisticsId);
  consumeLabel = outlet<Label>(root, kConsumeId);
  finishTimesLabel = outlet<Label>(root, kFinishTimesId);
  trainingDaysLabel = outlet<Label>(root, kTrainingDaysId);
  trainingTimesLabel = outlet<Label>(root, kTrainingTimesId);
  leftSeprator = outlet<View>(root, kLeftSeparatorId);
  rightSeprator = outlet<View>(root, kRightSeparatorId);
  emptyContanier = outlet<View>(root, kBmiPanelId);
  chartContanier = outlet<View>(root, kChartId);
  auto table = outlet<TableView>(root, kTableId);
  tableView = table;
  // The buttons belong to the controller's own view, so they get a weak reference to the
  // controller; a strong one would keep both alive.
  auto weak = weakSelfAs<KVTrainingCenterViewController>();
  screens::training::detail::connectButtons<KVTrainingCenterViewController>(
      root, weak,
      {
          {kBackId, &KVTrainingCenterViewController::backClick},
          {kAllTrainingId, &KVTrainingCenterViewController::allTrainingClick},
          {kBmiButtonId, &KVTrainingCenterViewController::trainingCenterNewUserBMIClick},
          {kProfileButtonId, &KVTrainingCenterViewController::traningCenterModifyUserSettings},
      });

  setUpFonts();
  setUpConstraints();
  setUpDataArray();
  loadNetworkData();
  screens::training::detail::serveCells<KVTrainingCenterTableViewCell>(table, *this);
  networkStatusChange();
}

void KVTrainingCenterViewController::setUpFonts() {
  for (const auto& label : {consumeLabel, finishTimesLabel, trainingDaysLabel, trainingTimesLabel}) {
    with<Label>(label, [](Label& l) { l.setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(24)); });
  }
}

// Thins the separators from the 1 point of buildLayout to a hairline. The name has to match the
// one given there; where no constraint is found the separator keeps its width.
void KVTrainingCenterViewController::setUpConstraints() {
  for (const char* identifier : {kLeftSeparatorId, kRightSeparatorId}) {
    if (auto width = platform::ui::constraintOutlet(*view(), std::string(identifier) + ".width")) {
      width->setConstant(platform::ui::constraints::hairline());
    }
  }
}

// Fills the lists from what the data manager has stored. A missing entry becomes an empty list,
// which the table shows as an empty row for the user's trainings and the recommendations, and as
// no rows for the topics.
void KVTrainingCenterViewController::setUpDataArray() {
  auto manager = KVTrainingDataManager::shareInstance();
  using List = std::vector<KVTrainingCenterModel>;
  yourTrainingArray = manager->getTrainingDataKey<List>(KVTrainingDataManager::kYourTrainingKey).value_or(List{});
  recommendToYouArray = manager->getTrainingDataKey<List>(KVTrainingDataManager::kRecommendToYouKey).value_or(List{});
  hotRecommendArray = manager->getTrainingDataKey<List>(KVTrainingDataManager::kHotRecommendKey).value_or(List{});
}

void KVTrainingCenterViewController::loadNetworkData() {
  // Offline the stored lists simply stay; viewWillAppear is the one that tells the user about the
  // missing network.
  if (!reachable()) return;
  // One status covers all three loads. takeList replaces it with an error text at the first
  // failure or takes it away at the first success, while the other answers may still be on their
  // way.
  ZRProgressHUD::showHUDWithStatus("同步中...");
  loadYourTrainingData();
  loadRecommendToYouTrainingData();
  auto weak = weakSelfAs<KVTrainingCenterViewController>();
  KVTrainingDataManager::shareInstance()->getNetworkDataUserPopularTopicsCompeletion(
      [weak](const std::vector<KVTrainingCenterModel>& list, const std::optional<base::Error>& error) {
        // The address of the list is taken after the lock succeeded, and the locked pointer keeps
        // the controller, and with it the list, alive until takeList returns. The other two loads
        // work the same way.
        if (auto self = weak.lock()) self->takeList(&self->hotRecommendArray, list, error);
      });
}

void KVTrainingCenterViewController::loadYourTrainingData() {
  // A new user has no section for own trainings, so the history is not asked for. The flag has to
  // be up to date before this call, which is why viewWillAppear reads the statistics first.
  if (trainingNewUser) return;
  auto weak = weakSelfAs<KVTrainingCenterViewController>();
  KVTrainingDataManager::shareInstance()->getNetworkDataUserTrainingHistoriesCompeletion(
      [weak](const std::vector<KVTrainingCenterModel>& list, const std::optional<base::Error>& error) {
        if (auto self = weak.lock()) self->takeList(&self->yourTrainingArray, list, error);
      });
}

void KVTrainingCenterViewController::loadRecommendToYouTrainingData() {
  auto weak = weakSelfAs<KVTrainingCenterViewController>();
  KVTrainingDataManager::shareInstance()->getNetworkDataUserRecommendTrainingsCompeletion(
      [weak](const std::vector<KVTrainingCenterModel>& list, const std::optional<base::Error>& error) {
        if (auto self = weak.lock()) self->takeList(&self->recommendToYouArray, list, error);
      });
}

// Common end of the three loads. The list pointer names the member to replace, so an answer
// touches its own list and a failed one leaves the earlier content in place.
void KVTrainingCenterViewController::takeList(std::vector<KVTrainingCenterModel>* list,
                                              const std::vector<KVTrainingCenterModel>& received,
                                              const std::optional<base::Error>& error) {
  if (error) {
    // The loads can fail together, and one message is enough: if all three fail, the first shows
    // the text and the other two return silently. Nothing in this code sets the flag back, so
    // later failures of the same controller stay silent too.
    if (!loadDataFail) {
      loadDataFail = true;
      ZRProgressHUD::showErrorWithStatus(kLoadFailText);
    }
    return;
  }
  ZRProgressHUD::dismiss();
  *list = received;
  reloadOnMainQueue();
}

// Queues a full reload instead of doing it at once. The lists are read when the reload runs, so
// the order in which several answers arrive makes no difference, and the weak reference lets the
// controller go while a reload is still queued.
void KVTrainingCenterViewController::reloadOnMainQueue() {
  auto weak = weakSelfAs<KVTrainingCenterViewController>();
  platform::mainQueue().async([weak] {
    if (auto self = weak.lock()) {
      with<TableView>(self->tableView, [](TableView& table) { table.reloadData(); });
    }
  });
}

void KVTrainingCenterViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  // This comes first because the history load, the choice of panel and the section count below
  // depend on trainingNewUser.
  loadTrainingStatistics();
  // The user's trainings and the recommendations are asked for again on each appearance, as a
  // finished training may have changed them; the topics are loaded through loadNetworkData from
  // viewDidLoad.
  if (reachable()) {
    loadYourTrainingData();
    loadRecommendToYouTrainingData();
  } else {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
  }
  // The chart is built anew on each appearance, so height or weight changed on the profile form
  // shows when the user comes back.
  if (trainingNewUser) setChartSegmentView();
  with<View>(emptyContanier, [this](View& v) { v.setHidden(!trainingNewUser); });
  with<View>(consumeContainer, [this](View& v) { v.setHidden(trainingNewUser); });
  // The number of sections follows trainingNewUser, so the table is reloaded right away. Otherwise
  // its old sections would be mapped to other lists by sectionKind.
  with<TableView>(tableView, [](TableView& table) { table.reloadData(); });
}

void KVTrainingCenterViewController::loadTrainingStatistics() {
  const auto statistics = KVTrainingDataManager::shareInstance()->getTrainingDataKey<KVTrainingStatisticsModel>(
      KVTrainingDataManager::kStatisticsKey);
  // For a new user the figures are left as they are, since viewWillAppear hides their panel.
  if (statistics && statistics->newUser) {
    trainingNewUser = true;
    return;
  }
  trainingNewUser = false;
  // Without stored statistics the user counts as known, and the labels show the values of a
  // default model.
  const KVTrainingStatisticsModel shown = statistics.value_or(KVTrainingStatisticsModel{});
  auto decimal = [](int64_t value) { return base::stringWithFormat("%ld", static_cast<long>(value)); };
  with<Label>(consumeLabel, [&](Label& v) { v.setText(decimal(shown.accumulationConsumption)); });
  with<Label>(finishTimesLabel, [&](Label& v) { v.setText(decimal(shown.finishNumber)); });
  with<Label>(trainingDaysLabel, [&](Label& v) { v.setText(decimal(shown.trainingDay)); });
  with<Label>(trainingTimesLabel, [&](Label& v) { v.setText(training::wholeMinutesText(shown.trainingTime)); });
}

// Gives the figure with one decimal and the name of its band: 22.04 becomes "22.0" followed by the
// band. Without a band for the figures the text ends in the blank. The section header puts "BMI"
// in front.
std::string KVTrainingCenterViewController::bmiText() {
  const BodyFigures figures = bodyFigures();
  const std::optional<std::string> band = KVScaleIndexStandard::getIndexStandardTitleWithGenderAgeWeightItemTypeNumber(
      figures.gender, figures.age, figures.weight, kBMIType, figures.bmi);
  return base::stringWithFormat("%.1f %@", figures.bmi, band.value_or(""));
}

void KVTrainingCenterViewController::setChartSegmentView() {
  auto container = chartContanier.lock();
  if (!container) return;
  while (!container->subviews().empty()) container->subviews().back()->removeFromSuperview();
  // The container is emptied from the back before this, one view per turn, so repeated visits do
  // not pile charts on top of each other.
  chartView = KVChartSegmentView::create();
  container->addSubview(chartView);
  platform::ui::constraints::pinEdges(container, chartView);
  chartView->chartNormalColor = KVAppColor::kvFatScalePopBackgroundColor();
  chartView->chartSelectedColor = UIColorExtension::colorWithHEXStrAlpha("FA5D25", 0.36);
  chartView->dashLineNormalColor = UIColorExtension::colorWithHEXStrAlpha("FA5D25", 0.88);
  chartView->dashLineSelectedColor = UIColorExtension::colorWithHEXStrAlpha("FA5D25", 0.88);
  chartView->lineViewColor = UIColorExtension::colorWithHEXStrAlpha("FA5D25", 0.64);
  chartView->dotFillColor = KVAppColor::weekStepsColor();
  chartView->dotShadowColor = KVAppColor::kvLightSeperatorColor();
  // The bands and the result come from the same set of figures; reading them separately could
  // place the result against bands of another weight.
  const BodyFigures figures = bodyFigures();
  chartView->scaleArray = KVScaleIndexStandard::getIndexStandardDataArrayWithGenderAgeWeightItemType(
      figures.gender, figures.age, figures.weight, kBMIType);
  chartView->scaleSegmentPopTypeWithResultGenderAge(kBMIType, figures.bmi, figures.gender, figures.age);
}

// Shared by the help button of the new user's panel and the BMI button of the recommendations
// header. The popup covers the key window, or the screen's bounds when there is no key window, and
// reads the figures anew, so it matches the current profile or weighing.
void KVTrainingCenterViewController::showBMIView() {
  auto window = platform::ui::Window::keyWindow();
  auto pop = KVScaleTipPopView::initWithFrame(window ? window->bounds() : platform::ui::Screen::main().bounds());
  const BodyFigures figures = bodyFigures();
  pop->scaleArray = KVScaleIndexStandard::getIndexStandardDataArrayWithGenderAgeWeightItemType(
      figures.gender, figures.age, figures.weight, kBMIType);
  pop->setColorType(1);
  pop->scaleSegmentPopTypeWithResultGenderAge(kBMIType, figures.bmi, figures.gender, figures.age);
  pop->showScaleSegmentPopView();
}

// viewDidLoad calls this without asking reachable(); handling a missing network is left to the
// data manager.
void KVTrainingCenterViewController::networkStatusChange() {
  auto manager = KVTrainingDataManager::shareInstance();
  manager->uploadSavedTrainingData();
  manager->networkStatusChange();
}

void KVTrainingCenterViewController::backClick() { screens::training::detail::popBack(*this); }

void KVTrainingCenterViewController::allTrainingClick() {
  screens::training::detail::pushScreen(*this, kTotalTrainingClassName);
}

void KVTrainingCenterViewController::trainingCenterNewUserBMIClick() { showBMIView(); }

void KVTrainingCenterViewController::traningCenterModifyUserSettings() {
  screens::training::detail::pushScreen<KVViewTypeScreen>(*this, kProfileClassName,
                                                          [](KVViewTypeScreen& form) { form.setViewType(0); });
}

void KVTrainingCenterViewController::trainingCenterHeaderYourTraining() {
  // The pushed screen gets the full list, not just the few rows shown here. The local copy
  // separates it from changes a load or a deletion makes to yourTrainingArray.
  const std::vector<KVTrainingCenterModel> all = yourTrainingArray;
  screens::training::detail::pushScreen<KVMyTrainingScreen>(
      *this, KVMyTrainingScreen::kClassName, [&all](KVMyTrainingScreen& list) { list.setCellArray(all); }, true);
}

void KVTrainingCenterViewController::trainingCenterHeaderBMIClick() { showBMIView(); }

// --- table

KVTrainingCenterViewController::Section KVTrainingCenterViewController::sectionKind(size_t section) const {
  // The one place that gives section numbers their meaning. For a new user 0 is the
  // recommendations and 1 the topics; otherwise 0 is the user's own trainings, 1 the
  // recommendations and 2 the topics. A change here also concerns numberOfSectionsInTableView, the
  // header methods and tableViewCanEditRowAtIndexPath, which test the flag or the section
  // themselves.
  if (trainingNewUser) return section == 0 ? Section::recommended : Section::topics;
  if (section == 0) return Section::yourTrainings;
  return section == 1 ? Section::recommended : Section::topics;
}

// Returns a reference to the member, so it follows the current content. Do not keep it across a
// load or a deletion, which replace or shrink the list.
const std::vector<KVTrainingCenterModel>& KVTrainingCenterViewController::listOf(Section kind) const {
  switch (kind) {
    case Section::yourTrainings:
      return yourTrainingArray;
    case Section::recommended:
      return recommendToYouArray;
    case Section::topics:
      break;
  }
  return hotRecommendArray;
}

std::optional<size_t> KVTrainingCenterViewController::numberOfSectionsInTableView(TableView&) {
  // Has to match the mapping of sectionKind.
  return trainingNewUser ? 2 : 3;
}

size_t KVTrainingCenterViewController::tableViewNumberOfRowsInSection(TableView&, size_t section) {
  const Section kind = sectionKind(section);
  const size_t count = listOf(kind).size();
  switch (kind) {
    case Section::yourTrainings:
      // An empty list still gives one row, which carries the empty text. A longer list is cut to
      // the preview size, and the rest is reached through the header's link.
      return count == 0 ? 1 : std::min(count, kYourTrainingRows);
    case Section::recommended:
      return count == 0 ? 1 : std::min(count, kRecommendRows);
    case Section::topics:
      break;
  }
  // Topics are neither cut nor given an empty row: no topics means no rows.
  return count;
}

std::shared_ptr<platform::ui::TableViewCell> KVTrainingCenterViewController::tableViewCellForRowAtIndexPath(
    TableView& table, const IndexPath& indexPath) {
  return screens::training::detail::dequeueCell<KVTrainingCenterTableViewCell>(
      table, indexPath, [&](KVTrainingCenterTableViewCell& cell) {
        const Section kind = sectionKind(indexPath.section);
        const auto& list = listOf(kind);
        // A reused cell may still show its empty state, so that is undone first. The type follows
        // before setEmpty(true) or the fill, as both choose their content by it.
        cell.setEmpty(false);
        cell.setCellType(kind == Section::yourTrainings ? 1 : kind == Section::recommended ? 2 : 3);
        if (list.empty()) {
          cell.setEmpty(true);
        } else if (indexPath.row < list.size()) {
          cell.setTrainingCenterModel(list[indexPath.row]);
        }
      });
}

std::optional<double> KVTrainingCenterViewController::tableViewHeightForRowAtIndexPath(TableView&,
                                                                                       const IndexPath& indexPath) {
  const Section kind = sectionKind(indexPath.section);
  // The special height is for recommendations with content; their empty row is as high as the rows
  // of the other sections.
  return kind == Section::recommended && !recommendToYouArray.empty() ? kRecommendRowHeight : kRowHeight;
}

std::optional<double> KVTrainingCenterViewController::tableViewHeightForHeaderInSection(TableView&, size_t section) {
  // For a new user the BMI panel stands directly above the recommendations, so that section gets
  // no header. tableViewViewForHeaderInSection tests the same condition, and the two have to stay
  // in step.
  return trainingNewUser && section == 0 ? kNoHeight : KVTrainingCenterHeadView::kHeight;
}

std::optional<double> KVTrainingCenterViewController::tableViewHeightForFooterInSection(TableView&, size_t) {
  return kNoHeight;
}

std::optional<std::shared_ptr<View>> KVTrainingCenterViewController::tableViewViewForHeaderInSection(TableView& table,
                                                                                                     size_t section) {
  if (trainingNewUser && section == 0) return std::shared_ptr<View>();
  // Each call builds a new header as wide as the table instead of reusing one, so no state of
  // another section has to be undone.
  auto header = KVTrainingCenterHeadView::initWithReuseIdentifier(KVTrainingCenterHeadView::kIdentifier,
                                                                  table.bounds().size.width);
  // The header holds its delegate weakly, so it does not keep the controller alive.
  header->selectDelegate = selfAs<KVTrainingCenterViewController>();
  switch (sectionKind(section)) {
    case Section::yourTrainings:
      // The type goes before the count. It disables the button, and the count enables it again
      // from 4 trainings on; the other way round a user with 5 trainings would see the link but
      // could not tap it.
      header->setHeadViewType(1);
      // This is the length of the whole list, not the number of preview rows.
      header->setTraningCount(static_cast<int64_t>(yourTrainingArray.size()));
      header->setTitleText("你的训练");
      break;
    case Section::recommended:
      header->setHeadViewType(2);
      header->setTitleText("为你推荐");
      // Computed for each new header, so a table reload also brings the BMI up to date.
      header->setBmiString(bmiText());
      break;
    case Section::topics:
      header->setHeadViewType(3);
      header->setTitleText(trainingNewUser ? "其他热门训练" : "热门专题");
      break;
  }
  return std::static_pointer_cast<View>(header);
}

void KVTrainingCenterViewController::tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  const Section kind = sectionKind(indexPath.section);
  const auto& list = listOf(kind);
  if (indexPath.row >= list.size()) return;  // the empty row
  // The entry is copied so that opening the next screen does not depend on the list staying
  // unchanged.
  const KVTrainingCenterModel entry = list[indexPath.row];
  switch (kind) {
    case Section::yourTrainings:
      // An entry of the user's history names its training in trainingId, while a recommended entry
      // is opened by its own id. Mixing up the two would open the detail with the wrong number.
      return openDetail(entry.trainingId);
    case Section::recommended:
      return openDetail(entry.id);
    case Section::topics:
      return openTopic(entry);
  }
}

void KVTrainingCenterViewController::openDetail(int64_t trainingId) {
  screens::training::detail::openTrainingDetail(*this, trainingId);
}

void KVTrainingCenterViewController::openTopic(const KVTrainingCenterModel& topic) {
  // The topic screen takes its id as text. The cast makes the argument fit the format on platforms
  // where int64_t is a long.
  const std::string id = base::stringWithFormat("%lld", static_cast<long long>(topic.id));
  const std::string name = topic.name.value_or("");
  screens::training::detail::pushScreen<KVHotTopicsScreen>(*this, KVHotTopicsScreen::kClassName,
                                                           [&](KVHotTopicsScreen& screen) {
                                                             screen.setTrainingId(id);
                                                             screen.setNameTitle(name);
                                                           });
}

std::optional<bool> KVTrainingCenterViewController::tableViewCanEditRowAtIndexPath(TableView&,
                                                                                   const IndexPath& indexPath) {
  // Excludes the row with the empty text, which stands for no training and could otherwise be
  // swiped away. Testing section 0 is right here because the flag has already ruled out the layout
  // where that section holds the recommendations.
  return !trainingNewUser && indexPath.section == 0 && !yourTrainingArray.empty();
}

void KVTrainingCenterViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    TableView&, platform::ui::TableViewCellEditingStyle style, const IndexPath& indexPath) {
  if (style != platform::ui::TableViewCellEditingStyle::remove) return;
  hideYourTraining(indexPath.row);
}

// Takes a training out of the user's history. The row stays until the server has agreed, so a
// failed request needs nothing put back.
void KVTrainingCenterViewController::hideYourTraining(size_t row) {
  if (!reachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  // The list may have been replaced by a load since the row was drawn.
  if (row >= yourTrainingArray.size()) return;
  // The id is remembered instead of the row: a load may reorder or replace the list before the
  // answer comes, and the row number could then mean another training.
  const int64_t trainingId = yourTrainingArray[row].trainingId;
  ZRProgressHUD::showHUDWithStatus("删除中...");
  auto weak = weakSelfAs<KVTrainingCenterViewController>();
  // The false asks for the entry to be no longer shown, so the request changes its visibility in
  // the history.
  KVTrainingCenterNetwork::defaultNetWorkTask()->showUserHistoriesTrainingIdIsShowCompeletion(
      base::stringWithFormat("%lld", static_cast<long long>(trainingId)), false,
      [weak, trainingId](const base::json&, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
          ZRProgressHUD::showErrorWithStatus(kDeleteFailText);
          return;
        }
        ZRProgressHUD::dismiss();
        auto& list = self->yourTrainingArray;
        // Searches the list as it is now. If a load has already brought a list without this
        // training, nothing is found and nothing is erased; if the id occurs twice, the first
        // entry goes.
        auto it = std::find_if(list.begin(), list.end(),
                               [trainingId](const KVTrainingCenterModel& m) { return m.trainingId == trainingId; });
        if (it != list.end()) list.erase(it);
        // The reload also updates what depends on the list's length: the next training moves up
        // into the preview, the header's link goes when 4 become 3, and the empty row appears
        // after the last one.
        self->reloadOnMainQueue();
      });
}
