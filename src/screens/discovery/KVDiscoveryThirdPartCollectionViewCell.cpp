/*
 * Builds a card's views by hand, places them by hand and fills their texts from a statistics
 * model. build() makes the subviews, keeps weak outlets to them and records design lengths as
 * constraints; layoutSubviews() then reads those constraints' constants and turns them into
 * frames. setStatisticsModel() picks one of two text arrangements, a single title or a two-line
 * block, above a shared subtitle. The string setters overwrite single labels afterwards and are
 * steered by newTrainee_, a flag that the model's newUser does not touch.
 */
#include "screens/discovery/KVDiscoveryThirdPartCollectionViewCell.h"

#include <algorithm>

#include "base/Format.h"
#include "discovery/KVDiscoveryAuthorizationViewController.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryRedDotView.h"
#include "discovery/KVDiscoveryServiceWebViewController.h"
#include "foundation/KVUserInfo.h"
#include "foundation/ProfileGender.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "screens/discovery/detail/DiscoveryLook.h"
#include "training/KVTrainingCenterHelper.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Color;
using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace look = screens::discovery::detail;

namespace {

constexpr double kSubtitleAlpha = 0.87;
constexpr double kSubtitleSize = 13;
// Behind the picture, so the white texts read while it loads.
constexpr Color kCardColour{0x37 / 255.0, 0x47 / 255.0, 0x4F / 255.0, 1};
// The text lines: a three-part line, a subtitle line, and the gap between lines.
constexpr double kLineHeight = 30;
constexpr double kSubtitleHeight = 18;
// Split evenly between the two lines: 4 points push the title up and 4 push the subtitle down.
constexpr double kLineGap = 8;
// Used as it stands, like the line heights above, while the lengths in the header pass through
// look::designLength first.
constexpr double kRightMargin = 16;

// The cast matches the argument to %ld, since int64_t is not long on every platform. Digits come
// out ungrouped: 189898 gives "189898".
std::string number(int64_t value) { return base::stringWithFormat("%ld", static_cast<long>(value)); }

// Sets no font: build() gives one to the subtitle alone, and the other labels receive attributed
// strings.
std::shared_ptr<platform::ui::Label> cardLabel(const char* id) {
  auto label = platform::ui::Label::create();
  label->setTextColor(Color::white());
  label->setAccessibilityIdentifier(id);
  return label;
}

}  // namespace

KVDiscoveryThirdPartCollectionViewCell::KVDiscoveryThirdPartCollectionViewCell(std::string reuseIdentifier)
    : CollectionViewCell(std::move(reuseIdentifier)) {}

std::shared_ptr<platform::ui::View> KVDiscoveryThirdPartCollectionViewCell::buildLayout() {
  return platform::ui::CollectionViewCell::make<KVDiscoveryThirdPartCollectionViewCell>();
}

// Null both when loading fails and when the loaded view is of another type, since the dynamic cast
// then yields null. Callers have to check.
std::shared_ptr<KVDiscoveryThirdPartCollectionViewCell> KVDiscoveryThirdPartCollectionViewCell::fromNib() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  if (!loaded.ok()) return nullptr;
  return std::dynamic_pointer_cast<KVDiscoveryThirdPartCollectionViewCell>(*loaded);
}

// newUser is set so that the card takes the new user's arrangement, where the total figures are
// shown; the returning user's fields have no values here.
KVTrainingStatisticsModel KVDiscoveryThirdPartCollectionViewCell::placeholderStatistics() {
  return KVTrainingStatisticsModel::initModel(
      {{"newUser", true}, {"totalConsumption", "189898"}, {"totalUserNumber", "9345"}});
}

