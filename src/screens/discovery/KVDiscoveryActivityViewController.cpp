/*
 * Presents campaigns as a table in which the section number alone decides what is shown.
 * setActivityArray sorts the items into a running and an ended list, and the table callbacks work
 * out card, height and header from a section number and the sizes of those two lists. The list
 * therefore has to be set before the table asks for its sections, because nothing here reloads it.
 * buildLayout tags the views and some constraints with identifiers, and viewDidLoad finds them
 * again by the same identifiers and attaches this object as data source and delegate.
 * viewWillAppear then chooses between the table and the empty view.
 */
#include "screens/discovery/KVDiscoveryActivityViewController.h"

#include "base/Format.h"
#include "base/Localization.h"
#include "discovery/KVDiscoveryServiceWebViewController.h"
#include "discovery/KVDiscoveryUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/discovery/KVDiscoveryActivityCellSepratorView.h"
#include "screens/discovery/KVDiscoveryActivityTableViewCell.h"
#include "screens/discovery/detail/DiscoveryLook.h"
#include "social/ZRStat.h"
#include "ui/navigation/KVNavigationBarView.h"

using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace look = screens::discovery::detail;

namespace {

constexpr double kEmptyLabelHeight = 20;

}  // namespace

std::shared_ptr<platform::ui::View> KVDiscoveryActivityViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  // The container starts below the status bar and the navigation bar, so its height is the
  // screen's less this sum.
  const double barHeight = KVNavigationBarView::kStatusBarHeight + KVNavigationBarView::kBarHeight;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(look::kBackground);

  auto container = platform::ui::View::create(Rect::make(0, barHeight, width, screen.size.height - barHeight));
  container->setAccessibilityIdentifier(kContainerId);
  root->addSubview(container);
  auto table = platform::ui::TableView::create(container->bounds());
  table->setAccessibilityIdentifier(kTableId);
  container->addSubview(table);
  auto empty = platform::ui::View::create(container->bounds());
  empty->setAccessibilityIdentifier(kEmptyId);
  container->addSubview(empty);
  namespace c = platform::ui::constraints;
  // Table and empty view fill the same area, one over the other. The empty view was added last and
  // so lies in front until viewWillAppear orders them.
  c::pinEdges(container, table);
  c::pinEdges(container, empty);

  auto icon = platform::ui::ImageView::create();
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  icon->setAccessibilityIdentifier(kEmptyIconId);
  empty->addSubview(icon);
  c::pin(empty, icon, Attribute::centerX);
  // The identifier is what viewDidLoad looks up to fill the outlet, so it must stay the same in
  // both places. The same holds for the other two named constraints below.
  c::pin(empty, icon, Attribute::top, look::designLength(kEmptyIconTop))->identifier = "iconEmptyTopConstraint";
  c::fix(*empty, icon, Attribute::width, look::designLength(kEmptyIconWidth), "iconEmptyWidthConstraint");
  // The width's length is used for the height as well, which makes the icon square.
  c::fix(*empty, icon, Attribute::height, look::designLength(kEmptyIconWidth));
  auto label = platform::ui::Label::create();
  label->setFont(platform::ui::Font::systemFontOfSize(14));
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setAccessibilityIdentifier(kEmptyLabelId);
  empty->addSubview(label);
  c::pinSides(empty, label);
  // Hangs the label under the icon, so moving the icon's top constraint moves both.
  c::relate(*empty, label, Attribute::top, icon, Attribute::bottom, look::designLength(kEmptyIconBottom), 1,
            "iconEmptyBottmConstraint");
  c::fix(*empty, label, Attribute::height, kEmptyLabelHeight);

  root->addSubview(KVNavigationBarView::titleBar(width, {}, {.back = kBackId, .title = kTitleId}).bar);
  return root;
}

