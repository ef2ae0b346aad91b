/*
 * Shows one of three fixed lists of help answers as a table, above a button that opens the shop
 * page. buildLayout creates the views and marks them with identifiers; viewDidLoad finds them
 * again by those identifiers, then picks texts, answers and table position by viewType_. The table
 * callbacks read cellModels_, and both the row heights and the cell contents come from
 * KVHelpTableViewCell. The view type has to be set before the view loads, because the answers are
 * chosen just once, there.
 */
#include "discovery/KVHelpViewController.h"

#include <utility>

#include "base/Localization.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVHelpTableViewCell.h"
#include "discovery/detail/Images.h"
#include "platform/ui/Outlets.h"
#include "discovery/detail/Pages.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/KVDrawnViews.h"
#include "web/KVWebViewController.h"

using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using Attribute = LayoutConstraint::Attribute;
using platform::ui::outlet;

namespace {

// The buy button's strip at the bottom, and the gradient that rises behind it.
constexpr double kBuyStrip = 64;
// 20 more than the buy strip, so the gradient reaches 20 points over the table's lower end.
constexpr double kGradientHeight = 84;
constexpr double kBuyMargin = 16;
constexpr double kBuyHeight = 44;

// The title and the detail are keys of the string table, looked up in models(); the picture is an
// image name and is passed on unchanged.
struct Entry {
  const char* title;
  const char* detail;
  const char* picture;  // null: none
};

constexpr Entry kBindEntries[] = {
    {"band_isPower", "band_charging_bePower", "bind_help_p1"},
    {"band_anyPhone_haveBind_band", "band_close_blueTooth_retry", "bind_help_p2"},
    {"band_reOpen_blueTooth", "band_search_noAnswer_reOpen_blueTooth", "bind_help_p3"},
    {"band_reOpen_phone", "band_reOpen_blueTooth_useless_reOpen_phone", "bind_help_p4"},
};
constexpr Entry kStepFrequencyEntries[] = {
    {"help_steps_whatIsSF", "help_steps_SFDetail", "run_stephz_p1"},
    {"help_steps_whatIsImprove", "help_steps_ImproveDetail", "run_stephz_p2"},
    {"help_steps_target", "help_steps_targetDetail", "run_stephz_p3"},
    {"help_steps_connect", "help_steps_connectDetail", nullptr},
};
constexpr Entry kScaleEntries[] = {
    {"scale_help_is_near", "scale_help_is_near_content", "tizhicheng_help_p1"},
    {"scale_help_is_power", "scale_help_is_power_content", "tizhicheng_help_p2"},
    {"scale_help_is_install_right", "scale_help_is_install_right_content", "tizhicheng_help_p3"},
    {"scale_help_reOpen_blueTooth", "scale_help_reOpen_blueTooth_content", "tizhicheng_help_p4"},
    {"scale_help_reOpen_phone", "scale_help_reOpen_phone_content", "tizhicheng_help_p5"},
};

// The array is taken by reference so that its length N is deduced; a list can gain or lose entries
// without a count to keep in step.
template <size_t N>
std::vector<KVHelpCellModel> models(const Entry (&entries)[N]) {
  std::vector<KVHelpCellModel> out;
  for (const Entry& entry : entries) {
    // A null picture must become an empty optional here: building a std::string from a null
    // pointer is undefined, and the cell picks its layout by whether the optional has a value.
    out.push_back(KVHelpCellModel::initWithMainInfoDetailInfoHelpImageName(
        base::localized(entry.title), base::localized(entry.detail),
        entry.picture ? std::optional<std::string>(entry.picture) : std::nullopt));
  }
  return out;
}

// Ties one edge of the view to the same edge of the root. The constant is added to the root's
// edge, so an inset from the right or the bottom has to be negative.
void pin(const std::shared_ptr<platform::ui::View>& root, const std::shared_ptr<platform::ui::View>& view,
         Attribute attribute, double constant) {
  root->addConstraint(
      LayoutConstraint::make(view, attribute, LayoutConstraint::Relation::equal, root, attribute, 1, constant));
}

}  // namespace

