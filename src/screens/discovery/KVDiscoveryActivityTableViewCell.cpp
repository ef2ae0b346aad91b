/*
 * Shows one campaign as a card: a picture, a strip below it with the number of members, and a
 * badge at the top right with the days left or an ended note. build() makes the parts and stores
 * their lengths as constraints, and layoutSubviews() turns those lengths into frames.
 * setCellModel() folds or opens the strip, and setActivityItem() fills in the texts and loads the
 * picture. Set the kind before the item, because the badge's icon and text are chosen from the
 * kind only when an item is set.
 */
#include "screens/discovery/KVDiscoveryActivityTableViewCell.h"

#include <algorithm>

#include "discovery/KVDiscoveryUtility.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/web/ImageViewLoader.h"
#include "screens/discovery/detail/DiscoveryLook.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Color;
using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace look = screens::discovery::detail;

namespace {

constexpr const char* kMembersNumberColor = "FC6120";
constexpr Color kBadgeBackground{0, 0, 0, 0.45};
// Design lengths of the parts the interface file places.
constexpr double kBadgeTop = 12;
constexpr double kTextInset = 16;

// Puts a number between two words, with its own colour but the same text size. For 1280 members
// the card passes "已有" and "人参加" to go before and after the number.
KVDiscoveryUtility::AttributedString numberText(int64_t number, const Color& numberColor, const Color& wordColor,
                                                const char* begin, const char* end) {
  const double size = KVDiscoveryActivityTableViewCell::kTextSize;
  return KVDiscoveryUtility::
      discoveryActivityAttributedStringWithNumberWithNumberColorWithStringColorWithNumberFontWithStringFontWithBeginStringWithEndString(
          number, numberColor, wordColor, size, size, begin, end);
}

}  // namespace

KVDiscoveryActivityTableViewCell::KVDiscoveryActivityTableViewCell(std::string reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::plain, std::move(reuseIdentifier)) {}

std::shared_ptr<platform::ui::View> KVDiscoveryActivityTableViewCell::buildLayout() {
  return platform::ui::TableViewCell::make<KVDiscoveryActivityTableViewCell>();
}

// Returns null when the interface file can't be loaded or when what it holds isn't this class, so
// the caller has to check.
std::shared_ptr<KVDiscoveryActivityTableViewCell> KVDiscoveryActivityTableViewCell::fromNib() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  if (!loaded.ok()) return nullptr;
  return std::dynamic_pointer_cast<KVDiscoveryActivityTableViewCell>(*loaded);
}