// The table may be held elsewhere and outlive this controller, so it is detached from it here.
KVDiscoveryActivityViewController::~KVDiscoveryActivityViewController() {
  if (auto table = tableView.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

// Items keep their given order within each half. The halves are appended to and not cleared, which
// is why the list is to be handed over only once: a second call would add its cards to those of
// the first.
void KVDiscoveryActivityViewController::setActivityArray(
    const std::optional<std::vector<KVDiscoveryActivityItem>>& list) {
  if (!list) return;
  activityArray_ = list;
  for (const KVDiscoveryActivityItem& item : *list) {
    // The comparison is strict, so a campaign ending exactly now counts as ended. The choice is
    // made only here: a campaign that runs out while the screen is open keeps its place among the
    // running ones.
    auto& side = item.endTime > KVDiscoveryUtility::nowDateTime() ? indateArray_ : outdateArray_;
    // A half is created with its first item. Until then it stays none, which runningCount and
    // endedCount read as 0.
    if (!side) side.emplace();
    side->push_back(item);
  }
}

void KVDiscoveryActivityViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  titleLabel = outlet<platform::ui::Label>(root, kTitleId);
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  viewContainer = outlet<platform::ui::View>(root, kContainerId);
  emptyView = outlet<platform::ui::View>(root, kEmptyId);
  emptyLabel = outlet<platform::ui::Label>(root, kEmptyLabelId);
  if (auto empty = emptyView.lock()) {
    iconEmptyTopConstraint = platform::ui::constraintOutlet(*empty, "iconEmptyTopConstraint");
    iconEmptyBottmConstraint = platform::ui::constraintOutlet(*empty, "iconEmptyBottmConstraint");
    iconEmptyWidthConstraint = platform::ui::constraintOutlet(*empty, "iconEmptyWidthConstraint");
    empty->setBackgroundColor(look::kBackground);
    if (auto icon = outlet<platform::ui::ImageView>(empty, kEmptyIconId)) icon->setImage(look::image(kEmptyIcon));
  }
  // The button's action holds the controller weakly. A strong reference would form a cycle, since
  // the controller owns the view tree that holds the button.
  auto weak = weakSelfAs<KVDiscoveryActivityViewController>();
  if (auto back = outlet<platform::ui::Button>(root, kBackId)) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->backButtonClick();
    });
  }
  if (auto table = tableView.lock()) {
    // The factory must produce KVDiscoveryActivityTableViewCell, because
    // tableViewCellForRowAtIndexPath casts the dequeued cell to that type and fills nothing when
    // the cast fails.
    table->registerCellForReuseIdentifier(KVDiscoveryActivityTableViewCell::kReuseIdentifier, [](const std::string&) {
      return std::static_pointer_cast<platform::ui::TableViewCell>(KVDiscoveryActivityTableViewCell::fromNib());
    });
    table->showsVerticalScrollIndicator = false;
    table->setBackgroundColor(look::kBackground);
    table->dataSource = selfAs<KVDiscoveryActivityViewController>();
    table->delegate = selfAs<KVDiscoveryActivityViewController>();
  }
  if (auto label = emptyLabel.lock()) {
    label->setTextColor(Color::black().withAlpha(0.54));
    label->setText(base::localized("discover_noevent"));
  }
  if (auto title = titleLabel.lock()) title->setText(base::localized("discover_event"));
}

void KVDiscoveryActivityViewController::viewWillLayoutSubviews() {
  KVBaseViewController::viewWillLayoutSubviews();
  // Sets the empty view's lengths again in case look::designLength now gives another result than
  // when the layout was built. Each constant is compared first, so an unchanged one is not written
  // during the layout pass.
  const std::pair<const std::weak_ptr<platform::ui::LayoutConstraint>*, double> lengths[] = {
      {&iconEmptyTopConstraint, kEmptyIconTop},
      {&iconEmptyBottmConstraint, kEmptyIconBottom},
      {&iconEmptyWidthConstraint, kEmptyIconWidth}};
  for (const auto& [constraint, length] : lengths) {
    auto held = constraint->lock();
    if (held && held->constant() != look::designLength(length)) held->setConstant(look::designLength(length));
  }
}

void KVDiscoveryActivityViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  auto container = viewContainer.lock();
  if (!container) return;
  // A list that was never set and a list without items are treated alike: both bring the empty
  // view to the front.
  const bool any = activityArray_ && !activityArray_->empty();
  if (any) {
    if (auto table = tableView.lock()) container->bringSubviewToFront(table);
  } else if (auto empty = emptyView.lock()) {
    container->bringSubviewToFront(empty);
  }
}

