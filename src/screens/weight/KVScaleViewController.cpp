/*
 * Runs the page of a bound scale: it lays out the views, follows the scale's state and battery
 * signals, and serves the table. Signal values are moved to the main thread, where
 * handleScaleState turns them into texts, the connected_ flag and table reloads. That flag also
 * decides whether battery reports and the fading of the picture have an effect. The state
 * subscription lasts from appearing to disappearing, while the battery subscription starts with
 * the first handled state and is kept. Views are found by identifier, so buildLayout and
 * viewDidLoad have to agree on the identifiers.
 */
#include "screens/weight/KVScaleViewController.h"

#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "scalecontrol/ScaleLogic.h"
#include "scalecontrol/ScaleLogicDelegate.h"
#include "screens/weight/KVDeleteScaleViewController.h"
#include "screens/weight/KVScaleCell.h"
#include "screens/weight/KVWeightViewController.h"
#include "screens/weight/detail/TitleBar.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"

using platform::ui::Rect;
using screens::weight::detail::kTitleBarHeight;

namespace {

// The header has to hold the picture and the state label: 40 above the picture, 120 for it, a gap
// of 20 and a label of 30 end at 210, inside 240.
constexpr double kHeaderHeight = 240;
constexpr double kScalePictureSide = 120;
constexpr double kDeleteHeight = 50;
// These two are button positions in the action sheet and have to match the order of the titles
// passed in showMergeActionSheet.
constexpr long kMergeOn = 0;
constexpr long kMergeOff = 1;

// Runs on the main thread, where the facade's values arrive.
template <class Job>
void onMain(Job job) {
  // A value that arrives on the main thread is handled before the call returns; one from another
  // thread is queued and handled later. The jobs given here therefore look up their weak page
  // again when they run, as it may be gone by then.
  if (platform::isMainThread()) {
    job();
  } else {
    platform::mainQueue().async(std::move(job));
  }
}

}  // namespace

// The table belongs to the view tree and may outlive the page if something else holds it, so its
// links back are cleared here.
KVScaleViewController::~KVScaleViewController() {
  if (auto table = scaleTableView_.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

// Builds the view tree without touching a controller, which is why it can be static; the pieces
// are found again by their accessibility identifiers. The table takes the height left between the
// title bar and the delete button, so a change to either height moves its edges too.
std::shared_ptr<platform::ui::View> KVScaleViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width, h = screen.size.height;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto table = KVLimitTableView::create(Rect::make(0, kTitleBarHeight, w, h - kTitleBarHeight - kDeleteHeight),
                                        platform::ui::TableViewStyle::grouped);
  table->setAccessibilityIdentifier(kTableId);
  table->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto header = platform::ui::View::create(Rect::make(0, 0, w, kHeaderHeight));
  header->setAccessibilityIdentifier(kHeaderId);
  header->setBackgroundColor(platform::ui::Color::white());
  // Half the side is taken from the middle to centre the picture: at a width of 390 it starts at
  // 195 - 60 = 135.
  auto picture = platform::ui::ImageView::create(
      Rect::make(w / 2 - kScalePictureSide / 2, 40, kScalePictureSide, kScalePictureSide));
  picture->setAccessibilityIdentifier(kConnectedImageId);
  picture->setImage(
      platform::graphics::ImageCatalog::shared().named(kScaleImage, platform::ui::Screen::main().scale()));
  header->addSubview(picture);
  auto state = platform::ui::Label::create(Rect::make(16, 40 + kScalePictureSide + 20, w - 32, 30));
  state->setAccessibilityIdentifier(kStateId);
  state->setTextAlignment(platform::ui::TextAlignment::center);
  state->setFont(KVAppFonts::systemFontOfSize(16));
  state->setTextColor(KVAppColor::kvDarkTextColor());
  header->addSubview(state);
  table->setTableHeaderView(header);
  root->addSubview(table);
  auto bar =
      KVNavigationBarView::titleBar(root->bounds().size.width, base::localized("scale_title"),
                                    {.back = kBackId, .title = kTitleId}, screens::weight::detail::kTitleBarLook);
  root->addSubview(bar.bar);
  auto title = bar.title;
  // The title is moved up to y 20 to 48 to make room for the small state line, which takes 46 to
  // 62.
  title->setFrame(Rect::make(72, 20, w - 144, 28));
  auto navi = platform::ui::Label::create(Rect::make(72, 46, w - 144, 16));
  navi->setAccessibilityIdentifier(kNaviStateId);
  navi->setTextAlignment(platform::ui::TextAlignment::center);
  navi->setFont(KVAppFonts::systemFontOfSize(11));
  navi->setTextColor(KVAppColor::kvLightGrayTextColor());
  root->addSubview(navi);
  auto remove =
      screens::weight::detail::makeRemoveScaleButton(Rect::make(0, h - kDeleteHeight, w, kDeleteHeight), kDeleteId);
  root->addSubview(remove);
  return root;
}

// The outlets are looked up first, because configScaleTableView needs the table. It may ask for
// rows as soon as it has its data source; until configDataSource has run, dataSource_ is empty and
// the answer is zero sections.
void KVScaleViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  scaleTableView_ = platform::ui::outlet<KVLimitTableView>(root, kTableId);
  imageViewConnected_ = platform::ui::outlet<platform::ui::ImageView>(root, kConnectedImageId);
  connectedStateLabel_ = platform::ui::outlet<platform::ui::Label>(root, kStateId);
  naviConnectedStateLabel_ = platform::ui::outlet<platform::ui::Label>(root, kNaviStateId);
  auto weak = weakSelfAs<KVScaleViewController>();
  const std::pair<const char*, void (KVScaleViewController::*)()> actions[] = {
      {kBackId, &KVScaleViewController::back},
      {kDeleteId, &KVScaleViewController::deleteScaleButtonAction},
  };
  for (const auto& [id, action] : actions) {
    if (auto button = platform::ui::outlet<platform::ui::Button>(root, id)) {
      // The button keeps this closure, so it holds the page weakly. The init capture copies the
      // member pointer out of the structured binding, so it stays valid after the loop.
      button->addAction([weak, action = action] {
        if (auto self = weak.lock()) ((*self).*action)();
      });
    }
  }
  configScaleTableView();
  configDataSource();
}

