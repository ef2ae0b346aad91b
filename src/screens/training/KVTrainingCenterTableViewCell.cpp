/*
 * Builds a table cell with two layers that exclude each other, a picture card with texts and an
 * empty state, and fills it for one of three kinds of entry. build creates the parts once,
 * setEmpty chooses the layer, and setTrainingCenterModel writes the texts, requests a new layout
 * and starts the picture load. Both setters read cellType_, so the type has to be set before them.
 * Cells are reused, so each branch of the fill also restores the visibility that another type may
 * have changed.
 */
#include "screens/training/KVTrainingCenterTableViewCell.h"

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/web/ImageViewLoader.h"
#include "training/TrainingValues.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "screens/training/detail/TrainingViews.h"

using platform::ui::Color;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

using screens::training::detail::addPart;
using screens::training::detail::addWhiteLabel;
using screens::training::detail::namedImage;
using screens::training::detail::with;

namespace {

constexpr double kInset = 16;
// This column at the right is kept free of title and subtitle for each type, even where the finish
// count is hidden.
constexpr double kFinishWidth = 90;

}  // namespace

// Creates the parts once for the life of the cell. The parent views own them and the outlets are
// weak, apart from card_ and finishCaption_, which the cell holds itself.
void KVTrainingCenterTableViewCell::build() {
  TableViewCell::build();
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  setBackgroundColor(Color::white());
  const auto& content = contentView();

  auto training = addPart<View>(*content, "trainingCenter.training");
  trainingView = training;
  // The picture card is added before the other parts of the training view, so the texts added
  // later lie over the picture.
  card_ = screens::training::detail::PictureCard::add(*training, "trainingCenter.picture", "trainingCenter.title");
  backgroundImageView = card_.picture;
  card_.shade->setAccessibilityIdentifier("trainingCenter.shade");
  trainingTitleLabel = card_.title;
  // The subtitle and the stars share this view and start at the same place; the fill hides one of
  // them whenever the view is shown.
  auto center = addPart<View>(*training, "trainingCenter.center");
  centerView = center;
  auto subtitle = addWhiteLabel(*center, "trainingCenter.subtitle", 13, 0.87);
  subtitle->setNumberOfLines(2);
  trainingSubTitleLabel = subtitle;
  auto stars = addPart<View>(*center, "trainingCenter.stars");
  starsView = stars;
  starsImageView = addPart<ImageView>(*stars, "trainingCenter.starsImage");
  starsTitleLabel = addWhiteLabel(*stars, "trainingCenter.starsTitle", 13, 0.87);

  auto finish = addPart<View>(*training, "trainingCenter.finishTimes");
  finishTimesView = finish;
  auto finishCount = addWhiteLabel(*finish, "trainingCenter.finishTimesContent", 24);
  finishCount->setTextAlignment(platform::ui::TextAlignment::right);
  finishTimesContentLabel = finishCount;
  finishCaption_ = addWhiteLabel(*finish, "trainingCenter.finishTimesCaption", 11, 0.87);
  finishCaption_->setText("完成次数");
  finishCaption_->setTextAlignment(platform::ui::TextAlignment::right);

  auto bottom = addPart<View>(*training, "trainingCenter.bottom");
  bottomView = bottom;
  minutesLabel = addWhiteLabel(*bottom, "trainingCenter.minutes", 12);
  consumeLabel = addWhiteLabel(*bottom, "trainingCenter.consume", 12);
  auto join = addWhiteLabel(*bottom, "trainingCenter.joinNumbers", 12);
  join->setTextAlignment(platform::ui::TextAlignment::right);
  jionNumbersLabel = join;

  // The empty part is a sibling of the training view, not a child, so that one can be hidden while
  // the other shows. It starts hidden, which matches empty_ being false.
  auto emptyPart = addPart<View>(*content, "trainingCenter.empty");
  emptyPart->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  emptyPart->setHidden(true);
  emptyView = emptyPart;
  auto emptyText = addWhiteLabel(*emptyPart, "trainingCenter.emptyText", 14);
  emptyText->setTextColor(KVAppColor::kvLightGrayTextColor());
  emptyText->setTextAlignment(platform::ui::TextAlignment::center);
  emptyLabel = emptyText;
  // Called by hand and last, because it reaches the parts through the outlets set above.
  awakeFromNib();
}

