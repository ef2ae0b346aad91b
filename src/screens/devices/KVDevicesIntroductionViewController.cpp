/*
 * Presents the band in a one-row table between a title bar and a bottom button, and opens the
 * product page in a web view. viewDidLoad fills dataSource_ as sections of rows before it attaches
 * the table, and the table callbacks then look everything up there by section and row. A tap on
 * the bottom button and a call from the row's delegate both end in bottomButtonAction. The page
 * address is shared by the whole process, sits behind a mutex and is read at the moment of the
 * tap.
 */
#include "screens/devices/KVDevicesIntroductionViewController.h"

#include <mutex>

#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "social/ZRStat.h"
#include "ui/lists/CellHeightCache.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "web/KVWebViewController.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

// The strip kept free under the table: 10 above the button, 44 for the button and 10 below it.
// buildLayout and viewDidLayoutSubviews both subtract it, so they must go on sharing this value.
constexpr double kBottomHeight = 64;
constexpr double kMargin = 32;
constexpr int64_t kIntroductionItemType = 1;

// One instance serves the whole process, and it starts with the shipped address until the setter
// replaces it.
struct ProductPage {
  std::mutex mutex;  // guards address
  std::string address = KVDevicesIntroductionViewController::kShippedProductPage;
};

// Created on first use and not deleted here. The reset hook restores the shipped address through
// the public setter, so it takes the mutex like other writers. The setter calls back into this
// function, so the hook must not run while the static is still being initialised.
ProductPage& productPage() {
  static auto* page = base::withResetHook(new ProductPage(), [] {
    KVDevicesIntroductionViewController::setProductPageAddress(
        KVDevicesIntroductionViewController::kShippedProductPage);
  });
  return *page;
}

}  // namespace

void KVDevicesIntroductionViewController::setProductPageAddress(std::string address) {
  std::lock_guard lock(productPage().mutex);
  productPage().address = std::move(address);
}

std::string KVDevicesIntroductionViewController::productPageAddress() {
  // The returned string is copied before the lock is released, so callers get their own value and
  // a later change of the address doesn't affect it.
  std::lock_guard lock(productPage().mutex);
  return productPage().address;
}

// Static, so it can't fill outlets itself. It only tags the views with identifiers, which
// viewDidLoad uses to find them again.
std::shared_ptr<platform::ui::View> KVDevicesIntroductionViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  // At its width from the start: the row is measured when the table first loads.
  auto table =
      platform::ui::TableView::create(Rect::make(0, looks::kNavigationBarHeight, screen.size.width,
                                                 screen.size.height - looks::kNavigationBarHeight - kBottomHeight),
                                      platform::ui::TableViewStyle::plain);
  table->setAccessibilityIdentifier(kTableId);
  table->setClipsToBounds(true);
  root->addSubview(table);
  auto bottom = looks::tintButton(kBottomButtonId, 16);
  bottom->setTitle(base::localized("btn_buyBand"), platform::ui::ControlState::normal);
  // Stays hidden until viewDidLoad has attached the tap handler and shows it.
  bottom->setHidden(true);
  root->addSubview(bottom);
  root->addSubview(KVNavigationBarView::titleBar(
                       platform::ui::Screen::main().bounds().size.width, base::localized("mydevice_zentrix_band"),
                       {.bar = kNavigationId, .back = kBackId, .title = kTitleId}, looks::kTitleBarLook)
                       .bar);
  return root;
}

