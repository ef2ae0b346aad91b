/*
 * Lays out one row as picture, name, count and unit, and fills it from a model. build creates the
 * four subviews once and keeps weak references to them, the content view being their owner.
 * layoutSubviews places them from the current content size, and setModel writes all four, so a
 * reused row keeps nothing of its former action.
 */
#include "screens/training/KVTrainingDetailTableViewCell.h"

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/web/ImageViewLoader.h"
#include "screens/training/detail/TrainingViews.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::Rect;
using screens::training::detail::namedImage;
using screens::training::detail::with;

void KVTrainingDetailTableViewCell::build() {
  KVMDTableViewCell::build();
  setBackgroundColor(platform::ui::Color::white());
  const auto& content = contentView();
  auto picture = ImageView::create();
  picture->setAccessibilityIdentifier("trainingDetailCell.picture");
  picture->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  // Aspect fill can draw past the frame: a 160 by 90 picture filling 80 by 60 becomes about 107
  // wide, and clipping cuts off the overhang that would otherwise run under the name.
  picture->setClipsToBounds(true);
  content->addSubview(picture);
  actionImageView = picture;
  auto name = Label::create();
  name->setAccessibilityIdentifier("trainingDetailCell.name");
  name->setFont(KVAppFonts::systemFontOfSize(15));
  name->setTextColor(KVAppColor::kvDarkTextColor());
  content->addSubview(name);
  actionName = name;
  auto count = Label::create();
  count->setAccessibilityIdentifier("trainingDetailCell.count");
  count->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(24));
  count->setTextColor(KVAppColor::weekStepsColor());
  count->setTextAlignment(platform::ui::TextAlignment::right);
  content->addSubview(count);
  needRepeatCountLabel = count;
  auto unit = Label::create();
  unit->setAccessibilityIdentifier("trainingDetailCell.unit");
  unit->setFont(KVAppFonts::systemFontOfSize(12));
  unit->setTextColor(KVAppColor::kvLightGrayTextColor());
  content->addSubview(unit);
  unitLable = unit;
}

void KVTrainingDetailTableViewCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width, h = contentView()->bounds().size.height;
  with<ImageView>(actionImageView, [&](ImageView& v) { v.setFrame(Rect::make(16, (h - 60) / 2, 80, 60)); });
  // The name takes what the fixed columns leave. At a width of 320 it spans 108 to 216, the
  // right-aligned count 216 to 276 and the unit 280 to 308; below 212 the name's width stays at 0.
  with<Label>(actionName, [&](Label& v) { v.setFrame(Rect::make(108, 0, std::max(0.0, w - 108 - 104), h)); });
  with<Label>(needRepeatCountLabel, [&](Label& v) { v.setFrame(Rect::make(w - 104, 0, 60, h)); });
  with<Label>(unitLable, [&](Label& v) { v.setFrame(Rect::make(w - 40, 0, 28, h)); });
}

void KVTrainingDetailTableViewCell::setModel(const KVTrainingDetailModel& model) {
  model_ = model;
  if (auto picture = actionImageView.lock()) {
    platform::web::setImageWithURL(picture, model.imageURL.value_or(""),
                                   namedImage("training_center_placeholder_small"));
  }
  // A model without a name clears the label, since skipping it would leave the previous row's
  // text.
  with<Label>(actionName, [&](Label& v) { v.setText(model.name.value_or("")); });
  with<Label>(needRepeatCountLabel, [&](Label& v) {
    // The cast makes the argument match %lld whatever integer type the model uses.
    v.setText(base::stringWithFormat("%lld", static_cast<long long>(model.needRepeatCount)));
  });
  with<Label>(unitLable, [&](Label& v) { v.setText(model.unit); });
}
