/*
 * Builds and fills a table cell that shows a training's picture and name above three columns of
 * figures. build creates the labels, layoutSubviews places them from the content view's size, and
 * setModel puts in the texts and starts the picture's loading. The columns are found by index, so
 * build and layoutSubviews must list the outlets in the same order.
 */
#include "screens/training/KVMyTrainingCell.h"

#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/web/ImageViewLoader.h"
#include "screens/training/detail/TrainingViews.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Label;
using platform::ui::Rect;
using screens::training::detail::addWhiteLabel;
using screens::training::detail::namedImage;
using screens::training::detail::with;

namespace {

constexpr double kColumn = 96;

}  // namespace

void KVMyTrainingCell::build() {
  TableViewCell::build();
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  const auto& content = contentView();
  card_ = screens::training::detail::PictureCard::add(*content, "myTraining.picture", "myTraining.name");
  backgroundImageview = card_.picture;
  nameLabel = card_.title;
  const char* values[] = {"myTraining.time", "myTraining.consume", "myTraining.number"};
  const char* units[] = {"分钟", "大卡", "次"};
  std::weak_ptr<Label>* outlets[] = {&timeLabel, &consumeLabel, &numberLabel};
  // Column i takes its identifier, caption and outlet from the same index: 0 is minutes, 1
  // calories, 2 times done.
  for (int i = 0; i < 3; ++i) {
    auto value = addWhiteLabel(*content, values[i], 22);
    value->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(22));
    *outlets[i] = value;
    captions_[i] = addWhiteLabel(*content, "myTraining.unit", 12, 0.87);
    captions_[i]->setText(units[i]);
  }
}

void KVMyTrainingCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect bounds = contentView()->bounds();
  const double w = bounds.size.width, h = bounds.size.height;
  card_.layout(bounds, w - 32);
  const std::weak_ptr<Label>* outlets[] = {&timeLabel, &consumeLabel, &numberLabel};
  for (int i = 0; i < 3; ++i) {
    // The columns start at x 16, 112 and 208, each 88 wide with a gap of 8 to the next.
    const double left = 16 + i * kColumn;
    // Both rows hang from the bottom edge: at a height of 125 the value starts at y 77 and its
    // caption at 103.
    with<Label>(*outlets[i], [&](Label& v) { v.setFrame(Rect::make(left, h - 48, kColumn - 8, 28)); });
    captions_[i]->setFrame(Rect::make(left, h - 22, kColumn - 8, 16));
  }
}

void KVMyTrainingCell::setModel(const KVMyTrainingModel& model) {
  model_ = model;
  with<Label>(nameLabel, [&](Label& v) { v.setText(model.name); });
  with<Label>(timeLabel, [&](Label& v) { v.setText(model.time); });
  with<Label>(numberLabel, [&](Label& v) { v.setText(model.number); });
  with<Label>(consumeLabel, [&](Label& v) { v.setText(model.consume); });
  if (auto picture = backgroundImageview.lock()) {
    platform::web::setImageWithURL(picture, model.imageUrl, namedImage("training_center_placeholder_narrow"));
  }
}