void KVScaleViewController::configScaleTableView() {
  auto table = scaleTableView();
  if (!table) return;
  // Scrolled up by less than this, never pulled down.
  table->setMinDraggingOffsetY(KVDeviceHelper::deviceFloatWithFloat(300) * KVDeviceHelper::deviceFloatWithFloat(0.5));
  table->setMaxDraggingOffsetY(0);
  if (auto header = table->tableHeaderView()) {
    // The recogniser ends up inside the page's own view tree, so a strong reference here would
    // form a cycle.
    auto weak = weakSelfAs<KVScaleViewController>();
    auto tap = platform::ui::TapGestureRecognizer::create();
    tap->addAction([weak](platform::ui::GestureRecognizer&) {
      if (auto self = weak.lock()) self->showWeightVC();
    });
    header->addGestureRecognizer(tap);
  }
  auto self = selfAs<KVScaleViewController>();
  table->dataSource = self;
  table->delegate = self;
}

void KVScaleViewController::configDataSource() {
  // The rows take the value connected_ has now, so the flag has to be set before this is called.
  dataSource_ = KVScaleModelFactory::sharedInstance()->scaleCellModelsWithConnectingState(connected_);
}

void KVScaleViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
  // Subscribing comes before the state is read, so a change between the two steps still reaches
  // the page.
  subscribeScaleState();
  auto facade = KVScaleWeightLogic::shareLogic();
  if (facade->isConnectedScale()) {
    connected_ = true;
    showState("scale_connected", "band_connect_state");
  } else if (facade->isConnecting()) {
    showState("scale_connecting", "band_connecting_state");
  } else {
    // The texts stay until a state arrives.
    (void)ScaleLogic::defaultControl()->startConnect();
  }
}

void KVScaleViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // The battery subscription is left active, and the guard in subscribeScaleBatteryLevel keeps the
  // next appearance from adding another.
  scaleStateDisposable_.unsubscribe();
}

void KVScaleViewController::showState(const char* stateKey, const char* naviKey) {
  if (auto label = connectedStateLabel()) {
    label->setText(base::localized(stateKey));
    // A battery report other than low power hides this label, so each new state has to bring it
    // back.
    label->setHidden(false);
  }
  if (auto label = naviConnectedStateLabel()) label->setText(base::localized(naviKey));
}

void KVScaleViewController::subscribeScaleState() {
  auto weak = weakSelfAs<KVScaleViewController>();
  scaleStateDisposable_ = KVScaleWeightLogic::shareLogic()->scaleStateSignal().subscribeNext([weak](int64_t state) {
    onMain([weak, state] {
      if (auto self = weak.lock()) self->handleScaleState(state);
    });
  });
}

void KVScaleViewController::handleScaleState(int64_t state) {
  auto table = scaleTableView();
  switch (state) {
    case ScaleStateConnected:
      showState("scale_connected", "band_connect_state");
      // The flag is set before the rows are rebuilt and the rows before the reload, as each step
      // reads the result of the one before.
      connected_ = true;
      configDataSource();
      if (table) table->reloadData();
      break;
    // These states change the texts but leave connected_ alone, and the end of a sync relies on
    // that: connected, sync started, sync done shows connected, connecting and connected again.
    // Without an earlier connection the same sync done shows disconnected.
    case ScaleStateConnecting:
    case ScaleStateSyncStarted:
    case ScaleStateBluetoothOn:
      showState("scale_connecting", "band_connecting_state");
      break;
    case ScaleStateSyncDone:
      // The history was read and the scale stays connected.
      if (connected_) {
        showState("scale_connected", "band_connect_state");
      } else {
        showState("scale_disconnected", "band_disConnect_state");
      }
      break;
    case ScaleStateSyncFailed:
    case ScaleStateBluetoothOff:
    case ScaleStateDisconnected:
      showState("scale_disconnected", "band_disConnect_state");
      // Clearing the flag also stops battery reports from replacing the disconnected text. The
      // rows are not rebuilt, so the reload shows the same version and identifiers.
      connected_ = false;
      if (table) table->reloadData();
      break;
    default:
      showState("scale_disconnected", "band_disConnect_state");
      break;
  }
  subscribeScaleBatteryLevel();
}

