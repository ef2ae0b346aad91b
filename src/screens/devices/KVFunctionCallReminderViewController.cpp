/*
 * Shows the call reminder page: a fixed, non-scrolling table whose cells carry an icon, two texts
 * and a switch. The screen registers the cell class, acts as the table's data source and delegate,
 * and makes itself the delegate of each cell it hands out. A switch change travels from the
 * control to the cell's switchClick and from there to that delegate, with weak references along
 * the way so that neither views nor cells keep their owner alive.
 */
#include "screens/devices/KVFunctionCallReminderViewController.h"

#include <algorithm>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Switch.h"
#include "screens/devices/detail/IconTitleRow.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

// Gap between the switch and the cell's right edge.
constexpr double kCallReminderSide = 16;

}  // namespace

// Creates the content with its fixed texts. The identifiers set here are the ones build() uses to
// find the parts again, so both must change together.
std::shared_ptr<platform::ui::View> KVFunctionCallReminderTableViewCell::buildLayout() {
  auto content = looks::buildIconTitleRow(kIconId, kTitleId, kSubTitleId);
  outlet<platform::ui::ImageView>(content, kIconId)->setImage(looks::imageNamed("remind_callreminder_icon_n"));
  auto title = outlet<platform::ui::Label>(content, kTitleId);
  title->setTextColor(KVAppColor::kvDarkTextColor());
  title->setText("来电提醒");
  auto subTitle = outlet<platform::ui::Label>(content, kSubTitleId);
  subTitle->setTextColor(KVAppColor::kvLightGrayTextColor());
  subTitle->setText("来电时手环震动，不错过电话");
  auto toggle = platform::ui::Switch::create();
  toggle->setAccessibilityIdentifier(kSwitchId);
  content->addSubview(toggle);
  return content;
}

// Wires one cell: the shared helper adds the content from buildLayout, then the outlets are looked
// up in it. The base class has to be built first.
void KVFunctionCallReminderTableViewCell::build() {
  KVMDTableViewCell::build();
  auto content = looks::addCellContent(*this, kNibName, buildLayout);
  titleLabel = outlet<platform::ui::Label>(content, kTitleId);
  subTitleLabel = outlet<platform::ui::Label>(content, kSubTitleId);
  iconImageView = outlet<platform::ui::ImageView>(content, kIconId);
  switchButton = outlet<platform::ui::Switch>(content, kSwitchId);
  if (!switchButton) return;
  // The switch is part of this cell, so a strong capture in its action would keep the cell alive
  // for good.
  std::weak_ptr<KVFunctionCallReminderTableViewCell> weak = weakSelfAs<KVFunctionCallReminderTableViewCell>();
  switchButton->addAction(
      [weak](platform::ui::Control& sender) {
        // The cast gives null if the sender is not a switch, and switchClick ignores null.
        if (auto cell = weak.lock()) cell->switchClick(dynamic_cast<platform::ui::Switch*>(&sender));
      },
      platform::ui::kValueChanged);
}

void KVFunctionCallReminderTableViewCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  const double w = b.size.width, h = b.size.height;
  // Right limit for the texts. With a switch it moves to the switch's left edge: in a cell 320
  // wide, a switch 51 wide gives 320 - 16 - 51 = 253.
  double right = w - kCallReminderSide;
  if (switchButton) {
    // The switch keeps its own size and is only centred vertically.
    const platform::ui::Size size = switchButton->bounds().size;
    right = w - kCallReminderSide - size.width;
    switchButton->setFrame(Rect::make(right, (h - size.height) / 2, size.width, size.height));
  }
  looks::layoutIconTitleRow(b, right, iconImageView.get(), titleLabel.get(), subTitleLabel.get());
}

// Forwards the change with the cell itself, so the receiver can tell which row it came from.
// Nothing happens once the delegate is gone.
void KVFunctionCallReminderTableViewCell::switchClick(platform::ui::Switch* sender) {
  auto delegate = delegate_.lock();
  if (delegate && sender) delegate->functionReminderCellSwitchFunctionReminderValueDidChanged(*this, *sender);
}

std::shared_ptr<platform::ui::View> KVFunctionCallReminderViewController::buildLayout() {
  return looks::buildListPage(kTableId);
}

void KVFunctionCallReminderViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  myTableView = outlet<platform::ui::TableView>(view(), kTableId);
  // Has to be registered before the table asks for rows, since tableViewCellForRowAtIndexPath
  // dequeues by this same name.
  myTableView->registerCellForReuseIdentifier(
      KVFunctionCallReminderTableViewCell::kNibName, [](const std::string& identifier) {
        return platform::ui::TableViewCell::make<KVFunctionCallReminderTableViewCell>(
            platform::ui::TableViewCellStyle::plain, identifier);
      });
  myTableView->setScrollEnabled(false);
  auto self = selfAs<KVFunctionCallReminderViewController>();
  myTableView->dataSource = self;
  myTableView->delegate = self;
  auto weak = weakSelfAs<KVFunctionCallReminderViewController>();
  // The back action holds the screen weakly, because the screen owns the bar content that stores
  // it.
  navigationLabel = looks::setUpNavigationBar(*this, "来电提醒", kBackId, [weak] {
    if (auto screen = weak.lock()) screen->backClick();
  });
}

void KVFunctionCallReminderViewController::viewDidLayoutSubviews() {
  looks::fillBelowNavigationBar(*this, myTableView.get());
}

size_t KVFunctionCallReminderViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return 2;
}

std::shared_ptr<platform::ui::TableViewCell> KVFunctionCallReminderViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  // The static cast relies on this identifier being registered with a factory that makes exactly
  // this cell class.
  auto cell = std::static_pointer_cast<KVFunctionCallReminderTableViewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVFunctionCallReminderTableViewCell::kNibName, path));
  // Set on every dequeue, since a reused cell may come from an earlier use.
  cell->setDelegate(selfAs<KVFunctionCallReminderViewController>());
  cell->applyStyleAtIndexPathInDataSource(path, dataArray);
  return cell;
}

std::optional<double> KVFunctionCallReminderViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath&) {
  return kRowHeight;
}

void KVFunctionCallReminderViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                            const platform::ui::IndexPath& path) {
  // Clears the highlight at once; a tap on the row itself has no other effect, only the switch
  // does.
  table.deselectRowAtIndexPath(path, true);
}

void KVFunctionCallReminderViewController::backClick() {
  // Does nothing when the screen is not inside a navigation controller.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