void KVDiscoveryThirdPartCollectionViewCell::build() {
  CollectionViewCell::build();
  layer()->setCornerRadius(kCornerRadius);
  // The corner radius needs this: without clipping, the square picture would show past the rounded
  // corners.
  setClipsToBounds(true);
  const auto& content = contentView();
  content->setBackgroundColor(kCardColour);
  auto picture = platform::ui::ImageView::create();
  // Fills the whole card and keeps the proportions, so the picture may overflow on one axis; the
  // clipping above cuts that part off.
  picture->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  picture->setAccessibilityIdentifier(kBackgroundId);
  content->addSubview(picture);
  auto container = platform::ui::View::create();
  // Texts and icon take no touches, so a tap on them is left to the cell beneath.
  container->setUserInteractionEnabled(false);
  content->addSubview(container);
  icon_ = platform::ui::ImageView::create();
  icon_->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  icon_->setImage(look::image(kIcon));
  container->addSubview(icon_);
  auto title = cardLabel(kTitleId);
  auto subtitle = cardLabel(kSubtitleId);
  subtitle->setFont(KVAppFonts::systemFontOfSize(kSubtitleSize));
  // Replaces the opaque white that cardLabel() has just set.
  subtitle->setTextColor(Color::white().withAlpha(kSubtitleAlpha));
  // Groups the new user's two lines, so that hiding or showing this one view switches both.
  auto trainee = platform::ui::View::create();
  trainee->setAccessibilityIdentifier(kTraineeId);
  auto traineeTitle = cardLabel(kTraineeTitleId);
  auto traineeSubtitle = cardLabel(kTraineeSubtitleId);
  trainee->addSubview(traineeTitle);
  trainee->addSubview(traineeSubtitle);
  for (const auto& part : {title, subtitle}) container->addSubview(part);
  container->addSubview(trainee);
  // Placed by the interface file, shown by nothing.
  redDot_ = KVDiscoveryRedDotView::create();
  redDot_->setHidden(true);
  container->addSubview(redDot_);
  auto pressed = look::pressedShade(kAlphaId);
  // Added after the container, so it lies over the picture and the texts alike.
  content->addSubview(pressed);

  // The outlets are weak and the locals end with this method, so the views live on through their
  // superviews. Taking a view out of the tree empties its outlet, which is why each use locks and
  // tests it.
  backgroundImageView = picture;
  viewContainer = container;
  titleLabel = title;
  subTitleLabel = subtitle;
  traineeView = trainee;
  traineeTitleLabel = traineeTitle;
  traineeSubTitleLabel = traineeSubtitle;
  alphaView = pressed;

  using platform::ui::LayoutConstraint;
  const auto equal = LayoutConstraint::Relation::equal;
  // The outlets are weak here too, so the constraints need an owner: layoutConstants_ is handed
  // along for that. Without one, layoutSubviews() would have no constants to read.
  auto kept = [this](std::shared_ptr<LayoutConstraint> made, std::weak_ptr<LayoutConstraint>& outlet,
                     const char* identifier) {
    look::keepConstraint(layoutConstants_, std::move(made), outlet, identifier);
  };
  kept(LayoutConstraint::fixed(icon_, Attribute::width, look::designLength(kIconWidth)), iconImageViewWidthConstraint,
       "iconImageViewWidthConstraint");
  // The container comes first in this relation, so a positive constant lifts the title above the
  // middle: title centre = container centre - constant.
  kept(LayoutConstraint::make(container, Attribute::centerY, equal, title, Attribute::centerY, 1,
                              look::designLength(kTitleCenterY)),
       titleLabelCenterYconstraint, "titleLabelCenterYconstraint");
  // Here the subtitle comes first, so a positive constant moves it below the middle, the reverse
  // of the title's.
  kept(LayoutConstraint::make(subtitle, Attribute::centerY, equal, container, Attribute::centerY, 1,
                              look::designLength(kSubtitleCenterY)),
       subtitleLabelCenterYConstraint, "subtitleLabelCenterYConstraint");
  // Again container first: the dot's right edge lies the constant's length inside the container's
  // right edge, and layoutSubviews() subtracts it.
  kept(LayoutConstraint::make(container, Attribute::right, equal, redDot_, Attribute::right, 1,
                              look::designLength(kRedDotTrailing)),
       redDotTrailingConstraint, "redDotTrailingConstraint");
  kept(LayoutConstraint::make(redDot_, Attribute::top, equal, container, Attribute::top, 1,
                              look::designLength(kRedDotTop)),
       redDotTopConstraint, "redDotTopConstraint");
  kept(LayoutConstraint::fixed(redDot_, Attribute::width, look::designLength(kRedDotWidth)), redDotWidthConstraint,
       "redDotWidthConstraint");
  kept(LayoutConstraint::make(title, Attribute::left, equal, icon_, Attribute::right, 1,
                              look::designLength(kLabelLeading)),
       labelLeadingConstraint, "labelLeadingConstraint");
  kept(LayoutConstraint::make(icon_, Attribute::left, equal, container, Attribute::left, 1,
                              look::designLength(kIconLeading)),
       iconImageLeadingConstraint, "iconImageLeadingConstraint");
}

