/*
 * Builds a screen in code, finds its parts again by identifier and fills them from the discovery
 * cache. buildLayout() stacks the header with constraints of zero length; viewDidLoad() binds the
 * outlets, and setupConstraints() then writes the real lengths. loadDiscoveryDatas() runs at each
 * appearance and on the new-item notification, hands the cached lists to the carousel and the
 * table, and reloads the rows. The table callbacks share rowKind(), which maps a row's position to
 * its content depending on whether energy is enabled.
 */
#include "screens/discovery/KVDiscoveryViewController.h"

#include <variant>

#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryNavigationBarView.h"
#include "discovery/KVDiscoveryServiceWebViewController.h"
#include "discovery/KVDiscoveryUtility.h"
#include "energy/TLEnergyCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/discovery/KVDiscoveryActivityViewController.h"
#include "screens/discovery/KVDiscoveryAdvertisementView.h"
#include "screens/discovery/KVDiscoveryServiceView.h"
#include "screens/discovery/KVDiscoveryTableViewCell.h"
#include "screens/discovery/detail/DiscoveryLook.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppFonts.h"
#include "web/KVDiscoveryWebViewController.h"
#include "web/PointsMallEntry.h"

using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace look = screens::discovery::detail;

namespace {

// Bar heights are fixed points and are not scaled by look::designLength: 20 + 44 puts the top of
// the table at 64.
constexpr double kStatusBarHeight = 20;
constexpr double kTitleRowHeight = 44;
constexpr double kCaptionSize = 14;

// A cached list of the discovery cache; none when absent or empty.
template <class Item>
std::optional<std::vector<Item>> cachedList(const char* key) {
  std::optional<KVDiscoveryList> list = KVDiscoveryDataManager::shareInstance().getRecoveryDataConfigWithKey(key);
  if (!list) return std::nullopt;
  // The cache hands out a variant of list types, so a key paired with the wrong Item gives none
  // here and does not throw.
  const auto* items = std::get_if<std::vector<Item>>(&*list);
  if (!items || items->empty()) return std::nullopt;
  return *items;
}

}  // namespace

