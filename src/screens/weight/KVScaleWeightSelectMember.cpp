/*
 * Shows a panel that asks which family member a weight belongs to, and acts as data source and
 * delegate of its own grid. Creation loads the layout, wires the parts and then reads the members;
 * showing stores the callback, writes the weight and adds the picker to the key window. The member
 * list drives everything after that: the number of entries, what each cell shows, what a tap does
 * and how high the panel becomes. The add entry is not in the list but is the row just past its
 * end, so these methods must agree on that position.
 */
#include "screens/weight/KVScaleWeightSelectMember.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "scale/KVWeightUnitHelper.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "screens/weight/KVFamilyProfileInputs.h"
#include "screens/weight/KVScaleWeightSelectMemberCell.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Label;
using platform::ui::Rect;

namespace {

constexpr double kPanelInset = 24;
constexpr double kCloseSide = 44;
constexpr double kResultTop = 24;
constexpr double kResultHeight = 56;
constexpr double kTipTop = 84;
constexpr double kTipHeight = 20;
constexpr double kGridTop = 120;
constexpr double kGridBottom = 12;

}  // namespace

std::shared_ptr<KVScaleWeightSelectMember> KVScaleWeightSelectMember::initWithFrame(const Rect& frame) {
  auto picker = std::make_shared<KVScaleWeightSelectMember>(frame);
  // Kept out of the constructor because setupView calls shared_from_this, which needs a shared
  // pointer that already owns the picker. It also comes before configureMemberList, so that the
  // grid exists when it is told to reload.
  picker->setupView();
  picker->configureMemberList();
  return picker;
}

std::shared_ptr<platform::ui::View> KVScaleWeightSelectMember::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setAccessibilityIdentifier("contentView");
  auto panel = platform::ui::View::create();
  panel->setAccessibilityIdentifier("showView");
  panel->setBackgroundColor(platform::ui::Color::white());
  root->addSubview(panel);
  // The origin is provisional: layoutSubviews moves the button to the panel's top right corner
  // once the width is known.
  auto close = platform::ui::Button::create(Rect::make(0, 0, kCloseSide, kCloseSide));
  close->setAccessibilityIdentifier("removeButton");
  close->setImage(platform::graphics::ImageCatalog::shared().named("weight_select_member_close",
                                                                   platform::ui::Screen::main().scale()),
                  platform::ui::ControlState::normal);
  // Keeps a 44-point touch area around a small picture: 44 - 2 * 13 leaves 18 points for the
  // image.
  close->setContentEdgeInsets({13, 13, 13, 13});
  panel->addSubview(close);
  auto result = Label::create();
  result->setAccessibilityIdentifier("resultLabel");
  result->setTextAlignment(platform::ui::TextAlignment::right);
  panel->addSubview(result);
  auto unit = Label::create();
  unit->setAccessibilityIdentifier("unitLabel");
  unit->setFont(KVAppFonts::systemFontOfSize(14));
  panel->addSubview(unit);
  auto tip = Label::create();
  tip->setAccessibilityIdentifier("tipLabel");
  tip->setFont(KVAppFonts::systemFontOfSize(14));
  tip->setTextAlignment(platform::ui::TextAlignment::center);
  tip->setText(base::localized("scale_select_member_tip"));
  panel->addSubview(tip);
  auto line = platform::ui::View::create();
  line->setAccessibilityIdentifier("lineView");
  panel->addSubview(line);
  auto grid = platform::ui::CollectionView::create({}, std::make_shared<platform::ui::CollectionViewFlowLayout>());
  grid->setAccessibilityIdentifier("collectionView");
  panel->addSubview(grid);
  return root;
}