void KVTrainingCenterTableViewCell::awakeFromNib() {
  with<Label>(finishTimesContentLabel,
              [](Label& count) { count.setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(24)); });
  // Clipping cuts off what a scaled picture would draw past its frame.
  with<ImageView>(backgroundImageView, [](ImageView& picture) { picture.setClipsToBounds(true); });
}

void KVTrainingCenterTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect bounds = contentView()->bounds();
  const double w = bounds.size.width, h = bounds.size.height;
  // At a width of 320 this is 320 - 32 - 90 = 198, and the finish column then runs from 214 to
  // 304. Below 122 the lower bound keeps the width from turning negative.
  const double textWidth = std::max(0.0, w - 2 * kInset - kFinishWidth);
  with<View>(trainingView, [&](View& v) { v.setFrame(bounds); });
  card_.layout(bounds, textWidth);
  with<View>(centerView, [&](View& v) { v.setFrame(Rect::make(kInset, 48, textWidth, 40)); });
  with<Label>(trainingSubTitleLabel, [&](Label& v) { v.setFrame(Rect::make(0, 0, textWidth, 36)); });
  with<View>(starsView, [&](View& v) { v.setFrame(Rect::make(0, 0, textWidth, 20)); });
  // The stars picture is laid out first because the text beside it starts where the picture ends.
  // A 40-point picture puts the text at 48 with 150 of the 198 points left; without a picture the
  // text starts at 0 and gets the full width.
  double starsWidth = 0;
  with<ImageView>(starsImageView, [&](ImageView& v) {
    const auto image = v.image();
    starsWidth = image ? image->size().width : 0;
    v.setFrame(Rect::make(0, 3, starsWidth, image ? image->size().height : 14));
  });
  with<Label>(starsTitleLabel, [&](Label& v) {
    const double left = starsWidth > 0 ? starsWidth + 8 : 0;
    v.setFrame(Rect::make(left, 0, std::max(0.0, textWidth - left), 20));
  });
  with<View>(finishTimesView,
             [&](View& v) { v.setFrame(Rect::make(w - kInset - kFinishWidth, 16, kFinishWidth, 48)); });
  with<Label>(finishTimesContentLabel, [&](Label& v) { v.setFrame(Rect::make(0, 0, kFinishWidth, 30)); });
  finishCaption_->setFrame(Rect::make(0, 30, kFinishWidth, 16));
  with<View>(bottomView, [&](View& v) { v.setFrame(Rect::make(kInset, h - 32, w - 2 * kInset, 18)); });
  with<Label>(minutesLabel, [&](Label& v) { v.setFrame(Rect::make(0, 0, 80, 18)); });
  with<Label>(consumeLabel, [&](Label& v) { v.setFrame(Rect::make(88, 0, 90, 18)); });
  // The count of participants takes what the two fixed labels leave: at a width of 320 the bottom
  // row is 288 wide and 108 remain.
  with<Label>(jionNumbersLabel,
              [&](Label& v) { v.setFrame(Rect::make(180, 0, std::max(0.0, w - 2 * kInset - 180), 18)); });
  with<View>(emptyView, [&](View& v) { v.setFrame(bounds); });
  with<Label>(emptyLabel, [&](Label& v) { v.setFrame(Rect::make(kInset, 0, std::max(0.0, w - 2 * kInset), h)); });
}

// A null result is a valid answer: layoutSubviews then gives the stars no width and moves the text
// to the left edge.
std::shared_ptr<const platform::graphics::Image> KVTrainingCenterTableViewCell::getStarsImage(int64_t difficulty) {
  const char* name = screens::training::detail::starsImageName(difficulty);
  return name ? namedImage(name) : nullptr;
}

// Switches between the two layers and picks the empty text by the type set at that moment. The
// stored model is left alone, so trainingCenterModel may still return the previous training while
// the empty text shows.
void KVTrainingCenterTableViewCell::setEmpty(bool empty) {
  empty_ = empty;
  if (empty) {
    with<Label>(emptyLabel, [this](Label& text) {
      if (cellType_ == 1) text.setText(kEmptyYourTrainingText);
      if (cellType_ == 2) text.setText(kEmptyRecommendText);
    });
  }
  with<View>(emptyView, [empty](View& v) { v.setHidden(!empty); });
  with<View>(trainingView, [empty](View& v) { v.setHidden(empty); });
}