// Static, so it can set no outlets: the identifiers given here are the link to viewDidLoad().
// Renaming one means changing both places, or the outlet stays empty.
std::shared_ptr<platform::ui::View> KVDiscoveryViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  const double barHeight = kStatusBarHeight + kTitleRowHeight;
  auto root = platform::ui::View::create(screen);

  auto table = platform::ui::TableView::create(Rect::make(0, barHeight, width, screen.size.height - barHeight));
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  namespace c = platform::ui::constraints;
  // The constraints repeat the frame above: sides to the root, top below the bar, bottom to the
  // root, so the table follows when the root changes size.
  c::pinSides(root, table);
  c::pin(root, table, Attribute::top, barHeight);
  c::pin(root, table, Attribute::bottom);

  auto bar = KVDiscoveryNavigationBarView::create(Rect::make(0, 0, width, barHeight));
  bar->setAccessibilityIdentifier(kBarId);
  root->addSubview(bar);
  c::pinSides(root, bar);
  auto title = platform::ui::Label::create(Rect::make(0, kStatusBarHeight, width, kTitleRowHeight));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  title->setTextColor(look::kText);
  title->setAccessibilityIdentifier(kTitleId);
  bar->addSubview(title);

  // The table's header: the carousel, its hairline, the card strip between
  // two hairlines and the gap above the rows, stacked by constraints.
  auto header = platform::ui::View::create(Rect::make(0, 0, width, look::designLength(kHeaderHeight)));
  header->setAccessibilityIdentifier(kHeaderId);
  auto ad = KVDiscoveryAdvertisementView::create(Rect::make(0, 0, width, look::designLength(kAdHeight)));
  ad->setAccessibilityIdentifier(kAdViewId);
  auto line = [](const char* id) { return look::hairline(id); };
  auto banner = line(kBannerLineId);
  auto top = line(kTopLineId);
  auto thirdPart = platform::ui::View::create();
  thirdPart->setAccessibilityIdentifier(kThirdPartId);
  auto bottom = line(kBottomLineId);
  auto gap = platform::ui::View::create();
  gap->setAccessibilityIdentifier(kGapId);
  // The order from top to bottom. The constraints below chain each part's top to the bottom of the
  // one before, so a new part needs an entry here and a place in that chain.
  const std::shared_ptr<platform::ui::View> stack[] = {ad, banner, top, thirdPart, bottom, gap};
  for (const auto& part : stack) {
    header->addSubview(part);
    c::pinSides(header, part);
  }
  c::pin(header, ad, Attribute::top);
  // The heights start at zero and are named so that viewDidLoad() can find them;
  // setupConstraints() supplies the lengths. Until it has run, the parts of the header are
  // collapsed.
  c::fix(*header, ad, Attribute::height, 0, "adViewContainterHeightConstraint");
  c::relate(*header, banner, Attribute::top, ad, Attribute::bottom);
  c::fix(*header, banner, Attribute::height, 0, "bannerLineHeightConstraint");
  // The one link in the chain with a changeable distance: its constant is the space between the
  // banner's hairline and the card strip's upper one.
  c::relate(*header, top, Attribute::top, banner, Attribute::bottom, 0, 1, "serviceMarginVerticalConstraint");
  c::fix(*header, top, Attribute::height, 0, "thirdPartTopLineHeightConstraint");
  c::relate(*header, thirdPart, Attribute::top, top, Attribute::bottom);
  c::fix(*header, thirdPart, Attribute::height, 0, "thirdPartViewContainerHeightConstraint");
  c::relate(*header, bottom, Attribute::top, thirdPart, Attribute::bottom);
  c::fix(*header, bottom, Attribute::height, 0, "thirdPartBottomLineHeightConstraint");
  c::relate(*header, gap, Attribute::top, bottom, Attribute::bottom);
  c::fix(*header, gap, Attribute::height, 0, "serviceShopBottomLineHeightConstraint");

  auto caption = platform::ui::Label::create();
  caption->setFont(KVAppFonts::systemFontOfSize(kCaptionSize));
  caption->setTextColor(look::kText);
  caption->setText(base::localized("discover_training"));
  // The caption is pinned by its left and top only, so its size has to come from its text.
  caption->sizeToFit();
  caption->setAccessibilityIdentifier(kServiceLabelId);
  thirdPart->addSubview(caption);
  // pin() returns the new constraint, and naming it here lets viewDidLoad() pick it up by the same
  // string.
  c::pin(thirdPart, caption, Attribute::left)->identifier = "serviceLabelLeadingConstraint";
  c::pin(thirdPart, caption, Attribute::top)->identifier = "serviceLabelTopConstraint";
  auto strip = KVDiscoveryServiceView::create();
  strip->setAccessibilityIdentifier(kServiceViewId);
  thirdPart->addSubview(strip);
  c::pinSides(thirdPart, strip);
  // The strip hangs from the caption's bottom and is pinned to the container's bottom below, so
  // with the container's height fixed it takes whatever the caption leaves.
  c::relate(*thirdPart, strip, Attribute::top, caption, Attribute::bottom, 0, 1, "serviceLabelBottomConstraint");
  c::pin(thirdPart, strip, Attribute::bottom)->identifier = "serviceBottomConstraint";
  table->setTableHeaderView(header);

  // An empty view whose frame height alone makes the space below the last row.
  auto footer = platform::ui::View::create(Rect::make(0, 0, width, look::designLength(kBottomVertical)));
  footer->setAccessibilityIdentifier(kFooterId);
  table->setTableFooterView(footer);
  return root;
}

// The observer was registered under this object's address, so it has to go before the address
// becomes invalid. The table is detached as well, since someone else may still hold it and it
// would go on asking this object for rows.
KVDiscoveryViewController::~KVDiscoveryViewController() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto table = activityShopView.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