void KVScaleWeightSelectMember::setupView() {
  setBackgroundColor(KVAppColor::kvFatScaleShadowColor());
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // On failure the error is logged and the outlets stay null. The picker object remains usable,
  // since the later methods test each outlet before touching it.
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return;
  }
  contentView = loaded.value();
  addSubview(contentView);
  using platform::ui::outlet;
  showView = outlet<platform::ui::View>(contentView, "showView");
  resultLabel = outlet<Label>(contentView, "resultLabel");
  unitLabel = outlet<Label>(contentView, "unitLabel");
  tipLabel = outlet<Label>(contentView, "tipLabel");
  lineView = outlet<platform::ui::View>(contentView, "lineView");
  removeButton = outlet<platform::ui::Button>(contentView, "removeButton");
  collectionView = outlet<platform::ui::CollectionView>(contentView, "collectionView");
  if (showView) {
    showView->layer()->setCornerRadius(5);
    showView->setClipsToBounds(true);
  }
  if (resultLabel) {
    resultLabel->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(45));
    resultLabel->setTextColor(KVAppColor::kvDarkTextColor());
  }
  if (unitLabel) {
    unitLabel->setTextColor(KVAppColor::kvLightGrayTextColor());
    unitLabel->setText(KVWeightUnitHelper::getWeightUnitString());
  }
  if (tipLabel) tipLabel->setTextColor(KVAppColor::kvLightGrayTextColor());
  if (lineView) lineView->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  auto self = std::static_pointer_cast<KVScaleWeightSelectMember>(shared_from_this());
  // The button belongs to the picker, so its action holds only a weak pointer; a strong one would
  // keep both alive for good.
  std::weak_ptr<KVScaleWeightSelectMember> weak = self;
  if (removeButton) {
    removeButton->setTitleColor(KVAppColor::kvDarkTextColor(), platform::ui::ControlState::normal);
    removeButton->addAction([weak] {
      // The locked pointer also keeps the picker alive through removeButtonClick, which still
      // reads its delegate after leaving the window.
      if (auto picker = weak.lock()) picker->removeButtonClick();
    });
  }
  if (collectionView) {
    collectionView->setBackgroundColor(platform::ui::Color::clear());
    // The grid creates its cells through this function, so each new cell comes from the cell's own
    // layout. fromNib can return null, which the cell method below allows for.
    collectionView->registerCellForReuseIdentifier(KVScaleWeightSelectMemberCell::kIdentifier, [](const std::string&) {
      return std::static_pointer_cast<platform::ui::CollectionViewCell>(KVScaleWeightSelectMemberCell::fromNib());
    });
    collectionView->dataSource = self;
    // Goes through the flow layout delegate to reach the scroll view delegate type that the
    // property takes.
    collectionView->delegate = std::static_pointer_cast<platform::ui::ScrollViewDelegate>(
        std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(self));
  }
}

void KVScaleWeightSelectMember::configureMemberList() {
  memberArray = KVFamilyMemberHandler::allFamilyMembers();
  if (collectionView) collectionView->reloadData();
}

void KVScaleWeightSelectMember::showWeightMemberViewWeightCallback(double weight, MemberMatchBlock callback) {
  auto window = platform::ui::Window::keyWindow();
  if (window) {
    for (const auto& view : window->subviews()) {
      // Other pickers are taken off the window directly, so neither their delegate nor their
      // callback is called. This picker is skipped, which allows showing it again while it is
      // already up.
      if (view.get() != this && view->isKindOfClass("KVScaleWeightSelectMember")) view->removeFromSuperview();
    }
  }
  // Replaces the callback of an earlier showing. Without a key window the callback and text are
  // still stored, but nothing appears.
  memberMatchBlock = std::move(callback);
  // Rounded to one decimal, so 72.46 is shown as 72.5; no unit conversion happens here.
  if (resultLabel) resultLabel->setText(base::stringWithFormat("%.1f", weight));
  if (window) window->addSubview(shared_from_this());
}

void KVScaleWeightSelectMember::removeButtonClick() {
  // Leaves the window first, so the delegate is told when the picker is already gone from the
  // screen. A choice in the grid does not pass through here and does not reach the delegate.
  removeFromSuperview();
  if (auto owner = delegate.lock()) owner->selectedMemberPopViewDismiss();
}