// The row data and the cell registration must both be in place before the table gets its data
// source, because from then on it may ask for counts, heights and cells. Tap handlers receive a
// weak reference, so the buttons don't keep the screen alive.
void KVDevicesIntroductionViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  navigationContainer = outlet<platform::ui::View>(root, kNavigationId);
  backButton = outlet<platform::ui::Button>(root, kBackId);
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  bottomButton = outlet<platform::ui::Button>(root, kBottomButtonId);
  auto weak = weakSelfAs<KVDevicesIntroductionViewController>();
  looks::onTap(backButton, weak, &KVDevicesIntroductionViewController::back);
  looks::onTap(bottomButton, weak, &KVDevicesIntroductionViewController::bottomButtonAction);
  // The outer braces are the list of sections and the inner ones the rows of a section, giving one
  // section with one row, at path 0/0.
  dataSource_ = {{KVMyDevicesCellModel::initWithIconNameItemNameItemDetailNameItemTypeAccessoryType(
      "discovery_default", base::localized("mydevice_zentrix_band"), base::localized("mydeice_instruction_zentrix"),
      kIntroductionItemType, KVMyDevicesCellModel::kAccessoryArrow)}};
  tableView->registerCellForReuseIdentifier(kCellIdentifier, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVDevicesIntroductionCell>(platform::ui::TableViewCellStyle::plain,
                                                                        identifier);
  });
  auto self = selfAs<KVDevicesIntroductionViewController>();
  tableView->dataSource = self;
  tableView->delegate = self;
  tableView->setContentInset(platform::ui::EdgeInsets{-36, 0, 0, 0});
  tableView->setBackgroundColor(platform::ui::Color::white());
  if (bottomButton) bottomButton->setHidden(false);
}

// Frames follow the view's current size. In a view 375 wide and 667 high the button is 375 - 64 =
// 311 wide, starts at 667 - 64 + 10 = 613 and ends at 657.
void KVDevicesIntroductionViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  const double top = looks::kNavigationBarHeight;
  if (navigationContainer) KVNavigationBarView::layoutTitleBar(*navigationContainer, width);
  if (tableView) tableView->setFrame(Rect::make(0, top, width, height - top - kBottomHeight));
  if (bottomButton) bottomButton->setFrame(Rect::make(kMargin, height - kBottomHeight + 10, width - 2 * kMargin, 44));
}

// The dark status bar text suits this screen's white background. viewWillDisappear switches to
// light text on the way out, so the two calls belong together.
void KVDevicesIntroductionViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  ui::hidePlatformBar(*this, animated);
}

void KVDevicesIntroductionViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
}

std::optional<size_t> KVDevicesIntroductionViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

// A section past the end counts as empty, whereas the cell and height callbacks use at() and throw
// for a bad path.
size_t KVDevicesIntroductionViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::shared_ptr<platform::ui::TableViewCell> KVDevicesIntroductionViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  // The unchecked cast relies on viewDidLoad having registered this identifier with a factory that
  // makes this cell class.
  auto cell = std::static_pointer_cast<KVDevicesIntroductionCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, path));
  cell->setDelegate(selfAs<KVDevicesIntroductionViewController>());
  // The index carries the section, not the row, and konwButtonClicked compares it with 0. It is
  // set on each dequeue together with the delegate, since a reused cell may have served another
  // path.
  cell->index = static_cast<int64_t>(path.section);
  cell->configCellWithModel(dataSource_.at(path.section).at(path.row));
  return cell;
}

// The height comes from a cell configured with the same model as the visible row, so both must
// keep using configCellWithModel. The closure holds its own copy of the row entry.
std::optional<double> KVDevicesIntroductionViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  const auto model = dataSource_.at(path.section).at(path.row);
  return ui::CellHeightCache::of(table).heightForCellWithIdentifierCacheByIndexPathConfiguration(
      table, kCellIdentifier, path, [model](platform::ui::TableViewCell& cell) {
        if (auto row = dynamic_cast<KVDevicesIntroductionCell*>(&cell)) row->configCellWithModel(model);
      });
}

std::optional<double> KVDevicesIntroductionViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                             size_t section) {
  // The first section gets no gap above it. The 16 would apply from a second section on, which the
  // data built in viewDidLoad doesn't have.
  return section == 0 ? 0 : 16;
}

void KVDevicesIntroductionViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                           const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
}

void KVDevicesIntroductionViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// The event is logged on each call, even if there is no navigation controller to push the page
// onto.
void KVDevicesIntroductionViewController::bottomButtonAction() {
  ZRStat::logCountEventIDAttributes("DeviceInfoMore", {{"Device", "Zentrix"}});
  auto page = std::make_shared<KVWebViewController>();
  page->setTitleText(base::localized("mydevice_zentrix_band"));
  page->setUrlString(productPageAddress());
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void KVDevicesIntroductionViewController::konwButtonClicked(int64_t index) {
  if (index == 0) bottomButtonAction();
}