// The order matters: outlets are bound first because colours, fonts and constraints all go through
// them, and an empty outlet is skipped without notice.
void KVDiscoveryViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  adView = outlet<KVDiscoveryAdvertisementView>(root, kAdViewId);
  serviceView = outlet<KVDiscoveryServiceView>(root, kServiceViewId);
  activityShopView = outlet<platform::ui::TableView>(root, kTableId);
  thirdPartTopLine = outlet<platform::ui::Label>(root, kTopLineId);
  thirdPartBottomLine = outlet<platform::ui::Label>(root, kBottomLineId);
  bannerLine = outlet<platform::ui::Label>(root, kBannerLineId);
  titleLabel = outlet<platform::ui::Label>(root, kTitleId);
  serviceLabel = outlet<platform::ui::Label>(root, kServiceLabelId);
  auto table = activityShopView.lock();
  if (table) {
    // The table owns its header, so the header is fetched from the table, and the parts and
    // constraints inside it are then looked up from there.
    auto header = table->tableHeaderView();
    tableViewHeaderContainer = header;
    thirdPartViewContainer = outlet<platform::ui::View>(header, kThirdPartId);
    // Pairs each outlet with the identifier that buildLayout() gave its constraint. An outlet that
    // stays empty is passed over by setupConstraints(), and its length would then remain zero.
    const std::pair<std::weak_ptr<platform::ui::LayoutConstraint>*, const char*> constraints[] = {
        {&adViewContainterHeightConstraint, "adViewContainterHeightConstraint"},
        {&bannerLineHeightConstraint, "bannerLineHeightConstraint"},
        {&serviceMarginVerticalConstraint, "serviceMarginVerticalConstraint"},
        {&thirdPartTopLineHeightConstraint, "thirdPartTopLineHeightConstraint"},
        {&thirdPartViewContainerHeightConstraint, "thirdPartViewContainerHeightConstraint"},
        {&thirdPartBottomLineHeightConstraint, "thirdPartBottomLineHeightConstraint"},
        {&serviceShopBottomLineHeightConstraint, "serviceShopBottomLineHeightConstraint"},
        {&serviceLabelLeadingConstraint, "serviceLabelLeadingConstraint"},
        {&serviceLabelTopConstraint, "serviceLabelTopConstraint"},
        {&serviceLabelBottomConstraint, "serviceLabelBottomConstraint"},
        {&serviceBottomConstraint, "serviceBottomConstraint"},
    };
    if (header) {
      for (const auto& [outletOf, identifier] : constraints)
        *outletOf = platform::ui::constraintOutlet(*header, identifier);
    }
  }
  setupColors();
  if (auto title = titleLabel.lock()) title->setFont(KVAppFonts::systemFontOfSize(kTitleFontSize));
  if (table) {
    // The table calls this to make a cell when it has none to reuse. The type has to stay
    // KVDiscoveryTableViewCell, because tableViewCellForRowAtIndexPath() casts to it.
    table->registerCellForReuseIdentifier(KVDiscoveryTableViewCell::kReuseIdentifier, [](const std::string&) {
      return std::static_pointer_cast<platform::ui::TableViewCell>(KVDiscoveryTableViewCell::fromNib());
    });
    table->setContentInset({0, 0, kTableBottomInset, 0});
    table->showsVerticalScrollIndicator = false;
    table->dataSource = selfAs<KVDiscoveryViewController>();
    table->delegate = selfAs<KVDiscoveryViewController>();
  }
  // Row heights and header height first, then the lengths inside the header. Both rely on the
  // outlets bound above.
  configureForDifferentScreens();
  setupConstraints();
  // The handler holds the controller weakly. A strong reference would keep it alive through the
  // notification centre, and the destructor that removes the observer would not run.
  auto weak = weakSelfAs<KVDiscoveryViewController>();
  base::NotificationCenter::defaultCenter().addObserver(this, kNewItemNotification,
                                                        [weak](const base::Notification& notification) {
                                                          if (auto self = weak.lock())
                                                            self->receiveNewItem(notification);
                                                        });
  // Done once at load, ahead of any tap that could open a web page from this screen.
  addUserAgentForWebview();
  if (auto title = titleLabel.lock()) title->setText(base::localized("public_discover"));
}

// Reads the cache again at every appearance, so changes made on a page opened from here show on
// return. Layout is settled first, so that the views have their sizes before they are filled.
void KVDiscoveryViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  view()->layoutIfNeeded();
  loadDiscoveryDatas();
  if (auto carousel = adView.lock()) carousel->setShowAlphaView(false);
}

void KVDiscoveryViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // The counterpart of timerStart() in loadDiscoveryDatas(): the carousel stops turning while the
  // screen is away and starts again at the next appearance.
  if (auto carousel = adView.lock()) carousel->timerInvalidate();
}

void KVDiscoveryViewController::viewWillLayoutSubviews() {
  KVBaseViewController::viewWillLayoutSubviews();
  // Runs in every layout pass. That does not set off further passes, because setupConstraints()
  // writes a constant only when its value differs.
  setupConstraints();
}