size_t KVScaleWeightSelectMember::collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, size_t) {
  // One more than the members, for the add entry; with no members the grid still has that one
  // entry.
  return memberArray.size() + 1;
}

std::shared_ptr<platform::ui::CollectionViewCell> KVScaleWeightSelectMember::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& grid, const platform::ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KVScaleWeightSelectMemberCell>(
      grid.dequeueReusableCellWithReuseIdentifierForIndexPath(KVScaleWeightSelectMemberCell::kIdentifier, path));
  // The grid must get a cell in any case, so a plain empty one stands in when none of the expected
  // type is available.
  if (!cell) return platform::ui::CollectionViewCell::make();
  cell->setBackgroundColor(platform::ui::Color::clear());
  // With two members, rows 0 and 1 show them and row 2, equal to the list's size, passes no member
  // and becomes the add entry.
  cell->setMember(path.row < memberArray.size() ? std::optional<KVFamilyMember>(memberArray[path.row]) : std::nullopt);
  return cell;
}

std::optional<platform::ui::Size> KVScaleWeightSelectMember::collectionViewLayoutSizeForItemAtIndexPath(
    platform::ui::CollectionView& grid, const platform::ui::IndexPath&) {
  return platform::ui::Size{grid.bounds().size.width / kColumns, kItemHeight};
}

void KVScaleWeightSelectMember::collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView&,
                                                                       const platform::ui::IndexPath& path) {
  // The picker may go with its window's last reference: keep it to the end.
  auto keep = shared_from_this();
  if (path.row < memberArray.size()) {
    // Runs before the picker is removed, so the callback still finds it on the window.
    if (memberMatchBlock) memberMatchBlock(memberArray[path.row].memberid());
  } else if (auto navigation = pushFromController.lock()) {
    if (auto editor = KVFamilyProfileInputs::initWithMemberInfo(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd,
                                                                std::nullopt)) {
      navigation->pushViewController(editor, true);
    }
  }
  removeFromSuperview();
}

void KVScaleWeightSelectMember::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  if (contentView) contentView->setFrame(b);
  if (!showView) return;
  // Clamped so that bounds narrower than the two insets give a zero width instead of a negative
  // one.
  const double width = std::max(0.0, b.size.width - 2 * kPanelInset);
  // Whole points per column, so three entries always share a row.
  const double gridWidth = std::floor(width / kColumns) * kColumns;
  // Members plus the add entry, divided by the columns and rounded up: 2 members make 3 entries
  // and (3 + 2) / 3 = 1 row, 3 members make 4 entries and 2 rows.
  const size_t rows = (memberArray.size() + 1 + kColumns - 1) / kColumns;
  // At most three rows add to the height, and further ones are reached by scrolling. Nine members
  // need 4 rows but get 3 * 116 = 348 points, for a panel of 120 + 348 + 12 = 480.
  const double gridHeight = static_cast<double>(std::min(rows, kRowsShown)) * kItemHeight;
  const double height = kGridTop + gridHeight + kGridBottom;
  showView->setFrame(Rect::make(kPanelInset, (b.size.height - height) / 2, width, height));
  if (removeButton) removeButton->setFrame(Rect::make(width - kCloseSide, 0, kCloseSide, kCloseSide));
  if (resultLabel) resultLabel->setFrame(Rect::make(0, kResultTop, width / 2 + 20, kResultHeight));
  if (unitLabel) unitLabel->setFrame(Rect::make(width / 2 + 24, kResultTop + 22, width / 2 - 24, 24));
  if (tipLabel) tipLabel->setFrame(Rect::make(16, kTipTop, width - 32, kTipHeight));
  if (lineView) {
    lineView->setFrame(Rect::make(0, kGridTop - 8, width, platform::ui::constraints::hairline()));
  }
  // Centres what the rounding left over: bounds 320 wide give a panel of 272 and a grid of 270
  // with 1 point on either side, and so cells of 90.
  if (collectionView) collectionView->setFrame(Rect::make((width - gridWidth) / 2, kGridTop, gridWidth, gridHeight));
}