std::shared_ptr<platform::ui::View> KVHelpViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());

  auto table = platform::ui::TableView::create(Rect{}, platform::ui::TableViewStyle::grouped);
  table->setBackgroundColor(platform::ui::Color::white());
  table->setClipsToBounds(true);
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  auto top = LayoutConstraint::make(table, Attribute::top, LayoutConstraint::Relation::equal, root, Attribute::top, 1,
                                    kTableTopBelowBar);
  // viewDidLoad searches the root's constraints for this identifier to move the table; without it
  // the top would stay at 64 for each view type.
  top->identifier = kTableId;
  root->addConstraint(top);
  pin(root, table, Attribute::left, 0);
  pin(root, table, Attribute::right, 0);
  pin(root, table, Attribute::bottom, -kBuyStrip);

  // Added after the table so that it lies over the last rows; the buy button follows and so lies
  // over the gradient.
  auto gradient = KVBottomGradientView::create();
  gradient->setAccessibilityIdentifier(kGradientId);
  root->addSubview(gradient);
  pin(root, gradient, Attribute::left, 0);
  pin(root, gradient, Attribute::right, 0);
  pin(root, gradient, Attribute::bottom, 0);
  root->addConstraint(LayoutConstraint::fixed(gradient, Attribute::height, kGradientHeight));

  auto buy = platform::ui::Button::create();
  buy->setBackgroundColor(KVAppColor::kvAppTintColor());
  // Half the height, 22, makes the button's ends semicircles.
  buy->layer()->setCornerRadius(kBuyHeight / 2);
  buy->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  buy->titleLabel()->setFont(KVAppFonts::boldSystemFontOfSize(16));
  buy->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  buy->setAccessibilityIdentifier(kBuyId);
  root->addSubview(buy);
  pin(root, buy, Attribute::left, kBuyMargin);
  pin(root, buy, Attribute::right, -kBuyMargin);
  // Centres the button in its strip: (64 - 44) / 2 leaves 10 points below it and 10 above.
  pin(root, buy, Attribute::bottom, -(kBuyStrip - kBuyHeight) / 2);
  root->addConstraint(LayoutConstraint::fixed(buy, Attribute::height, kBuyHeight));

  root->addSubview(KVNavigationBarView::titleBar(width, base::localized("help_title"),
                                                 {.bar = kBarId, .back = kBackId, .title = kTitleId})
                       .bar);
  return root;
}

std::vector<KVHelpCellModel> KVHelpViewController::generateBindCellModels() { return models(kBindEntries); }

std::vector<KVHelpCellModel> KVHelpViewController::generateRouteTrackerCellModels() {
  return models(kStepFrequencyEntries);
}

std::vector<KVHelpCellModel> KVHelpViewController::generateBodyFatScaleCellModels() { return models(kScaleEntries); }

