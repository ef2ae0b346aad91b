/*
 * Lists the band and the watch in a table and opens the matching page when a row is tapped. The
 * view type steers nearly everything that varies: rebuildRows turns it and the current binding
 * state into row models, and the table callbacks read it again for heights, header, footer and
 * detail text. Setting it does not refresh the table, so set it before the page appears. The
 * interface language separately decides whether the bottom button shows and how much room the
 * table leaves for it.
 */
#include "screens/devices/KVAddDeviceViewController.h"

#include <algorithm>

#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/KVBandViewController.h"
#include "screens/devices/KVDevicesIntroductionViewController.h"
#include "screens/devices/KVMyDevicesManager.h"
#include "screens/devices/KVWatchGuideController.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

// The arrow covers the strip from 24 to 16 points before the trailing edge, so ending the detail
// at 29 leaves a gap of 5 points between them.
constexpr double kDetailTrailing = 29;
constexpr double kIconSide = 40;
constexpr double kMargin = 16;

// A plain row: the icon, the name, a disclosure arrow and the detail label
// (tag 1) ending 29 points inside the trailing edge.
class AddDeviceCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(AddDeviceCell, TableViewCell)
  using TableViewCell::TableViewCell;

  // Null until build() has run; layoutSubviews and the cell callback use them without a check.
  std::shared_ptr<platform::ui::ImageView> icon, arrow;
  std::shared_ptr<platform::ui::Label> detail;

 protected:
  void build() override {
    TableViewCell::build();
    icon = platform::ui::ImageView::create();
    icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
    contentView()->addSubview(icon);
    arrow = platform::ui::ImageView::create();
    arrow->setContentMode(platform::ui::ContentsGravity::center);
    arrow->setImage(looks::imageNamed("public_arrow_right"));
    contentView()->addSubview(arrow);
    detail = platform::ui::Label::create();
    // The tag lets the label be found from outside, as this class is local to the file.
    detail->setTag(KVAddDeviceViewController::kDetailTag);
    detail->setFont(platform::graphics::Font::fontWithNameSize("PingFang-SC-Light", 17));
    detail->setTextColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.54));
    detail->setTextAlignment(platform::ui::TextAlignment::right);
    contentView()->addSubview(detail);
    textLabel()->setFont(KVAppFonts::systemFontOfSize(17));
    textLabel()->setTextColor(KVAppColor::kvDarkTextColor());
  }
  // The name is measured first and the detail gets what is left. In a row 375 wide, the name
  // starts at 72 and may take up to 274. A name 120 wide puts the detail at 200 with a width of
  // 146. A name that fills its 274 would leave the detail -8, which the clamp turns into 0.
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    const Rect b = contentView()->bounds();
    const double w = b.size.width, h = b.size.height;
    icon->setFrame(Rect::make(kMargin, (h - kIconSide) / 2, kIconSide, kIconSide));
    arrow->setFrame(Rect::make(w - kMargin - 8, (h - 16) / 2, 8, 16));
    const double textLeft = kMargin + kIconSide + 16;
    const double nameWidth = std::min(textLabel()->sizeThatFits({0, 0}).width, w - textLeft - kDetailTrailing);
    textLabel()->setFrame(Rect::make(textLeft, 0, nameWidth, h));
    const double detailLeft = textLeft + nameWidth + 8;
    detail->setFrame(Rect::make(detailLeft, 0, std::max(0.0, w - kDetailTrailing - detailLeft), h));
  }
};

// Shared look of the header and footer texts. The caller sets the frame and, for the footer,
// wrapping and centring.
std::shared_ptr<platform::ui::Label> sectionLabel(const char* id, const std::string& text) {
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier(id);
  label->setTextColor(UIColorExtension::colorWithHEXStr("000000"));
  label->setFont(KVAppFonts::systemFontOfSize(14));
  label->setAlpha(0.87);
  label->setText(text);
  return label;
}

}  // namespace