// Turns the constraints' constants into frames, so a changed constant shows at the next layout
// pass. The order matters for the values: icon position and width come first, because the text
// column starts from them.
void KVDiscoveryThirdPartCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double w = b.size.width, mid = b.size.height / 2;
  if (auto picture = backgroundImageView.lock()) picture->setFrame(b);
  if (auto container = viewContainer.lock()) container->setFrame(b);
  if (auto pressed = alphaView.lock()) pressed->setFrame(b);
  const double iconLeft = look::constantOf(iconImageLeadingConstraint);
  const double iconWidth = look::constantOf(iconImageViewWidthConstraint);
  // A square centred on the card's middle line; the width constant serves as the height too.
  icon_->setFrame(Rect::make(iconLeft, mid - iconWidth / 2, iconWidth, iconWidth));
  const double dot = look::constantOf(redDotWidthConstraint);
  redDot_->setFrame(Rect::make(w - look::constantOf(redDotTrailingConstraint) - dot,
                               look::constantOf(redDotTopConstraint), dot, dot));
  // With the design lengths unscaled this is 16 + 40 + 11 = 67, so a card 300 wide leaves 300 - 67
  // - 16 = 217 for the texts.
  const double textX = iconLeft + iconWidth + look::constantOf(labelLeadingConstraint);
  // A card narrower than the icon and margins, or one not sized yet, gives zero here and not a
  // negative width.
  const double textWidth = std::max(0.0, w - textX - kRightMargin);
  // The title's centre above the middle and the subtitle's below it, each
  // by its constraint and half the gap between the lines.
  const double titleCentre = mid - look::constantOf(titleLabelCenterYconstraint) - kLineGap / 2;
  const double subtitleCentre = mid + look::constantOf(subtitleLabelCenterYConstraint) + kLineGap / 2;
  if (auto title = titleLabel.lock()) {
    title->setFrame(Rect::make(textX, titleCentre - kLineHeight / 2, textWidth, kLineHeight));
  }
  if (auto subtitle = subTitleLabel.lock()) {
    subtitle->setFrame(Rect::make(textX, subtitleCentre - kSubtitleHeight / 2, textWidth, kSubtitleHeight));
  }
  // The new user's two lines end where the title would.
  if (auto trainee = traineeView.lock()) {
    // Bottom edge first, then two lines up. In the 120 high example this is 46 + 15 - 60 = 1, so
    // the block spans 1 to 61 and ends level with the title.
    trainee->setFrame(Rect::make(textX, titleCentre + kLineHeight / 2 - 2 * kLineHeight, textWidth, 2 * kLineHeight));
  }
  // Both lines are children of the block, so their frames start from its corner and not from the
  // card's.
  if (auto upper = traineeTitleLabel.lock()) upper->setFrame(Rect::make(0, 0, textWidth, kLineHeight));
  if (auto lower = traineeSubTitleLabel.lock()) lower->setFrame(Rect::make(0, kLineHeight, textWidth, kLineHeight));
}

void KVDiscoveryThirdPartCollectionViewCell::setShowAlphaView(bool show) {
  showAlphaView_ = show;
  if (auto view = alphaView.lock()) view->setHidden(!show);
}

// Hides the arrangement that is not wanted but does not show the other; showing is done by
// setStatisticsModel(). The flag also decides which labels setJoinNumberString() and
// setConsumeString() write to.
void KVDiscoveryThirdPartCollectionViewCell::setNewTrainee(bool trainee) {
  newTrainee_ = trainee;
  if (trainee) {
    if (auto title = titleLabel.lock()) title->setHidden(true);
  } else if (auto block = traineeView.lock()) {
    block->setHidden(true);
  }
}