// The notification is just a signal: its content is not read, and everything is loaded again from
// the cache.
void KVDiscoveryViewController::receiveNewItem(const base::Notification&) {
  view()->layoutIfNeeded();
  loadDiscoveryDatas();
}

// Works from the cache alone and requests nothing itself. A list that is missing or empty reaches
// the carousel as an empty vector and the two member arrays as none.
void KVDiscoveryViewController::loadDiscoveryDatas() {
  if (auto carousel = adView.lock()) {
    carousel->setDataArrays(cachedList<KVDiscoveryBannerItem>(KVDiscoveryBannerItem::kListKey)
                                .value_or(std::vector<KVDiscoveryBannerItem>{}));
    // Passed again at each load, because the controller may not yet belong to a navigation stack
    // when its view is first loaded.
    carousel->setNavViewController(navigationController());
    carousel->timerStart();
  }
  if (auto strip = serviceView.lock()) {
    strip->setNavViewController(navigationController());
    strip->setServiceItemArray(std::nullopt);
  }
  setupTableViewHeaderContainerHeight(kHeaderHeight);
  // Both arrays have to be set before reloadData(), since the row count, the cell texts and the
  // tap handling all read them.
  activityArray = cachedList<KVDiscoveryActivityItem>(KVDiscoveryActivityItem::kListKey);
  shoppingArray = cachedList<KVDiscoveryShopItem>(KVDiscoveryShopItem::kListKey);
  if (auto table = activityShopView.lock()) table->reloadData();
}

// Takes a design length and scales it here, so callers must pass the unscaled value; scaling it
// beforehand would apply the factor twice. Without a table or header it does nothing.
void KVDiscoveryViewController::setupTableViewHeaderContainerHeight(double length) {
  auto table = activityShopView.lock();
  auto header = tableViewHeaderContainer.lock();
  if (!table || !header) return;
  // Starting from the present frame keeps origin and width, so just the height changes.
  Rect frame = header->frame();
  frame.size.height = look::designLength(length);
  header->setFrame(frame);
  // Set again, so that the table takes the new height.
  table->setTableHeaderView(header);
}

// Needs the outlets of viewDidLoad(). The header shows the background colour between its parts,
// and the white container makes the card strip stand out from it.
void KVDiscoveryViewController::setupColors() {
  view()->setBackgroundColor(look::kBackground);
  if (auto table = activityShopView.lock()) table->setBackgroundColor(look::kBackground);
  if (auto header = tableViewHeaderContainer.lock()) header->setBackgroundColor(look::kBackground);
  if (auto strip = thirdPartViewContainer.lock()) strip->setBackgroundColor(Color::white());
  for (const auto* line : {&bannerLine, &thirdPartTopLine, &thirdPartBottomLine}) {
    if (auto held = line->lock()) held->setBackgroundColor(look::kHairline);
  }
}

// Gives the header's constraints their lengths, in place of the zeros from buildLayout(). Calling
// it repeatedly is harmless, which viewWillLayoutSubviews() depends on.
void KVDiscoveryViewController::setupConstraints() {
  const std::pair<const std::weak_ptr<platform::ui::LayoutConstraint>*, double> designLengths[] = {
      {&adViewContainterHeightConstraint, kAdHeight},
      {&thirdPartViewContainerHeightConstraint, kThirdPartHeight},
      {&serviceMarginVerticalConstraint, kServiceMarginVertical},
      {&serviceShopBottomLineHeightConstraint, kServiceShopBottom},
      {&serviceLabelLeadingConstraint, kServiceLabelLeading},
      {&serviceLabelTopConstraint, kServiceLabelTop},
      {&serviceLabelBottomConstraint, kServiceLabelBottom},
  };
  // An empty outlet is skipped, so this also works when some of the constraints were not found.
  auto apply = [](const std::weak_ptr<platform::ui::LayoutConstraint>& constraint, double value) {
    auto held = constraint.lock();
    // Only a change marks the layout again.
    if (held && held->constant() != value) held->setConstant(value);
  };
  for (const auto& [constraint, length] : designLengths) apply(*constraint, look::designLength(length));
  // The strip's bottom above the container's.
  apply(serviceBottomConstraint, -look::designLength(kServiceBottom));
  // Hairlines take their thickness directly and not through look::designLength, so they do not
  // grow with the screen.
  for (const auto* line :
       {&bannerLineHeightConstraint, &thirdPartTopLineHeightConstraint, &thirdPartBottomLineHeightConstraint}) {
    apply(*line, look::kHairlineHeight);
  }
}