// The order in which parts are added is their stacking order: the badge lies over the picture, the
// hairlines over the strip, and the pressed shade is added last so that it covers everything.
void KVDiscoveryActivityTableViewCell::build() {
  TableViewCell::build();
  setBackgroundColor(Color::white());
  const auto& content = contentView();
  content->setBackgroundColor(Color::white());

  cellImageView = platform::ui::ImageView::create();
  cellImageView->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  cellImageView->setClipsToBounds(true);
  cellImageView->setAccessibilityIdentifier(kImageId);
  content->addSubview(cellImageView);

  auto badge = platform::ui::View::create();
  badge->setBackgroundColor(kBadgeBackground);
  // The badge stays hidden until a picture has loaded; setActivityItem() reveals it from the
  // loader's callback.
  badge->setHidden(true);
  badge->setAccessibilityIdentifier(kBadgeId);
  auto icon = platform::ui::ImageView::create();
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  icon->setAccessibilityIdentifier(kBadgeIconId);
  badge->addSubview(icon);
  auto badgeLabel = platform::ui::Label::create();
  badgeLabel->setFont(KVAppFonts::systemFontOfSize(kTextSize));
  badgeLabel->setTextColor(Color::white());
  badgeLabel->setAccessibilityIdentifier(kBadgeLabelId);
  badge->addSubview(badgeLabel);
  content->addSubview(badge);

  auto strip = platform::ui::View::create();
  strip->setBackgroundColor(Color::white());
  // Clipping keeps the member text from showing outside the strip when an ended card folds it to
  // height 0.
  strip->setClipsToBounds(true);
  strip->setAccessibilityIdentifier(kStripId);
  auto members = platform::ui::Label::create();
  members->setFont(KVAppFonts::systemFontOfSize(kTextSize));
  members->setTextColor(look::kText);
  members->setAccessibilityIdentifier(kMembersId);
  strip->addSubview(members);
  content->addSubview(strip);

  auto top = look::hairline("activity.cell.top");
  auto bottom = look::hairline("activity.cell.bottom");
  content->addSubview(top);
  content->addSubview(bottom);

  auto pressed = look::pressedShade(kAlphaId);
  content->addSubview(pressed);

  // These outlets are weak. The parts are already in the view tree by now, and that is what keeps
  // them alive once the local pointers are gone.
  daysContainerView = badge;
  timeIconBackgroundImageView = icon;
  containerLabel = badgeLabel;
  contentLabel = members;
  bottomViewContainer = strip;
  bottomLabel = bottom;
  topLine = top;
  alphaView = pressed;

  // The interface file's lengths: layoutSubviews places the parts by these.
  using platform::ui::LayoutConstraint;
  // Each constraint is kept in layoutConstants_ and only referred to by its weak outlet. It serves
  // as a stored length that can be changed later, as setCellModel() does with the strip's height.
  auto fixed = [this](const std::shared_ptr<platform::ui::View>& view, Attribute attribute, double length,
                      std::weak_ptr<LayoutConstraint>& outlet, const char* identifier) {
    look::keepConstraint(layoutConstants_, LayoutConstraint::fixed(view, attribute, length), outlet, identifier);
  };
  // The hairline height is used as it is, while the other lengths below go through designLength().
  fixed(top, Attribute::height, look::kHairlineHeight, topLineHeightConstraint, "topLineHeightConstraint");
  fixed(bottom, Attribute::height, look::kHairlineHeight, bottomLineHeightConstraint, "bottomLineHeightConstraint");
  fixed(strip, Attribute::height, look::designLength(kStripHeight), bottomViewContainerHeightConstraint,
        "bottomViewContainerHeightConstraint");
  fixed(badge, Attribute::width, look::designLength(kBadgeWidth), daysContainerWidthConstraint,
        "daysContainerWidthConstraint");
  fixed(badge, Attribute::height, look::designLength(kBadgeHeight), daysContainerHeightConstraint,
        "daysContainerHeightConstraint");
  fixed(icon, Attribute::width, look::designLength(kTimeIconWidth), timeIconWidthConstraint, "timeIconWidthConstraint");
  fixed(icon, Attribute::left, look::designLength(kTimeIconLeft), timeIconLeftConstraint, "timeIconLeftConstraint");
  fixed(badgeLabel, Attribute::leading, look::designLength(kBadgeLabelLeading), containerLabelLeadingConstraint,
        "containerLabelLeadingConstraint");
}

void KVDiscoveryActivityTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double w = b.size.width, h = b.size.height;
  // The strip is never taller than the card, so the picture's height can't go below zero. With a
  // height of 200 and a strip of 40 the picture gets 160; with a height of 30 the strip takes all
  // 30 and the picture 0.
  const double strip = std::min(h, look::constantOf(bottomViewContainerHeightConstraint));
  cellImageView->setFrame(Rect::make(0, 0, w, h - strip));
  if (auto view = bottomViewContainer.lock()) view->setFrame(Rect::make(0, h - strip, w, strip));
  const double inset = look::designLength(kTextInset);
  if (auto view = contentLabel.lock()) view->setFrame(Rect::make(inset, 0, std::max(0.0, w - 2 * inset), strip));
  if (auto view = topLine.lock()) view->setFrame(Rect::make(0, 0, w, look::constantOf(topLineHeightConstraint)));
  if (auto view = bottomLabel.lock()) {
    const double line = look::constantOf(bottomLineHeightConstraint);
    view->setFrame(Rect::make(0, h - line, w, line));
  }
  const double badgeWidth = look::constantOf(daysContainerWidthConstraint);
  const double badgeHeight = look::constantOf(daysContainerHeightConstraint);
  if (auto view = daysContainerView.lock()) {
    // The badge sits flush with the right edge: in a card 375 wide, a badge of 80 starts at 295.
    view->setFrame(Rect::make(w - badgeWidth, look::designLength(kBadgeTop), badgeWidth, badgeHeight));
  }
  const double iconLeft = look::constantOf(timeIconLeftConstraint);
  const double iconWidth = look::constantOf(timeIconWidthConstraint);
  if (auto view = timeIconBackgroundImageView.lock()) {
    // The icon is a square placed in the badge's own coordinates and centred in its height: a
    // badge 24 high with an icon of 12 puts it at 6.
    view->setFrame(Rect::make(iconLeft, (badgeHeight - iconWidth) / 2, iconWidth, iconWidth));
  }
  if (auto view = containerLabel.lock()) {
    // The text takes what is left after the icon. With an icon at 8, 12 wide, and a gap of 4, it
    // starts at 24 and is 56 wide in a badge of 80.
    const double left = iconLeft + iconWidth + look::constantOf(containerLabelLeadingConstraint);
    view->setFrame(Rect::make(left, 0, std::max(0.0, badgeWidth - left), badgeHeight));
  }
  if (auto view = alphaView.lock()) view->setFrame(b);
}