void KVDiscoveryActivityViewController::backButtonClick() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Maps a section to its campaign, running ones first. With 2 running and 3 ended, section 1 gives
// indateArray_[1], section 4 gives outdateArray_[4 - 2], and section 5 gives null because 3 is
// past the end. The pointer leads into the vector, so it must not be kept across a change of the
// lists.
const KVDiscoveryActivityItem* KVDiscoveryActivityViewController::itemOfSection(size_t section, bool& running) const {
  running = section < runningCount();
  if (running) return &(*indateArray_)[section];
  const size_t ended = section - runningCount();
  return ended < endedCount() ? &(*outdateArray_)[ended] : nullptr;
}

std::optional<size_t> KVDiscoveryActivityViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return runningCount() + endedCount();
}

size_t KVDiscoveryActivityViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) { return 1; }

std::shared_ptr<platform::ui::TableViewCell> KVDiscoveryActivityViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KVDiscoveryActivityTableViewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVDiscoveryActivityTableViewCell::kReuseIdentifier, path));
  if (!cell) return cell;
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  // A reused cell may still show the badge of its former card, so it is hidden before the new item
  // is set.
  if (auto badge = cell->daysContainerView.lock()) badge->setHidden(true);
  bool running = false;
  const KVDiscoveryActivityItem* item = itemOfSection(path.section, running);
  // A reused cell may have been of the other kind, so the kind is set every time.
  cell->setCellModel(running ? KVDiscoveryActivityTableViewCell::kRunningCard
                             : KVDiscoveryActivityTableViewCell::kEndedCard);
  if (item) cell->setActivityItem(*item);
  return cell;
}

std::optional<double> KVDiscoveryActivityViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                          const IndexPath& path) {
  // Uses the same boundary as itemOfSection, so that the row height fits the kind of card the cell
  // is given.
  return look::designLength(path.section < runningCount() ? kRunningRowHeight : kEndedRowHeight);
}

// The order of the tests matters. With 2 running and 2 ended, the headers are kNoHeight for
// section 0, the gap for 1, the separator for 2 and the gap for 3. With none running, section 0
// equals runningCount() and gets the separator. With none ended, no section has that number, so no
// separator appears.
std::optional<double> KVDiscoveryActivityViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                           size_t section) {
  if (section == 0 && runningCount() > 0) return kNoHeight;
  if (section == runningCount()) return look::designLength(kSeparatorHeight);
  return look::designLength(kCardGap);
}

std::optional<std::shared_ptr<platform::ui::View>> KVDiscoveryActivityViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView&, size_t section) {
  // Must test the same section as the header height does. The other sections return a filled
  // optional holding a null pointer, which is an answer of "no view" and not the same as none.
  if (section != runningCount()) return std::shared_ptr<platform::ui::View>();
  return std::shared_ptr<platform::ui::View>(KVDiscoveryActivityCellSepratorView::create(
      Rect::make(0, 0, view()->bounds().size.width, look::designLength(kSeparatorHeight))));
}

std::optional<double> KVDiscoveryActivityViewController::tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                                                           size_t) {
  return kNoHeight;
}

void KVDiscoveryActivityViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                         const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KVDiscoveryActivityTableViewCell>(table.cellForRowAtIndexPath(path));
  // The pressed overlay is taken off before the item is looked up, so it goes even if no page
  // opens. The cast also gives null when the table has no cell for the path.
  if (cell) cell->setShowAlphaView(false);
  bool running = false;
  const KVDiscoveryActivityItem* item = itemOfSection(path.section, running);
  if (!item) return;
  // Every selection opens a page of its own.
  webPage_ = std::make_shared<KVDiscoveryServiceWebViewController>();
  ZRStat::logCountEventIDAttributes(kEventId,
                                    {{"id", base::stringWithFormat("%ld", static_cast<long>(item->activityId))}});
  // A missing address or name is passed on as an empty string, and the page is pushed all the
  // same.
  webPage_->setServiceUrl(item->jumpUrl.value_or(""));
  webPage_->setServiceTitle(item->activityName.value_or(""));
  if (auto navigation = navigationController()) navigation->pushViewController(webPage_, true);
}
