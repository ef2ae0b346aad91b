/*
 * Builds the share sheet's cell in code and keeps its icon in step with the cell's state.
 * registerInterfaceFile hands buildCell to the nib registry, and loadFromInterfaceFile later has
 * the registry produce the view and ties the outlets to it, so registration has to come first.
 * setValuesWithCCCellItem then stores the item's images and fills in the title, while the
 * highlight and selection setters go through showIcon, which picks between those stored images.
 */
#include "social/ZRShareCollectionViewCell.h"

#include "platform/Console.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "social/ZRShareActivityViewItem.h"
#include "platform/ui/Outlets.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::LayoutConstraint;
using platform::ui::View;
using Attribute = LayoutConstraint::Attribute;

namespace {

// Added up, these put the title's bottom edge 6 + 48 + 4 + 17 = 75 below the top of the content
// view, so a shorter cell cannot hold both views in full.
constexpr double kIconSide = 48;
constexpr double kIconTop = 6;
constexpr double kTitleGap = 4;
constexpr double kTitleHeight = 17;

std::shared_ptr<const platform::graphics::Image> named(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

// The interface file: the icon centred at the top, the title under it across
// the cell.
std::shared_ptr<View> buildCell() {
  auto cell =
      platform::ui::CollectionViewCell::make<ZRShareCollectionViewCell>(ZRShareCollectionViewCell::kReuseIdentifier);
  const auto& content = cell->contentView();
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier("iconImageView");
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  content->addSubview(icon);
  auto title = platform::ui::Label::create();
  title->setAccessibilityIdentifier("titleLabel");
  title->setFont(KVAppFonts::systemFontOfSize(12));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(title);
  // Each constraint made here uses multiplier 1 and is added to the content view, the common
  // ancestor that a constraint between the sibling icon and title needs.
  auto equal = [&content](const std::shared_ptr<View>& view, Attribute attribute, const std::shared_ptr<View>& to,
                          Attribute toAttribute, double constant) {
    content->addConstraint(
        LayoutConstraint::make(view, attribute, LayoutConstraint::Relation::equal, to, toAttribute, 1, constant));
  };
  equal(icon, Attribute::centerX, content, Attribute::centerX, 0);
  equal(icon, Attribute::top, content, Attribute::top, kIconTop);
  content->addConstraint(LayoutConstraint::fixed(icon, Attribute::width, kIconSide));
  content->addConstraint(LayoutConstraint::fixed(icon, Attribute::height, kIconSide));
  equal(title, Attribute::left, content, Attribute::left, 0);
  equal(title, Attribute::right, content, Attribute::right, 0);
  equal(title, Attribute::top, icon, Attribute::bottom, kTitleGap);
  content->addConstraint(LayoutConstraint::fixed(title, Attribute::height, kTitleHeight));
  return cell;
}

}  // namespace

base::Status ZRShareCollectionViewCell::registerInterfaceFile() {
  return platform::ui::NibRegistry::shared().registerNib(kInterfaceFile, buildCell);
}

std::shared_ptr<ZRShareCollectionViewCell> ZRShareCollectionViewCell::loadFromInterfaceFile() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kInterfaceFile);
  auto cell = loaded.ok() ? std::dynamic_pointer_cast<ZRShareCollectionViewCell>(loaded.value()) : nullptr;
  if (!cell) {
    platform::Console::write(std::string("ZRShareCollectionViewCell: ") +
                             (loaded.ok() ? "the interface file's root is no share cell" : loaded.error().message));
    return nullptr;
  }
  // Weak references are enough, since the content view holds the subviews. A cell made without
  // this step has empty outlets, which showIcon and the title code tolerate.
  cell->iconImageView_ = platform::ui::outlet<platform::ui::ImageView>(cell, "iconImageView");
  cell->titleLabel_ = platform::ui::outlet<platform::ui::Label>(cell, "titleLabel");
  return cell;
}

void ZRShareCollectionViewCell::setValuesWithCCCellItem(const ZRShareCollectionViewCellItem& item) {
  image_ = named(item.iconImageName());
  // Assigning null for a disabled target also clears the highlighted icon of an item shown earlier
  // in the same cell.
  highlightedImage_ = item.enable ? named(item.highlightedImageName) : nullptr;
  showIcon();
  if (auto title = titleLabel()) {
    title->setText(item.titleName);
    title->setTextColor(item.titleColor());
  }
}

void ZRShareCollectionViewCell::setHighlighted(bool highlighted) {
  // The base class goes first because showIcon reads the state back through isHighlighted.
  CollectionViewCell::setHighlighted(highlighted);
  showIcon();
}

void ZRShareCollectionViewCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  showIcon();
}

void ZRShareCollectionViewCell::showIcon() {
  auto icon = iconImageView();
  if (!icon) return;
  const bool pressed = isHighlighted() || isSelected();
  // A press without a highlighted icon falls back to image_, so a greyed target keeps its icon
  // when touched.
  icon->setImage(pressed && highlightedImage_ ? highlightedImage_ : image_);
}
