/*
 * Builds and fills a table cell that shows one training of the catalogue over its picture.
 * refreshWithModelWithIndexPath turns the model's loosely typed JSON values into texts, picks the
 * star image and asks for a new layout. layoutSubviews then measures that image, because the type
 * label begins where the stars end.
 */
#include "screens/training/KVTotalTrainingCell.h"

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/web/ImageViewLoader.h"
#include "screens/training/detail/TrainingViews.h"
#include "training/TrainingValues.h"
#include "ui/style/KVAppColor.h"

using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::Rect;
using screens::training::detail::addWhiteLabel;
using screens::training::detail::namedImage;
using screens::training::detail::with;

namespace {

// Gives an empty text when the location is not an array or has no entry at this index, so typeText
// can ask for part 0 without checking.
std::string partText(const base::json& location, size_t index) {
  return location.is_array() && index < location.size() ? training::describedValue(location[index]) : std::string();
}

}  // namespace

void KVTotalTrainingCell::build() {
  TableViewCell::build();
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  const auto& content = contentView();
  card_ = screens::training::detail::PictureCard::add(*content, "totalTraining.picture", "totalTraining.title");
  trainingImage = card_.picture;
  trainingTitle = card_.title;
  diffcultStar = screens::training::detail::addPart<ImageView>(*content, "totalTraining.stars");
  trainingType = addWhiteLabel(*content, "totalTraining.type", 13);
  trainingTime = addWhiteLabel(*content, "totalTraining.time", 12);
  calorie = addWhiteLabel(*content, "totalTraining.calorie", 12);
  auto people = addWhiteLabel(*content, "totalTraining.people", 12);
  // The label's frame ends 16 points before the right edge, so right alignment lines the text up
  // with that margin whatever its length.
  people->setTextAlignment(platform::ui::TextAlignment::right);
  peopleNum = people;
}

void KVTotalTrainingCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect bounds = contentView()->bounds();
  const double w = bounds.size.width, h = bounds.size.height;
  card_.layout(bounds, w - 32);
  // Stays 0 when no image is set, and the type label then starts at x 24.
  double starsWidth = 0;
  with<ImageView>(diffcultStar, [&](ImageView& v) {
    const auto image = v.image();
    starsWidth = image ? image->size().width : 0;
    v.setFrame(Rect::make(16, 55, starsWidth, image ? image->size().height : 0));
  });
  // With w 375 and stars 40 wide the label starts at 16 + 40 + 8 = 64 and is 295 wide, ending at
  // 359. The right margin stays 16 for any star width, as starsWidth cancels out.
  with<Label>(trainingType,
              [&](Label& v) { v.setFrame(Rect::make(16 + starsWidth + 8, 52, w - 40 - starsWidth, 20)); });
  with<Label>(trainingTime, [&](Label& v) { v.setFrame(Rect::make(16, h - 32, 80, 18)); });
  with<Label>(calorie, [&](Label& v) { v.setFrame(Rect::make(104, h - 32, 90, 18)); });
  // A content width below 212 would make the width negative, so it is held at 0.
  with<Label>(peopleNum, [&](Label& v) { v.setFrame(Rect::make(196, h - 32, std::max(0.0, w - 212), 18)); });
}

const char* KVTotalTrainingCell::starImageName(const base::json& difficulty) {
  const int64_t level = training::integerValue(difficulty);
  return screens::training::detail::starsImageName(level == 1 || level == 2 ? level : 3);
}

std::string KVTotalTrainingCell::typeText(const KVTrainingModel& model) {
  // For the parts 腿部, 臀部, 腰腹 with the function 增肌 and the instrument 哑铃 the result is "腿部 臀部 增肌
  // 哑铃"; the third part is left out.
  const size_t parts = model.location.is_array() ? model.location.size() : 0;
  const std::string place =
      parts < 2 ? partText(model.location, 0)
                : base::stringWithFormat("%@ %@", partText(model.location, 0), partText(model.location, 1));
  return base::stringWithFormat("%@ %@ %@", place, training::describedValue(model.function),
                                training::describedValue(model.instrument));
}

// Sets every text and both images on each call, so a reused cell keeps nothing from its last
// training.
void KVTotalTrainingCell::refreshWithModelWithIndexPath(const KVTrainingModel& model, const platform::ui::IndexPath&) {
  with<Label>(trainingTitle, [&](Label& v) { v.setText(training::describedValue(model.name)); });
  with<Label>(peopleNum, [&](Label& v) {
    v.setText(base::stringWithFormat("%@人正在参与", training::describedValue(model.participantNumber)));
  });
  with<Label>(calorie, [&](Label& v) {
    v.setText(base::stringWithFormat("%@ 大卡", training::describedValue(model.consumption)));
  });
  with<Label>(trainingTime, [&](Label& v) {
    // The format prints no decimals: a value of 25.0 reads "25 分钟".
    v.setText(base::stringWithFormat("%.0f 分钟", training::wholeMinutes(training::integerValue(model.time))));
  });
  with<Label>(trainingType, [&](Label& v) { v.setText(typeText(model)); });
  with<ImageView>(diffcultStar, [&](ImageView& v) { v.setImage(namedImage(starImageName(model.difficultyDegree))); });
  if (auto picture = trainingImage.lock()) {
    platform::web::setImageWithURL(picture, training::describedValue(model.listPageIllustrated),
                                   namedImage("training_center_placeholder_high"));
  }
  // The new star image may have another width, which moves the type label.
  setNeedsLayout();
}