// Replaces cellModels_ in each case of the switch, so models given through setCellModels before
// the view loads are lost. The outlets must be fetched first, since the switch works through them;
// a part that isn't found is skipped.
void KVHelpViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  bottomGradientView = outlet<KVBottomGradientView>(root, kGradientId);
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  labelNavigationTitle = outlet<platform::ui::Label>(root, kTitleId);
  buyBandBtn = outlet<platform::ui::Button>(root, kBuyId);
  navigationbarView = outlet<KVNavigationBarView>(root, kBarId);
  // Constraints have no outlet lookup here, so the table's top constraint is found by the
  // identifier that buildLayout gave it.
  for (const auto& constraint : root->constraints()) {
    if (constraint->identifier == kTableId) tableViewTopConstraint = constraint;
  }

  auto table = tableView.lock();
  auto gradient = bottomGradientView.lock();
  auto bar = navigationbarView.lock();
  auto title = labelNavigationTitle.lock();
  auto top = tableViewTopConstraint.lock();
  // Kinds 0 and 2 (and any other) pull the grouped table's header space up.
  auto belowOwnBar = [&] {
    if (top) top->setConstant(kTableTopBelowBar);
    if (table) {
      const platform::ui::EdgeInsets insets{kTableTopInset, 0, 0, 0};
      table->setContentInset(insets);
      // The offset is the negated inset, 18, so the list starts 18 points down its content. It is
      // set without animation, so the page doesn't open with a visible scroll.
      table->scrollIndicatorInsets = insets;
      // The table rests at the top of its insets, the header space out of sight.
      table->setContentOffset({0, -kTableTopInset}, false);
    }
  };
  // Types 0 and 2 share one arrangement and differ in title and answers. Type 1 hides the bar and
  // therefore moves the table to the top edge, which would otherwise leave 64 empty points.
  switch (viewType_) {
    case 0:
    case 2:
      if (gradient) gradient->setHidden(true);
      if (title) title->setText(base::localized(viewType_ == 0 ? "band_connectHelp" : "scale_adding_help"));
      cellModels_ = viewType_ == 0 ? generateBindCellModels() : generateBodyFatScaleCellModels();
      if (bar) bar->setHidden(false);
      belowOwnBar();
      break;
    case 1:
      if (gradient) gradient->setHidden(false);
      if (title) title->setText(base::localized("help_steps"));
      cellModels_ = generateRouteTrackerCellModels();
      if (bar) bar->setHidden(true);
      if (top) top->setConstant(0);
      break;
    default:
      // An unknown type gets an empty list, so the table has no rows, while the buy and back
      // buttons are still connected below.
      cellModels_.clear();
      belowOwnBar();
      break;
  }

  auto self = selfAs<KVHelpViewController>();
  // The page owns its view and through it the buttons, so an action holding the page strongly
  // would form a cycle and keep it alive. With a weak pointer a late tap finds no page and does
  // nothing.
  std::weak_ptr<KVHelpViewController> weak = self;
  if (auto buy = buyBandBtn.lock()) {
    buy->setTitle(base::localized("btn_buyBand"), platform::ui::ControlState::normal);
    buy->addAction([weak] {
      if (auto page = weak.lock()) page->buttonPurchaseTapped();
    });
  }
  if (auto back = outlet<platform::ui::Button>(root, kBackId)) {
    back->addAction([weak] {
      if (auto page = weak.lock()) page->buttonBackTapped();
    });
  }
  if (table) {
    table->registerCellForReuseIdentifier(
        KVHelpTableViewCell::kReuseIdentifier, [](const std::string&) -> std::shared_ptr<platform::ui::TableViewCell> {
          auto cell = platform::ui::NibRegistry::shared().loadNibNamed(KVHelpTableViewCell::kNibName);
          // A failed load, or a loaded object that is no table cell, gives null instead of a cell.
          return cell.ok() ? std::dynamic_pointer_cast<platform::ui::TableViewCell>(cell.value()) : nullptr;
        });
    // Connected after the switch has filled cellModels_, so the first questions from the table
    // already meet the final answers.
    table->dataSource = self;
    table->delegate = self;
  }
}

void KVHelpViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // Kind 1 shows no bar of its own: it sits in a pager with the pager's.
  if (viewType_ != 1) ownTitleBar_.pageWillAppear(*this, animated, ui::OwnTitleBar::When::onTop);
}

// Runs for type 1 as well, although viewWillAppear skips the matching call there; ownTitleBar_ has
// to accept that.
void KVHelpViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  ownTitleBar_.pageWillDisappear(*this, animated);
}

// The section is ignored: the rows form one list, and the other two callbacks also index by row
// alone.
size_t KVHelpViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return cellModels_.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVHelpViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(KVHelpTableViewCell::kReuseIdentifier, indexPath);
  // A row past the end, or a cell of another class, is returned unconfigured rather than read out
  // of range.
  if (auto help = std::dynamic_pointer_cast<KVHelpTableViewCell>(cell); help && indexPath.row < cellModels_.size()) {
    help->configureWithHelpModel(cellModels_[indexPath.row]);
  }
  return cell;
}

std::optional<double> KVHelpViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                             const platform::ui::IndexPath& indexPath) {
  // Checked as in the cell callback; no value means this page has no height to give for the row.
  if (indexPath.row >= cellModels_.size()) return std::nullopt;
  return KVHelpTableViewCell::heightForModel(cellModels_[indexPath.row]);
}

// Reads the shop entry from the data manager's cache at the moment of the tap and starts no
// request. The web page is pushed even when nothing is cached, then with an empty title and
// address.
void KVHelpViewController::buttonPurchaseTapped() {
  auto page = std::make_shared<KVWebViewController>();
  std::string title;
  std::string address;
  if (auto cached =
          KVDiscoveryDataManager::shareInstance().getRecoveryDataConfigWithKey(KVDiscoveryShopItem::kListKey)) {
    const auto& shops = std::get<std::vector<KVDiscoveryShopItem>>(*cached);
    // The name and the address are each optional, and a missing one becomes an empty text without
    // affecting the other.
    title = shops.front().shoppingName.value_or("");
    address = shops.front().jumpUrl.value_or("");
  }
  page->setTitleText(std::move(title));
  page->setUrlString(std::move(address));
  discovery::detail::pushHidingTabBar(*this, page);
}

void KVHelpViewController::buttonBackTapped() { discovery::detail::popAnimated(*this); }