void KVDiscoveryActivityTableViewCell::setActivityItem(const std::optional<KVDiscoveryActivityItem>& item) {
  // Without an item the card keeps what it showed before, including the stored item.
  if (!item) return;
  activityItem_ = item;
  const auto& url = item->backgroundImageUrl;
  if (look::shouldLoadImageWithUrl(url)) {
    // The callback holds the cell weakly, so a picture still loading doesn't keep a discarded cell
    // alive.
    std::weak_ptr<KVDiscoveryActivityTableViewCell> weak = selfAs<KVDiscoveryActivityTableViewCell>();
    const std::string address = *url;
    platform::web::setImageWithURL(
        cellImageView, address, nullptr,
        [weak, address](std::shared_ptr<const platform::graphics::Image>, const std::optional<base::Error>& error) {
          auto self = weak.lock();
          // A reused cell shows another campaign's badge only for its own picture.
          if (!self || error || platform::web::imageURLOfView(*self->cellImageView) != address) return;
          if (auto badge = self->daysContainerView.lock()) badge->setHidden(false);
        });
  }
  // The texts are set at once and don't wait for the picture.
  if (auto label = contentLabel.lock()) {
    label->setAttributedText(numberText(item->members, UIColorExtension::colorWithHEXStr(kMembersNumberColor),
                                        look::kText, "已有", "人参加"));
  }
  auto icon = timeIconBackgroundImageView.lock();
  auto label = containerLabel.lock();
  // Every kind other than kEndedCard gets the countdown. The days are worked out now from the end
  // time, so they change only when an item is set again.
  if (cellModel_ == kEndedCard) {
    if (icon) icon->setImage(look::image(kEndedIcon));
    if (label) label->setText(kEndedText);
  } else {
    if (icon) icon->setImage(look::image(kCountIcon));
    if (label) {
      label->setAttributedText(numberText(KVDiscoveryUtility::discoveryActivityLastDay(item->endTime), Color::white(),
                                          Color::white(), "剩", "天"));
    }
  }
}

void KVDiscoveryActivityTableViewCell::setCellModel(int64_t kind) {
  cellModel_ = kind;
  // The kind is stored even when the constraint is gone, since setActivityItem() still needs it
  // for the badge.
  auto strip = bottomViewContainerHeightConstraint.lock();
  if (!strip) return;
  if (kind == kRunningCard) strip->setConstant(look::designLength(kStripHeight));
  // A height of 0 gives the whole card to the picture. A kind that is neither running nor ended
  // leaves the height as it was.
  if (kind == kEndedCard) strip->setConstant(0);
  // The new height takes effect only in layoutSubviews(), so a layout pass has to be asked for.
  setNeedsLayout();
}

void KVDiscoveryActivityTableViewCell::setShowAlphaView(bool show) {
  showAlphaView_ = show;
  if (auto view = alphaView.lock()) view->setHidden(!show);
}

void KVDiscoveryActivityTableViewCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  // The shade follows the highlight at once, whether or not the change is animated.
  setShowAlphaView(highlighted);
}