// Sets the hidden state of title and block in both branches, so a reused cell can change from one
// kind of user to the other. Afterwards statisticsModel() holds a value even if none was passed.
void KVDiscoveryThirdPartCollectionViewCell::setStatisticsModel(const std::optional<KVTrainingStatisticsModel>& model) {
  statisticsModel_ = model ? *model : placeholderStatistics();
  const KVTrainingStatisticsModel& statistics = *statisticsModel_;
  using Helper = KVTrainingCenterHelper;
  auto title = titleLabel.lock();
  auto block = traineeView.lock();
  auto subtitle = subTitleLabel.lock();
  if (statistics.newUser) {
    if (title) title->setHidden(true);
    if (block) block->setHidden(false);
    if (auto lower = traineeSubTitleLabel.lock()) {
      lower->setAttributedText(Helper::centerAttributedStringWithLeftTextWithMiddleTextWithRightText(
          "消耗", number(statistics.totalConsumption), "千卡"));
    }
    if (auto upper = traineeTitleLabel.lock()) {
      // The left part is empty because this line opens with the number of participants.
      upper->setAttributedText(Helper::centerAttributedStringWithLeftTextWithMiddleTextWithRightText(
          "", number(statistics.totalUserNumber), "人参与训练"));
    }
    if (subtitle) subtitle->setText("开启我的训练");
  } else {
    if (title) {
      title->setHidden(false);
      title->setAttributedText(Helper::centerAttributedStringWithLeftTextWithMiddleTextWithRightText(
          "你已累计消耗", number(statistics.accumulationConsumption), "千卡"));
    }
    if (block) block->setHidden(true);
    // A training without a name leaves the line's end empty, not "(null)".
    if (subtitle) subtitle->setText(base::stringWithFormat("上一次 %@", statistics.lastTrainingName.value_or("")));
  }
  // Read anew at each fill, so a changed profile shows with the next call. Anything that does not
  // count as male gets the woman's picture.
  const bool man = foundation::profileGenderIsMale(KVUserInfo::defaultUserInfo()->getUserGender());
  if (auto picture = backgroundImageView.lock()) picture->setImage(look::image(man ? kManPicture : kWomanPicture));
}

// The number of participants has a place in the new user's block alone, so for a returning user
// the call does nothing.
void KVDiscoveryThirdPartCollectionViewCell::setJoinNumberString(const std::string& joined) {
  if (!newTrainee_) return;
  if (auto upper = traineeTitleLabel.lock()) {
    upper->setAttributedText(KVTrainingCenterHelper::centerAttributedStringWithLeftTextWithMiddleTextWithRightText(
        "", joined, "人参与训练"));
  }
}

// The figure goes to the block's lower line or to the title, with a different lead text for each.
// It replaces what setStatisticsModel() wrote there, until the model is set again.
void KVDiscoveryThirdPartCollectionViewCell::setConsumeString(const std::string& consumption) {
  auto target = newTrainee_ ? traineeSubTitleLabel.lock() : titleLabel.lock();
  if (!target) return;
  target->setAttributedText(KVTrainingCenterHelper::centerAttributedStringWithLeftTextWithMiddleTextWithRightText(
      newTrainee_ ? "累计消耗" : "你已累计消耗", consumption, "千卡"));
}

// The subtitle is shared by both arrangements, so newTrainee_ plays no part here.
void KVDiscoveryThirdPartCollectionViewCell::setNextTrainTitle(const std::string& next) {
  if (auto subtitle = subTitleLabel.lock()) subtitle->setText(next);
}

bool KVDiscoveryThirdPartCollectionViewCell::showRedDotView(size_t position) {
  const auto marks = KVDiscoveryDataManager::shareInstance().getRecoveryServiceRedDotStatus();
  // The order of the tests matters: presence, then range, then the element. With three marks,
  // position 3 is out of range and gives false.
  return marks && position < marks->size() && (*marks)[position];
}

bool KVDiscoveryThirdPartCollectionViewCell::shouldLoadImageWithUrl(const std::optional<std::string>& url) {
  return look::shouldLoadImageWithUrl(url);
}

std::shared_ptr<KVDiscoveryAuthorizationViewController>
KVDiscoveryThirdPartCollectionViewCell::discoveryAuthorizationViewController() {
  // The cell keeps the page, so later requests return the same object along with its state.
  if (!authorizationPage_) authorizationPage_ = std::make_shared<KVDiscoveryAuthorizationViewController>();
  return authorizationPage_;
}

std::shared_ptr<KVDiscoveryServiceWebViewController>
KVDiscoveryThirdPartCollectionViewCell::discoveryServiceViewController() {
  if (!servicePage_) servicePage_ = std::make_shared<KVDiscoveryServiceWebViewController>();
  return servicePage_;
}