std::shared_ptr<platform::ui::View> KVAddDeviceViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto table = platform::ui::TableView::create({}, platform::ui::TableViewStyle::grouped);
  table->setAccessibilityIdentifier(kTableId);
  table->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  table->setClipsToBounds(true);
  root->addSubview(table);
  auto bottom = platform::ui::View::create();
  bottom->setAccessibilityIdentifier(kBottomViewId);
  auto support = looks::tintButton(kSupportButtonId, 16);
  support->setTitle(base::localized("mydevice_know_zentrix"), platform::ui::ControlState::normal);
  bottom->addSubview(support);
  root->addSubview(bottom);
  // Added last so that the bar lies above the table. Just the bar view is kept from the result;
  // viewDidLoad finds the back button inside it through the identifiers passed here.
  root->addSubview(KVNavigationBarView::titleBar(
                       platform::ui::Screen::main().bounds().size.width, base::localized("mydevice_addDevice"),
                       {.bar = kNavigationId, .back = kBackId, .title = kTitleId}, looks::kTitleBarLook)
                       .bar);
  return root;
}

// The cell factory and data source are in place before rebuildRows, because its reload makes the
// table ask for rows.
void KVAddDeviceViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  navigationContainer = outlet<platform::ui::View>(root, kNavigationId);
  backButton = outlet<platform::ui::Button>(root, kBackId);
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  bottomButtonView = outlet<platform::ui::View>(root, kBottomViewId);
  supportButton = outlet<platform::ui::Button>(root, kSupportButtonId);
  auto weak = weakSelfAs<KVAddDeviceViewController>();
  looks::onTap(backButton, weak, &KVAddDeviceViewController::back);
  looks::onTap(supportButton, weak, &KVAddDeviceViewController::supportDevice);
  auto self = selfAs<KVAddDeviceViewController>();
  // Cells under this identifier are made as AddDeviceCell, which the static cast in the cell
  // callback relies on. Change both together.
  tableView->registerCellForReuseIdentifier(kCellIdentifier, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<AddDeviceCell>(platform::ui::TableViewCellStyle::plain, identifier);
  });
  tableView->dataSource = self;
  tableView->delegate = self;
  rebuildRows();
  // The language is read once per loaded view. The stored distance and the hidden state must
  // agree, or the table would either run under the button or leave an empty strip.
  const bool chinese = KVAPPLanguage::isSimplifiedChinese();
  if (bottomButtonView) bottomButtonView->setHidden(!chinese);
  tableViewBottomConstraint_ = chinese ? kBottomHeight : 0;
}

// With the bottom button, bounds of 375 by 667 put its container at y 587. The button inside is
// 311 wide and runs from 18 to 62, leaving 18 points below it in the 80 available.
void KVAddDeviceViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  const double top = looks::kNavigationBarHeight;
  if (navigationContainer) KVNavigationBarView::layoutTitleBar(*navigationContainer, width);
  if (tableView) tableView->setFrame(Rect::make(0, top, width, height - top - tableViewBottomConstraint_));
  if (bottomButtonView) {
    bottomButtonView->setFrame(Rect::make(0, height - kBottomHeight, width, kBottomHeight));
    if (supportButton) supportButton->setFrame(Rect::make(kMargin * 2, 18, width - kMargin * 4, 44));
  }
}

// The page draws its own title bar, so the platform's is hidden. Rebuilding here picks up a
// binding that changed while another page was on top.
void KVAddDeviceViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  ui::hidePlatformBar(*this, animated);
  rebuildRows();
}

// Sets light content outright rather than restoring whatever style was in force before.
void KVAddDeviceViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
}

// Does nothing before viewDidLoad has set the table outlet. Both viewDidLoad and viewWillAppear
// call it, and it replaces the whole row list, so repeated calls do not pile up rows.
void KVAddDeviceViewController::rebuildRows() {
  if (!tableView) return;
  tableView->setContentInset(platform::ui::EdgeInsets{viewType_ == kViewTypeCompact ? -20.0 : 0.0, 0, 0, 0});
  const bool compact = viewType_ == kViewTypeCompact;
  // Yields the bound text just when the view type is compact and the device is bound. With view
  // type 0 a bound band still gets no detail.
  auto bound = [compact](bool yes) -> std::optional<std::string> {
    if (!compact || !yes) return std::nullopt;
    return base::localized("allready_binded");
  };
  using Model = KVMyDevicesCellModel;
  // Row taps are resolved through the item type, not the position, so reordering these entries
  // does not change where they lead.
  dataSource_ = {
      Model::initWithIconNameItemNameItemDetailNameItemTypeAccessoryType(
          "homepage_list_icon_bracelet", base::localized("mydevice_zentrix_band"),
          bound(KVMyDevicesManager::hasBindZentrix()), Model::kItemBand, Model::kAccessoryArrow),
      Model::initWithIconNameItemNameItemDetailNameItemTypeAccessoryType(
          "set_shoubiao_icon", base::localized("watch_zentrix_sport_watch"), bound(KVMyDevicesManager::hasBindWatch()),
          Model::kItemWatch, Model::kAccessoryArrow),
  };
  tableView->reloadData();
}

