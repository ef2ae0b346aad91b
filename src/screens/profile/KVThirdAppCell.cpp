/*
 * Builds and lays out a table row from the shared icon, title and arrow parts plus two labels that
 * hold the same nickname. The build step creates both labels, configuring fills both, and layout
 * decides by language and by whether the nickname is empty which one shows and whether the title
 * shares the row's height. Configuring reaches the views without null checks, so it relies on the
 * build step having run.
 */
#include "screens/profile/KVThirdAppCell.h"

#include "foundation/KVAPPLanguage.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/profile/detail/MeRows.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;
using screens::profile::detail::MeRowParts;

namespace {

constexpr double kLineHeight = 22;

}  // namespace

void KVThirdAppCell::build() {
  KVMDTableViewCell::build();
  MeRowParts parts = MeRowParts::addTo(*contentView());
  auto beside = platform::ui::Label::create();
  beside->setFont(KVAppFonts::systemFontOfSize(14));
  beside->setTextColor(KVAppColor::kvLightGrayTextColor());
  beside->setTextAlignment(platform::ui::TextAlignment::right);
  auto below = platform::ui::Label::create();
  below->setFont(KVAppFonts::systemFontOfSize(13));
  below->setTextColor(KVAppColor::kvLightGrayTextColor());
  // The layout shows the nickname beside the title; other languages swap.
  below->setHidden(true);
  contentView()->addSubview(beside);
  contentView()->addSubview(below);
  // The members are weak pointers, so the content view that the parts and labels were added to is
  // what keeps them alive once this method returns.
  imageViewIcon_ = parts.icon;
  imageViewArrow_ = parts.arrow;
  labelItemName_ = parts.title;
  labelItemNickName_ = beside;
  ENlabelItemNickName_ = below;
}

void KVThirdAppCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  auto title = labelItemName();
  auto beside = labelItemNickName();
  auto below = ENlabelItemNickName();
  auto icon = imageViewIcon();
  auto arrow = imageViewArrow();
  if (!title || !beside || !below || !icon || !arrow) return;
  // Visibility is settled before any frame is computed, because the branch below reads whether the
  // second-line label is hidden.
  if (KVAPPLanguage::getCurrentAppLanguage() != KVAppLanguageCodeSimplifiedChinese) {
    beside->setHidden(true);
    below->setHidden(false);
  }
  const Rect box = contentView()->bounds();
  const double h = box.size.height;
  const double textWidth = MeRowParts{icon, title, arrow}.layout(box);
  const double left = MeRowParts::kTitleLeft;
  // Two lines of 22 are centred as one block: in a row 60 high, top is (60 - 44) / 2 = 8, so the
  // title spans 8 to 30 and the nickname 30 to 52. An empty nickname gives the title the full
  // height instead, so it stays vertically centred with no gap under it.
  if (!below->isHidden() && !below->text().empty()) {
    const double top = (h - 2 * kLineHeight) / 2;
    title->setFrame(Rect::make(left, top, textWidth, kLineHeight));
    below->setFrame(Rect::make(left, top + kLineHeight, textWidth, kLineHeight));
  } else {
    title->setFrame(Rect::make(left, 0, textWidth, h));
    below->setFrame(Rect::make(left, h, textWidth, 0));
  }
  // The right half of the text area: with a text width of 200 the label starts 100 past the
  // title's left edge and is 100 wide. The title's frame still covers the full width, so a long
  // title can run under it.
  beside->setFrame(Rect::make(left + textWidth / 2, 0, textWidth / 2, h));
}

// A null model leaves the row's earlier content in place. The layout request at the end is needed
// because the frames depend on whether the nickname is empty, which a reused cell may have just
// changed.
void KVThirdAppCell::configureWithModel(const KVThirdAppCellModelPtr& model) {
  if (!model) return;
  labelItemName()->setText(model->itemName);
  imageViewIcon()->setImage(screens::profile::detail::imageNamed(model->iconName));
  labelItemNickName()->setText(model->nickName);
  ENlabelItemNickName()->setText(model->nickName);
  setNeedsLayout();
}

void KVThirdAppCell::setHighlighted(bool highlighted, bool animated) {
  KVMDTableViewCell::setHighlighted(highlighted, animated);
  screens::profile::detail::showHighlight(*contentView(), highlighted);
}
