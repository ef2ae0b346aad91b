/*
 * Builds a row's views once and places them by hand on every layout pass. The constraints made in
 * build serve as named, adjustable numbers: layoutSubviews reads their constants and computes the
 * frames itself, from the arrow leftwards and from the icon rightwards, giving the text what
 * remains between. setCellModel writes the model into the views and asks for a new layout, because
 * whether there is a subtitle decides where the title sits.
 */
#include "screens/discovery/KVDiscoveryTableViewCell.h"

#include <algorithm>

#include "discovery/KVDiscoveryRedDotView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "screens/discovery/detail/DiscoveryLook.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Color;
using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace look = screens::discovery::detail;

namespace {

// These lengths go into the frames as they are, whereas the constraint constants, apart from the
// title's centre offset, pass through look::designLength first.
constexpr double kTitleHeight = 22;
constexpr double kSubtitleHeight = 20;
constexpr double kSubtitleGap = 4;
constexpr double kArrowWidth = 8;
constexpr double kArrowHeight = 14;
constexpr double kDotSize = 8;
constexpr double kDotGap = 10;

std::shared_ptr<platform::ui::Label> rowLabel(const char* id, double size) {
  auto label = platform::ui::Label::create();
  label->setFont(KVAppFonts::systemFontOfSize(size));
  label->setTextColor(look::kText);
  label->setAccessibilityIdentifier(id);
  return label;
}

}  // namespace

KVDiscoveryTableViewCell::KVDiscoveryTableViewCell(std::string reuseIdentifier)
    : KVMDTableViewCell(platform::ui::TableViewCellStyle::plain, std::move(reuseIdentifier)) {}

std::shared_ptr<platform::ui::View> KVDiscoveryTableViewCell::buildLayout() {
  return platform::ui::TableViewCell::make<KVDiscoveryTableViewCell>();
}

std::shared_ptr<KVDiscoveryTableViewCell> KVDiscoveryTableViewCell::fromNib() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  if (!loaded.ok()) return nullptr;
  // Null comes back both when the interface file cannot be loaded and when its root is not a cell
  // of this class.
  return std::dynamic_pointer_cast<KVDiscoveryTableViewCell>(*loaded);
}

void KVDiscoveryTableViewCell::build() {
  // The base class builds first, and the row's own views are then added to the content view.
  KVMDTableViewCell::build();
  setBackgroundColor(Color::white());
  const auto& content = contentView();
  // The red dot view doubles here as the icon's backing disc: it is filled with the model's colour
  // and rounded in layoutSubviews.
  auto iconBack = KVDiscoveryRedDotView::create();
  iconBack->setClipsToBounds(true);
  iconBack->setAccessibilityIdentifier(kIconContainerId);
  auto icon = platform::ui::ImageView::create();
  // At its own size in the circle, which would clip a picture as large as itself.
  icon->setContentMode(platform::ui::ContentsGravity::center);
  icon->setAccessibilityIdentifier(kIconId);
  iconBack->addSubview(icon);
  content->addSubview(iconBack);
  auto title = rowLabel(kTitleId, 16);
  auto subtitle = rowLabel(kContentId, 13);
  content->addSubview(title);
  content->addSubview(subtitle);
  auto dot = KVDiscoveryRedDotView::create(Rect::make(0, 0, kDotSize, kDotSize));
  // Hidden until a model asks for it.
  dot->setHidden(true);
  dot->setAccessibilityIdentifier(kRedDotId);
  content->addSubview(dot);
  // Kept as a strong member, unlike the other views, and used by layoutSubviews without a check,
  // so build has to run before the first layout.
  arrow_ = platform::ui::ImageView::create();
  arrow_->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  arrow_->setImage(look::image(kArrowImage));
  arrow_->setAccessibilityIdentifier(kArrowId);
  content->addSubview(arrow_);

  // These outlets are weak; the view hierarchy owns the views, which is why later code locks each
  // one before use.
  iconContainerView = iconBack;
  iconImageView = icon;
  titleLabel = title;
  contentLabel = subtitle;
  redDotView = dot;

  using platform::ui::LayoutConstraint;
  // The outlets are weak here as well, and layoutConstants_ is what keeps the constraints alive
  // for layoutSubviews to read.
  auto kept = [this](std::shared_ptr<LayoutConstraint> made, std::weak_ptr<LayoutConstraint>& outlet,
                     const char* identifier) {
    look::keepConstraint(layoutConstants_, std::move(made), outlet, identifier);
  };
  const auto equal = LayoutConstraint::Relation::equal;
  // The content's right edge is the first item, so the constant is a positive distance inwards,
  // and layoutSubviews subtracts it from the width.
  kept(LayoutConstraint::make(content, Attribute::right, equal, arrow_, Attribute::right, 1,
                              look::designLength(kArrowRight)),
       arrowRightConstraint, "arrowRightConstraint");
  kept(LayoutConstraint::make(title, Attribute::left, equal, iconBack, Attribute::right, 1,
                              look::designLength(kLabelLeft)),
       labelLeftConstraint, "labelLeftConstraint");
  kept(LayoutConstraint::fixed(iconBack, Attribute::height, look::designLength(kIconHeight)),
       iconImageViewHeightConstraint, "iconImageViewHeightConstraint");
  kept(LayoutConstraint::make(title, Attribute::top, equal, content, Attribute::top, 1, look::designLength(kTitleTop)),
       titleLabelTopConstraint, "titleLabelTopConstraint");
  kept(LayoutConstraint::make(iconBack, Attribute::left, equal, content, Attribute::left, 1,
                              look::designLength(kIconLeft)),
       imageViewLeftConstraint, "imageViewLeftConstraint");
  // Used only for a title without a subtitle; titleLabelTopConstraint covers the other case, so
  // the two never apply together.
  kept(LayoutConstraint::make(title, Attribute::centerY, equal, content, Attribute::centerY, 1, kTitleCenterY),
       titleLabelCenterYConstraint, "titleLabelCenterYConstraint");
}

void KVDiscoveryTableViewCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double iconSize = look::constantOf(iconImageViewHeightConstraint);
  const double iconLeft = look::constantOf(imageViewLeftConstraint);
  if (auto back = iconContainerView.lock()) {
    back->setFrame(Rect::make(iconLeft, (b.size.height - iconSize) / 2, iconSize, iconSize));
    // Half the side turns the square into a circle, and it is set on each pass so that it follows
    // a changed height constant.
    back->layer()->setCornerRadius(iconSize / 2);
  }
  // In the container's own coordinates, hence the zero origin.
  if (auto icon = iconImageView.lock()) icon->setFrame(Rect::make(0, 0, iconSize, iconSize));
  // Worked from the right edge. With unscaled constants and a content width of 375, the arrow
  // starts at 375 - 20 - 8 = 347 and the dot at 347 - 10 - 8 = 329.
  const double arrowX = b.size.width - look::constantOf(arrowRightConstraint) - kArrowWidth;
  arrow_->setFrame(Rect::make(arrowX, (b.size.height - kArrowHeight) / 2, kArrowWidth, kArrowHeight));
  const double dotX = arrowX - kDotGap - kDotSize;
  if (auto dot = redDotView.lock()) dot->setFrame(Rect::make(dotX, (b.size.height - kDotSize) / 2, kDotSize, kDotSize));
  const double textX = iconLeft + iconSize + look::constantOf(labelLeftConstraint);
  // The dot's place is reserved even while it is hidden, so the text does not change width when
  // the dot appears. Continuing the example, text starts at 16 + 40 + 13 = 69 and is 329 - 10 - 69
  // = 250 wide; a very narrow row gives 0 instead of a negative width.
  const double textWidth = std::max(0.0, dotX - kDotGap - textX);
  auto subtitle = contentLabel.lock();
  const bool hasSubtitle = subtitle && !subtitle->text().empty();
  // Alone, the title is centred; over a subtitle it keeps its top.
  const double titleY = hasSubtitle
                            ? look::constantOf(titleLabelTopConstraint)
                            : b.size.height / 2 + look::constantOf(titleLabelCenterYConstraint) - kTitleHeight / 2;
  if (auto title = titleLabel.lock()) title->setFrame(Rect::make(textX, titleY, textWidth, kTitleHeight));
  if (subtitle) subtitle->setFrame(Rect::make(textX, titleY + kTitleHeight + kSubtitleGap, textWidth, kSubtitleHeight));
}

void KVDiscoveryTableViewCell::setCellModel(const std::shared_ptr<const KVDiscoveryTableViewCellModel>& model) {
  if (!model) return;
  if (auto icon = iconImageView.lock()) icon->setImage(look::image(model->iconImage));
  // Every part is written, with clear standing in for a missing colour, so a reused row keeps
  // nothing from its previous model.
  if (auto back = iconContainerView.lock()) back->setFillColor(model->imageBackColor.value_or(Color::clear()));
  if (auto title = titleLabel.lock()) title->setText(model->title);
  if (auto subtitle = contentLabel.lock()) subtitle->setText(model->subtitle);
  if (auto dot = redDotView.lock()) dot->setHidden(!model->showRedDot);
  // The subtitle may have appeared or gone, which moves the title, so the frames have to be
  // computed again.
  setNeedsLayout();
}
