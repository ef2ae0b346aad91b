/*
 * Draws one grid entry that can switch between a member and the add entry as the cell is reused.
 * build creates the photo, add picture and name once; setMember picks the kind, fills the name and
 * shows or hides the parts, creating the ring the first time it is needed. The flag it sets also
 * decides whether the cell claims touches for itself and recolours the ring while pressed.
 */
#include "screens/weight/KVScaleWeightSelectMemberCell.h"

#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "screens/weight/KVFamilyMemberIcon.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace {
constexpr double kNameHeight = 20;
constexpr double kNameGap = 4;
constexpr double kAddImageSide = 24;
}  // namespace

std::shared_ptr<platform::ui::View> KVScaleWeightSelectMemberCell::buildLayout() {
  // The layout's root is the cell itself, which is why fromNib can cast the loaded view to this
  // class.
  return make<KVScaleWeightSelectMemberCell>();
}

std::shared_ptr<KVScaleWeightSelectMemberCell> KVScaleWeightSelectMemberCell::fromNib() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  return std::dynamic_pointer_cast<KVScaleWeightSelectMemberCell>(loaded.value());
}

void KVScaleWeightSelectMemberCell::build() {
  CollectionViewCell::build();
  setBackgroundColor(platform::ui::Color::clear());
  imageView = platform::ui::ImageView::create(Rect::make(0, 0, kRingSide, kRingSide));
  imageView->setAccessibilityIdentifier("imageView");
  contentView()->addSubview(imageView);
  emptyView = platform::ui::ImageView::create(Rect::make(0, 0, kAddImageSide, kAddImageSide));
  emptyView->setAccessibilityIdentifier("emptyView");
  emptyView->setImage(
      platform::graphics::ImageCatalog::shared().named(kAddImage, platform::ui::Screen::main().scale()));
  emptyView->setHidden(true);
  contentView()->addSubview(emptyView);
  nameLabel = platform::ui::Label::create();
  nameLabel->setAccessibilityIdentifier("nameLabel");
  nameLabel->setFont(KVAppFonts::systemFontOfSize(13));
  nameLabel->setTextColor(KVAppColor::kvDarkTextColor());
  nameLabel->setTextAlignment(platform::ui::TextAlignment::center);
  contentView()->addSubview(nameLabel);
}

void KVScaleWeightSelectMemberCell::setMember(const std::optional<KVFamilyMember>& member) {
  // Set on each call, since hitTest and the touch methods go by this flag and a reused cell may
  // have held the other kind before.
  addEntry_ = !member;
  if (member) {
    KVFamilyMemberIcon::setMemberPhoto(imageView, member->photoUrl(), KVFamilyMemberIcon::kManPlaceholder);
    imageView->layer()->setCornerRadius(imageView->bounds().size.width / 2);
    imageView->setClipsToBounds(true);
    nameLabel->setText(member->nickname());
    // Both branches set the visibility of every part that differs, so nothing of the previous
    // entry stays visible after reuse.
    emptyView->setHidden(true);
    imageView->setHidden(false);
    if (addRoundView) addRoundView->setHidden(true);
  } else {
    if (!addRoundView) {
      addRoundView = platform::ui::View::create(Rect::make(0, 0, kRingSide, kRingSide));
      addRoundView->setAccessibilityIdentifier("addRoundView");
      addRoundView->layer()->setCornerRadius(kRingSide / 2);
      addRoundView->setClipsToBounds(true);
      addRoundView->setBackgroundColor(platform::ui::Color::clear());
      addRoundView->layer()->setBorderWidth(1);
      addRoundView->setUserInteractionEnabled(false);
      // Placed under the add picture, so the ring does not cover it.
      contentView()->insertSubviewBelow(addRoundView, emptyView);
    }
    // Gives a new ring its border colour and clears a highlight left on a reused one.
    setNewMemberSelect(false);
    addRoundView->setHidden(false);
    nameLabel->setText(base::localized("scale_select_member_add"));
    emptyView->setHidden(false);
    imageView->setHidden(true);
  }
  // A ring created just now still sits at the origin and is centred only by the next layout pass.
  setNeedsLayout();
}

void KVScaleWeightSelectMemberCell::setNewMemberSelect(bool selected) {
  if (!addRoundView) return;
  addRoundView->layer()->setBorderColor(selected ? KVAppColor::weekStepsColor() : KVAppColor::kvLightGrayTextColor());
}

void KVScaleWeightSelectMemberCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const platform::ui::Point centre{b.size.width / 2, b.size.height / 2};
  imageView->setCenter(centre);
  emptyView->setCenter(centre);
  if (addRoundView) addRoundView->setCenter(centre);
  // The name hangs below the ring: in a cell 116 high the centre is 58, so it starts at 58 + 32 +
  // 4 = 94 and ends at 114, just inside the cell.
  nameLabel->setFrame(Rect::make(0, centre.y + kRingSide / 2 + kNameGap, b.size.width, kNameHeight));
}

std::shared_ptr<platform::ui::View> KVScaleWeightSelectMemberCell::hitTest(const platform::ui::Point& point) {
  auto hit = CollectionViewCell::hitTest(point);
  // A miss stays null, so the cell does not claim touches outside it. Member entries keep the
  // normal result.
  return hit && addEntry_ ? shared_from_this() : hit;
}

void KVScaleWeightSelectMemberCell::touchesBegan(const std::vector<platform::ui::Touch>&) {
  if (addEntry_) setNewMemberSelect(true);
}

void KVScaleWeightSelectMemberCell::touchesEnded(const std::vector<platform::ui::Touch>&) {
  if (addEntry_) setNewMemberSelect(false);
}

void KVScaleWeightSelectMemberCell::touchesCancelled(const std::vector<platform::ui::Touch>&) {
  // A touch that is cancelled does not end normally, so the highlight has to be cleared here too
  // or the ring would stay coloured.
  if (addEntry_) setNewMemberSelect(false);
}