void KVTrainingCenterTableViewCell::setTrainingCenterModel(const KVTrainingCenterModel& model) {
  // Returning before the model is stored keeps model_ and the visible content in step for a type
  // without a layout.
  if (cellType_ < 1 || cellType_ > 3) return;
  model_ = model;
  const std::string minutes = base::stringWithFormat("%.0f 分钟", training::wholeMinutes(model.time));
  const std::string calories = base::stringWithFormat("%ld 大卡", static_cast<long>(model.consumption));
  with<Label>(trainingTitleLabel, [&](Label& v) { v.setText(model.name.value_or("")); });
  const char* placeholder = "training_center_placeholder_narrow";
  // Parts are set at the highest level that differs. Type 1 hides the whole centre and leaves its
  // children alone, so types 2 and 3 each set both the stars and the subtitle. Type 1 also hides
  // the participants label, which type 2 therefore has to show again in a reused cell.
  switch (cellType_) {
    case 1:
      with<View>(finishTimesView, [](View& v) { v.setHidden(false); });
      with<Label>(finishTimesContentLabel, [&](Label& v) {
        v.setText(base::stringWithFormat("%ld", static_cast<long>(model.accumulationNumber)));
      });
      with<View>(centerView, [](View& v) { v.setHidden(true); });
      with<View>(bottomView, [](View& v) { v.setHidden(false); });
      with<Label>(minutesLabel, [&](Label& v) { v.setText(minutes); });
      with<Label>(consumeLabel, [&](Label& v) { v.setText(calories); });
      with<Label>(jionNumbersLabel, [](Label& v) { v.setHidden(true); });
      break;
    case 2:
      with<View>(finishTimesView, [](View& v) { v.setHidden(true); });
      with<View>(centerView, [](View& v) { v.setHidden(false); });
      with<View>(starsView, [](View& v) { v.setHidden(false); });
      with<ImageView>(starsImageView, [&](ImageView& v) { v.setImage(getStarsImage(model.difficultyDegree)); });
      with<Label>(starsTitleLabel, [&](Label& v) {
        // A missing value becomes empty but its blanks stay: "全身", no purpose and "哑铃" give two
        // blanks between the words.
        v.setText(base::stringWithFormat("%@ %@ %@", model.location.value_or(""), model.function.value_or(""),
                                         model.instrument.value_or("")));
      });
      with<Label>(trainingSubTitleLabel, [](Label& v) { v.setHidden(true); });
      with<View>(bottomView, [](View& v) { v.setHidden(false); });
      with<Label>(minutesLabel, [&](Label& v) { v.setText(minutes); });
      with<Label>(consumeLabel, [&](Label& v) { v.setText(calories); });
      with<Label>(jionNumbersLabel, [&](Label& v) {
        v.setHidden(false);
        v.setText(base::stringWithFormat("%ld 人正在参与", static_cast<long>(model.participantNumber)));
      });
      // Type 2 alone swaps the placeholder; the controller gives filled recommended rows a height
      // of their own.
      placeholder = "training_center_placeholder_high";
      break;
    case 3:
      with<View>(finishTimesView, [](View& v) { v.setHidden(true); });
      with<View>(centerView, [](View& v) { v.setHidden(false); });
      with<View>(starsView, [](View& v) { v.setHidden(true); });
      with<Label>(trainingSubTitleLabel, [&](Label& v) {
        v.setHidden(false);
        v.setText(model.introduction.value_or(""));
      });
      with<View>(bottomView, [](View& v) { v.setHidden(true); });
      break;
  }
  // The width of the stars picture set above feeds the frame of its text, so the cell has to be
  // laid out again after a fill.
  setNeedsLayout();
  if (auto picture = backgroundImageView.lock()) {
    platform::web::setImageWithURL(picture, model.listPageIllustrated.value_or(""), namedImage(placeholder));
  }
}
