/*
 * Shows the watch guide as a table of steps between a title bar and a launch button. buildLayout
 * creates the parts with identifiers; viewDidLoad finds them again by these, wires the buttons and
 * builds the steps, and the table callbacks then take rows and heights from guideData_. Each
 * appearance asks the system anew whether the watch application can be opened and titles the
 * launch button by the answer.
 */
#include "screens/devices/KVWatchGuideController.h"

#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/KVWatchGuideCell.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

// The strip under the table that holds the launch button: 10 above it, 44 for the button itself
// and 10 below.
constexpr double kBottomHeight = 64;
constexpr double kMargin = 32;

}  // namespace

std::shared_ptr<platform::ui::View> KVWatchGuideController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::white());
  auto table = platform::ui::TableView::create({}, platform::ui::TableViewStyle::plain);
  table->setAccessibilityIdentifier(kTableId);
  table->setBackgroundColor(platform::ui::Color::white());
  table->setClipsToBounds(true);
  root->addSubview(table);
  // The title is left to checkInstalledWatchApp, as it depends on whether the watch application
  // can be opened at that moment.
  auto launch = looks::tintButton(kLaunchId, 16);
  root->addSubview(launch);
  root->addSubview(KVNavigationBarView::titleBar(
                       platform::ui::Screen::main().bounds().size.width, base::localized("watch_zentrix_sport_watch"),
                       {.bar = kNavigationId, .back = kBackId, .title = kTitleId}, looks::kTitleBarLook)
                       .bar);
  return root;
}

void KVWatchGuideController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  navigationContainer = outlet<platform::ui::View>(root, kNavigationId);
  backButton = outlet<platform::ui::Button>(root, kBackId);
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  launchWatchAppButton = outlet<platform::ui::Button>(root, kLaunchId);
  // The handlers get a weak reference, because the buttons belong to this controller's own view
  // and a strong one could keep the controller alive through them.
  auto weak = weakSelfAs<KVWatchGuideController>();
  looks::onTap(backButton, weak, &KVWatchGuideController::backButtonAction);
  looks::onTap(launchWatchAppButton, weak, &KVWatchGuideController::launchWatchAppButtonAction);
  // Built when the view loads, so step 2 keeps the sign-in text of that moment. It is filled
  // before the table gets its data source, whose row count is the size of this list.
  guideData_ = KVWatchGuideCellModelFactory::guideCellModels();
  // The factory has to make a KVWatchGuideCell under this identifier, because
  // tableViewCellForRowAtIndexPath casts what it dequeues without testing the type.
  tableView->registerCellForReuseIdentifier(KVWatchGuideCell::kNibName, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVWatchGuideCell>(platform::ui::TableViewCellStyle::plain, identifier);
  });
  auto self = selfAs<KVWatchGuideController>();
  tableView->dataSource = self;
  tableView->delegate = self;
}

void KVWatchGuideController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  const double top = looks::kNavigationBarHeight;
  if (navigationContainer) KVNavigationBarView::layoutTitleBar(*navigationContainer, width);
  // In a view 800 high the table ends at 736 and the button below runs from 746 to 790.
  if (tableView) tableView->setFrame(Rect::make(0, top, width, height - top - kBottomHeight));
  if (launchWatchAppButton) {
    launchWatchAppButton->setFrame(Rect::make(kMargin, height - kBottomHeight + 10, width - 2 * kMargin, 44));
  }
}

void KVWatchGuideController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  looks::defaultStatusBar();
  ui::hidePlatformBar(*this, animated);
  // Repeated at each appearance, since the watch application may have been installed or removed in
  // the meantime.
  checkInstalledWatchApp();
}

void KVWatchGuideController::checkInstalledWatchApp() {
  installedWatchApp_ = platform::ui::Application::sharedApplication().canOpenURL(kWatchURL);
  if (launchWatchAppButton) {
    launchWatchAppButton->setTitle(
        base::localized(installedWatchApp_ ? "watch_synchronize_watch_data" : "watch_download_zentrix_app"),
        platform::ui::ControlState::normal);
  }
}

void KVWatchGuideController::launchWatchAppButtonAction() {
  if (!platform::ui::Application::sharedApplication().openURL(kWatchURL)) {
    KVLOG("the watch application did not open");
  }
}

void KVWatchGuideController::backButtonAction() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

size_t KVWatchGuideController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return guideData_.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVWatchGuideController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  auto cell = std::static_pointer_cast<KVWatchGuideCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVWatchGuideCell::kNibName, path));
  // at() throws for a row beyond the steps, whereas the height callback answers 0 for one.
  cell->configureWithModel(*guideData_.at(path.row));
  return cell;
}

std::optional<double> KVWatchGuideController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                               const platform::ui::IndexPath& path) {
  // The heights come from the text in the steps: 220 for the first row, 420 for the fourth.
  return path.row < guideData_.size() ? guideData_[path.row]->height() : 0;
}

void KVWatchGuideController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                              const platform::ui::IndexPath& path) {
  // Rows have no action of their own; clearing the selection keeps a tapped row from staying
  // selected.
  table.deselectRowAtIndexPath(path, true);
}