void KVScaleViewController::subscribeScaleBatteryLevel() {
  // This is called after every handled state, so without the check each state would subscribe
  // again.
  if (batteryDisposable_.isActive()) return;
  auto weak = weakSelfAs<KVScaleViewController>();
  batteryDisposable_ =
      KVScaleWeightLogic::shareLogic()->scaleLowBatterySignal().subscribeNext([weak](const std::string& report) {
        onMain([weak, report] {
          if (auto self = weak.lock()) self->handleBatteryReport(report);
        });
      });
}

void KVScaleViewController::handleBatteryReport(const std::string& report) {
  // A report that arrives after the connection was lost is dropped, so it can neither overwrite
  // nor hide the disconnected text.
  if (!connected_) return;
  auto label = connectedStateLabel();
  if (!label) return;
  if (report == KVScaleWeightLogic::kLowPower) {
    label->setText(base::localized("scale_lowpower"));
    label->setHidden(false);
  } else {
    // Any other report hides only the label in the header; the small line under the title keeps
    // showing the connection.
    label->setHidden(true);
  }
}

void KVScaleViewController::deleteScaleButtonAction() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<KVDeleteScaleViewController>(), true);
  }
}

void KVScaleViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVScaleViewController::showWeightVC() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<KVWeightViewController>(), true);
  }
}

// The list

std::optional<size_t> KVScaleViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

size_t KVScaleViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  // A section past the end counts as empty instead of reading outside the vector.
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::optional<double> KVScaleViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                              const platform::ui::IndexPath& path) {
  // Section 0 holds the merge row, which also shows an explanation and so gets 80 instead of 50.
  return path.section == 0 ? kMergeRowHeight : kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> KVScaleViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  // A path that no longer fits the rows gets a blank cell, since the table needs a cell in return
  // and indexing would run past the vector.
  if (path.section >= dataSource_.size() || path.row >= dataSource_[path.section].size()) {
    return std::make_shared<platform::ui::TableViewCell>();
  }
  const KVScaleModelPtr& model = dataSource_[path.section][path.row];
  auto cell = std::dynamic_pointer_cast<KVScaleCell>(table.dequeueReusableCellWithIdentifier(KVScaleCell::kIdentifier));
  // Both layouts share one reuse identifier, so the table may hand back the wrong one. A cell of
  // type 0 offered for a firmware row of type 2 is dropped and a new one loaded.
  if (!cell || cell->accessoryType() != model->accessoryType) cell = KVScaleCell::fromNib(model->accessoryType);
  if (!cell) return std::make_shared<platform::ui::TableViewCell>();
  cell->configureWithModel(*model);
  cell->applyStyleAtIndexPathInDataSource(path, dataSource_[path.section]);
  return cell;
}

void KVScaleViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                             const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  // The information rows only lose their selection; the merge row goes on to the choice.
  if (path.section == 0) showMergeActionSheet();
}

void KVScaleViewController::showMergeActionSheet() {
  // The titles are passed as on, then off, which gives them indexes 0 and 1 in
  // actionSheetClickedButtonAtIndex.
  auto sheet = KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
      "", selfAs<KVScaleViewController>(), base::localized("public_cancel"), "",
      {base::localized("scale_merge_switch_on"), base::localized("scale_merge_switch_off")});
  if (sheet) sheet->showInView(view());
}

void KVScaleViewController::actionSheetClickedButtonAtIndex(KVActionSheet&, long index) {
  // Any other index, such as one for cancelling, leaves both the label and the stored setting as
  // they were.
  if (index != kMergeOn && index != kMergeOff) return;
  if (auto table = scaleTableView()) {
    // The cell is null while the row is not on screen. The label is then skipped, but the choice
    // is still stored below.
    if (auto cell = std::dynamic_pointer_cast<KVScaleCell>(table->cellForRowAtIndexPath({0, 0}));
        cell && cell->labelMergeState) {
      cell->labelMergeState->setText(
          base::localized(index == kMergeOn ? "scale_merge_switch_on" : "scale_merge_switch_off"));
    }
  }
  auto& preferences = platform::Preferences::standard();
  (void)preferences.setObjectForKey(index == kMergeOn, KVScaleCell::kMergeKey);
  (void)preferences.synchronize();
}

void KVScaleViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (!connected_) return;
  // The picture fades with the distance scrolled: offset 0 gives alpha 1, 50 gives 0.5 and 100
  // gives 0. While not connected it keeps its last alpha.
  if (auto picture = imageViewConnected()) picture->setAlpha(1 - scrollView.contentOffset().y / kFadeDistance);
}
