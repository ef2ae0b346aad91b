/*
 * Builds a row with a text label, a star image and a check mark, places them by hand and switches
 * their look with the selection. build() makes the three views and keeps only weak pointers to
 * them, since the content view holds them; layoutSubviews() and setSelected() reach them through
 * those pointers.
 */
#include "screens/training/KVChooseListCell.h"

#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "screens/training/detail/TrainingViews.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Color;
using platform::ui::Rect;
using screens::training::detail::namedImage;
using screens::training::detail::with;

namespace {
// The same orange as KVCircleProgress::kDefaultProgressHex: FA, 5D and 25 are 250, 93 and 37,
// divided by 255 because a colour's parts run from 0 to 1.
const Color kOrange{250 / 255.0, 93 / 255.0, 37 / 255.0, 1};
const Color kText = Color::fromWhite(0, 0.87);
}  // namespace

void KVChooseListCell::build() {
  TableViewCell::build();
  setBackgroundColor(Color::white());
  const auto& content = contentView();
  auto title = platform::ui::Label::create();
  title->setAccessibilityIdentifier("chooseList.title");
  title->setFont(KVAppFonts::systemFontOfSize(14));
  title->setTextColor(kText);
  content->addSubview(title);
  listTitle = title;
  auto stars = platform::ui::ImageView::create();
  stars->setAccessibilityIdentifier("chooseList.stars");
  // Nothing in this class shows the stars again; the code that fills a star row has to.
  stars->setHidden(true);
  content->addSubview(stars);
  starView = stars;
  auto check = platform::ui::Button::create();
  check->setAccessibilityIdentifier("chooseList.check");
  check->setImage(namedImage("kv_cell_check_mark"), platform::ui::ControlState::normal);
  // The check mark only shows state, so a tap on it must count as a tap on the row.
  check->setUserInteractionEnabled(false);
  check->setHidden(true);
  content->addSubview(check);
  selectBtn = check;
}

void KVChooseListCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width, h = contentView()->bounds().size.height;
  // In a row 320 wide the text spans 16 to 272 and the check mark 276 to 300, so a long text stops
  // 4 short of it.
  with<platform::ui::Label>(listTitle, [&](platform::ui::Label& v) { v.setFrame(Rect::make(16, 0, w - 64, h)); });
  with<platform::ui::ImageView>(starView, [&](platform::ui::ImageView& v) {
    // The frame takes the image's own size, so an image set later gets its place at the next
    // layout pass; with none the frame is empty.
    const auto image = v.image();
    const double iw = image ? image->size().width : 0, ih = image ? image->size().height : 0;
    v.setFrame(Rect::make(16, (h - ih) / 2, iw, ih));
  });
  with<platform::ui::Button>(selectBtn,
                             [&](platform::ui::Button& v) { v.setFrame(Rect::make(w - 44, (h - 24) / 2, 24, 24)); });
}

void KVChooseListCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  with<platform::ui::Button>(selectBtn, [selected](platform::ui::Button& v) { v.setHidden(!selected); });
  // The label's highlighted colour: orange while the row is selected.
  with<platform::ui::Label>(listTitle,
                            [selected](platform::ui::Label& v) { v.setTextColor(selected ? kOrange : kText); });
}