// The section is ignored, so a second section would repeat the same rows.
size_t KVAddDeviceViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return dataSource_.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVAddDeviceViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  auto cell = std::static_pointer_cast<AddDeviceCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, path));
  const auto& model = dataSource_.at(path.row);
  cell->textLabel()->setText(model->itemName);
  cell->icon->setImage(looks::imageNamed(model->iconName));
  // Written even when empty, since a reused cell may still carry the detail of another row.
  cell->detail->setText(viewType_ == kViewTypeCompact ? model->itemDetailName.value_or("") : std::string());
  return cell;
}

std::optional<double> KVAddDeviceViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                  const platform::ui::IndexPath&) {
  return kRowHeight;
}

// In compact mode this is a real height of 0, not an empty optional. The footer below follows the
// same rule and shares the header's 45 points.
std::optional<double> KVAddDeviceViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) {
  return viewType_ == kViewTypeCompact ? 0 : kHeaderHeight;
}

std::optional<double> KVAddDeviceViewController::tableViewHeightForFooterInSection(platform::ui::TableView&, size_t) {
  return viewType_ == kViewTypeCompact ? 0 : kHeaderHeight;
}

std::optional<std::shared_ptr<platform::ui::View>> KVAddDeviceViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView&, size_t) {
  auto header = platform::ui::View::create();
  header->setBackgroundColor(platform::ui::Color::clear());
  // Compact mode still hands back a view, clear and without a label, to go with the height of 0.
  if (viewType_ == kViewTypeCompact) return header;
  const double width = view()->bounds().size.width;
  header->setFrame(Rect::make(0, 0, width, kHeaderHeight));
  auto label = sectionLabel(kHeaderLabelId, base::localized("mydevice_slect_device"));
  label->setFrame(Rect::make(20, 0, width - 40, kHeaderHeight));
  header->addSubview(label);
  return header;
}

std::optional<std::shared_ptr<platform::ui::View>> KVAddDeviceViewController::tableViewViewForFooterInSection(
    platform::ui::TableView&, size_t) {
  auto footer = platform::ui::View::create();
  footer->setBackgroundColor(platform::ui::Color::clear());
  if (viewType_ == kViewTypeCompact) return footer;
  const double width = view()->bounds().size.width;
  footer->setFrame(Rect::make(0, 0, width, kHeaderHeight));
  auto label = sectionLabel(kFooterLabelId, base::localized("mydevice_donot_support_rv"));
  // Unlike the header, the footer text may wrap, within the fixed 45 points.
  label->setNumberOfLines(0);
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setFrame(Rect::make(0, 0, width, kHeaderHeight));
  footer->addSubview(label);
  return footer;
}

void KVAddDeviceViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                 const platform::ui::IndexPath& path) {
  // Comes before the checks so that the highlight fades even when the tap leads nowhere.
  table.deselectRowAtIndexPath(path, true);
  if (path.row >= dataSource_.size()) return;
  auto navigation = navigationController();
  if (!navigation) return;
  // A type other than the two handled below opens nothing.
  const int64_t type = dataSource_[path.row]->itemType;
  if (type == KVMyDevicesCellModel::kItemBand) {
    navigation->pushViewController(std::make_shared<KVBandViewController>(), true);
  } else if (type == KVMyDevicesCellModel::kItemWatch) {
    navigation->pushViewController(std::make_shared<KVWatchGuideController>(), true);
  }
}

void KVAddDeviceViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Reached from the bottom button, whose container is hidden unless the interface is in simplified
// Chinese. Without a navigation controller the tap has no effect, as with back().
void KVAddDeviceViewController::supportDevice() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<KVDevicesIntroductionViewController>(), true);
  }
}