// The row height is scaled, the section spacing is not. The delegate methods further down return
// the same values, so a change has to be made in both places.
void KVDiscoveryViewController::configureForDifferentScreens() {
  if (auto table = activityShopView.lock()) {
    table->rowHeight = look::designLength(kRowHeight);
    table->sectionHeaderHeight = kSectionSpacing;
    table->sectionFooterHeight = kSectionSpacing;
  }
  setupTableViewHeaderContainerHeight(kHeaderHeight);
}

// One page serves every visit to the shop, so its address and title must be written before each
// push, as the tap handler does.
std::shared_ptr<KVDiscoveryWebViewController> KVDiscoveryViewController::kvDiscoveryWebViewController() {
  if (!webPage_) webPage_ = std::make_shared<KVDiscoveryWebViewController>();
  return webPage_;
}

void KVDiscoveryViewController::addUserAgentForWebview() {
  KVDiscoveryServiceWebViewController::addUserAgentForWebview();
}

// Returns the name of the first campaign in list order that ends after now; one ending exactly now
// counts as over. With end times 100, 300 and 200 and now at 150, the second is chosen, although
// the third ends sooner. None when there is no list or everything has ended.
std::optional<std::string> KVDiscoveryViewController::loadIntimeActivity(
    const std::optional<std::vector<KVDiscoveryActivityItem>>& list) {
  if (!list) return std::nullopt;
  const int64_t now = KVDiscoveryUtility::nowDateTime();
  for (const KVDiscoveryActivityItem& campaign : *list) {
    if (campaign.endTime > now) return campaign.activityName;
  }
  return std::nullopt;
}

// Fixed content for the mall row: neither the cache nor the member arrays are consulted.
KVDiscoveryTableViewCellModel KVDiscoveryViewController::getCellModelDataWithTypeWelfare() const {
  KVDiscoveryTableViewCellModel model;
  model.iconImage = kMallIcon;
  model.title = kMallTitle;
  model.subtitle = kMallSubtitle;
  model.imageBackColor = Color::clear();
  return model;
}

// Fills the campaign row or the shop row. A kind that is neither gets a model with nothing but the
// clear image colour set, so the mall row has its own method.
KVDiscoveryTableViewCellModel KVDiscoveryViewController::getCellModelDataWithArrayWithModel(int64_t kind) const {
  KVDiscoveryTableViewCellModel model;
  model.imageBackColor = Color::clear();
  auto& store = KVDiscoveryDataManager::shareInstance();
  if (kind == kRowCampaigns) {
    model.iconImage = kCampaignIcon;
    model.title = base::localized("discover_event");
    std::optional<std::string> name;
    if (activityArray && !activityArray->empty()) {
      const KVDiscoveryActivityItem& first = activityArray->front();
      // The first campaign names the row while it runs; once it has ended, the list is searched
      // for one that still does.
      name = first.endTime > KVDiscoveryUtility::nowDateTime() ? first.activityName : loadIntimeActivity(activityArray);
    }
    if (name) {
      model.subtitle = *name;
      // The red dot is looked up only when there is a campaign to name, so the row that says
      // "coming soon" does not ask for it.
      model.showRedDot = store.getRecoveryShowRedDotStatus(KVDiscoveryActivityItem::kListKey);
    } else {
      model.subtitle = base::localized("discover_coming_up_soon");
    }
  } else if (kind == kRowShop) {
    model.iconImage = kShopIcon;
    model.title = base::localized("discover_store");
    // The first shop item supplies the text, and the tap handler opens that same item, so row and
    // page agree.
    if (shoppingArray && !shoppingArray->empty()) model.subtitle = shoppingArray->front().shoppingName.value_or("");
    model.showRedDot = store.getRecoveryShowRedDotStatus(KVDiscoveryShopItem::kListKey);
  }
  return model;
}

// Turns a position into a kind. With energy enabled, rows 0, 1, 2 are kinds 0, 1, 2; without it
// the mall row drops out and rows 0, 1 are kinds 1, 2. This works because the kinds are
// consecutive and the shop, which may also be absent, comes last.
int64_t KVDiscoveryViewController::rowKind(size_t row) {
  return static_cast<int64_t>(row) + (TLEnergyCenter::isEnergyEnabled() ? 0 : 1);
}

// The campaign row is there in any case; the mall needs energy enabled and the shop a list with
// items. That makes one to three rows: with energy off and shop items present, 0 + 1 + 1 = 2. The
// conditions have to match rowKind().
size_t KVDiscoveryViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  const bool energy = TLEnergyCenter::isEnergyEnabled();
  const bool shop = shoppingArray && !shoppingArray->empty();
  const size_t rows = (energy ? 1 : 0) + 1 + (shop ? 1 : 0);
  // The table may ask for the count many times, so the array is rebuilt and not extended. It ends
  // up with one entry per row, for the cells' styling.
  datasourceArray.clear();
  for (size_t row = 0; row < rows; ++row) datasourceArray.push_back(static_cast<int64_t>(row));
  return rows;
}

std::shared_ptr<platform::ui::TableViewCell> KVDiscoveryViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KVDiscoveryTableViewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVDiscoveryTableViewCell::kReuseIdentifier, path));
  // Reached when the dequeued cell is of another type; the null pointer goes back to the table.
  if (!cell) return cell;
  const int64_t kind = rowKind(path.row);
  // The model is shared as const, so the cell can keep it but not change it.
  cell->setCellModel(std::make_shared<const KVDiscoveryTableViewCellModel>(
      kind == kRowMall ? getCellModelDataWithTypeWelfare() : getCellModelDataWithArrayWithModel(kind)));
  // Relies on datasourceArray, which the row count fills, so the table must have asked for the
  // count before it asks for cells.
  cell->applyStyleAtIndexPathInDataSource(path, datasourceArray);
  return cell;
}

std::optional<double> KVDiscoveryViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                  const IndexPath&) {
  return look::designLength(kRowHeight);
}

std::optional<double> KVDiscoveryViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) {
  return kSectionSpacing;
}

std::optional<double> KVDiscoveryViewController::tableViewHeightForFooterInSection(platform::ui::TableView&, size_t) {
  return kSectionSpacing;
}

// Uses the same rowKind() as the cells, so a tap opens what the row shows. Shop and campaigns also
// reset their red dot under their list's key once the page is pushed; the rows are read again when
// this screen reappears.
void KVDiscoveryViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                 const IndexPath& path) {
  // Comes first so that the highlight fades even when the shop branch returns early.
  table.deselectRowAtIndexPath(path, true);
  auto navigation = navigationController();
  auto& store = KVDiscoveryDataManager::shareInstance();
  switch (rowKind(path.row)) {
    case kRowShop: {
      ZRStat::logCountEventID("DiscoveryShop");
      // The tap has been counted by now, but without an item there is no address to open, so
      // nothing is pushed and the red dot stays as it was.
      if (!shoppingArray || shoppingArray->empty()) return;
      const KVDiscoveryShopItem& first = shoppingArray->front();
      auto page = kvDiscoveryWebViewController();
      page->setUrlString(first.jumpUrl.value_or(""));
      page->setTitleText(first.shoppingName.value_or(""));
      // Has to be set before the push, because the navigation controller reads it while pushing.
      page->hidesBottomBarWhenPushed = true;
      if (navigation) navigation->pushViewController(page, true);
      (void)store.setRecoveryRedDotStatusWithKey({false}, KVDiscoveryShopItem::kListKey);
      break;
    }
    case kRowCampaigns: {
      ZRStat::logCountEventID("DiscoveryCampaignList");
      // A new page for each tap, unlike the shared web page. It receives the list as last loaded,
      // which may be none.
      auto list = std::make_shared<KVDiscoveryActivityViewController>();
      list->setActivityArray(activityArray);
      list->hidesBottomBarWhenPushed = true;
      if (navigation) navigation->pushViewController(list, true);
      (void)store.setRecoveryRedDotStatusWithKey({false}, KVDiscoveryActivityItem::kListKey);
      break;
    }
    case kRowMall:
      addLoadWelfareWebView();
      break;
    default:
      break;
  }
}

// shared_from_this() requires that a shared_ptr already owns this controller; that holds for a
// tap, but it would throw in a constructor.
void KVDiscoveryViewController::addLoadWelfareWebView() { web::presentPointsMall(shared_from_this()); }
