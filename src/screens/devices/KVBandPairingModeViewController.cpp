/*
 * Asks whether the band is worn on the wrist or the neck and animates between the two choices and
 * a picture of the chosen one. Loading connects the outlets and hides the result parts; the first
 * layout sets the frames and creates the circle and mask layers, on which the animations depend.
 * choose() then runs a chain of animations forwards and returnClick() runs it back, sharing the
 * chosen side and the distance moved. Buttons stay disabled while a chain runs, so that two chains
 * do not overlap. saveClick() hands the choice to the save block and leaves the screen.
 */
#include "screens/devices/KVBandPairingModeViewController.h"

#include <algorithm>

#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::outlet;
using platform::ui::Rect;
using platform::ui::View;
using screens::devices::detail::centredLabel;
using screens::devices::detail::imageNamed;
namespace looks = screens::devices::detail;

namespace {

using Options = platform::ui::ViewAnimationOptions;

constexpr double kChoiceHeight = 220;
constexpr double kChoiceViewHeight = 180;
constexpr double kLabelHeight = 24;
constexpr double kBottomHeight = 76;
constexpr double kSaveHeight = 44;
constexpr double kSideMargin = 16;
// Used both for the neck's circle path and for the frame of its picture. The two must stay equal,
// or the picture's mask no longer lies on the drawn circle.
constexpr double kNeckCircleDrop = 40;
// Durations in seconds. A choice moves for 0.21 and then fades the result in for 0.25, so its
// buttons work again after about 0.46. The way back takes the same two steps in reverse order,
// 0.25 and then 0.21.
constexpr double kChooseFade = 0.1;
constexpr double kMove = 0.21;
constexpr double kGrow = 0.252;
constexpr double kSwapFirst = 0.1;
constexpr double kSwapSecond = 0.13;
constexpr double kFadeIn = 0.25;

Options linear() {
  Options options;
  options.curve = Options::Curve::linear;
  return options;
}

std::shared_ptr<platform::ui::ImageView> picture(const char* id, const char* name) {
  auto made = platform::ui::ImageView::create();
  made->setAccessibilityIdentifier(id);
  made->setContentMode(platform::ui::ContentsGravity::center);
  // A null name leaves the view without a picture, as for the two result views, whose pictures
  // choose() sets once the side is known.
  if (name) made->setImage(imageNamed(name));
  return made;
}

std::shared_ptr<platform::ui::Label> label(const char* id, const std::string& text) {
  auto made = centredLabel(id);
  made->setText(text);
  return made;
}

std::shared_ptr<platform::ui::Button> button(const char* id) {
  auto made = platform::ui::Button::create();
  made->setAccessibilityIdentifier(id);
  return made;
}

std::shared_ptr<View> plain(const char* id) {
  auto made = View::create();
  made->setAccessibilityIdentifier(id);
  return made;
}

// The circle of a choice in `bounds`, its corner `drop` points below the usual.
platform::graphics::Path circleIn(const Rect& bounds, double drop) {
  // The oval's corner lies 50 left of and 50 above the middle of the bounds, then `drop` lower. In
  // bounds of 160 by 180 that is (30, 40), or (30, 80) with a drop of 40.
  const double side = KVBandPairingModeViewController::kCircleSide;
  return platform::graphics::Path::ellipseInRect(
      Rect::make(bounds.size.width / 2 - 50, bounds.size.height / 2 - 50 + drop, side, side));
}

// Sets the alpha directly: called inside an animation block the change is animated, called outside
// it takes effect at once. Null views are skipped.
void fade(const std::vector<std::shared_ptr<View>>& views, double alpha) {
  for (const auto& view : views) {
    if (view) view->setAlpha(alpha);
  }
}

}  // namespace

// Creates the view tree without frames below the root; viewDidLayoutSubviews() sets those. The
// identifiers given here are what connectOutlets() searches for, so both must use the same ones.
// Siblings added later lie on top, which makes the order of the additions matter.
std::shared_ptr<View> KVBandPairingModeViewController::buildLayout() {
  auto root = View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::white());
  auto outer = plain(kOuterId);
  auto title = label(kTitleId, base::localized("pairing_wear_zentrix"));
  title->setFont(KVAppFonts::systemFontOfSize(20));
  title->setNumberOfLines(2);
  outer->addSubview(title);
  auto subtitle = label(kSubtitleId, "");
  subtitle->setNumberOfLines(0);
  outer->addSubview(subtitle);

  auto choice = plain(kChoiceId);
  auto wrist = plain(kWristViewId);
  // From back to front: the circle's line, the hand, then the hand with the band.
  wrist->addSubview(plain(kWristLineId));
  wrist->addSubview(picture(kHandImageId, "wearing manner_hand"));
  wrist->addSubview(picture(kHandBandImageId, "wearing manner_hand_band"));
  choice->addSubview(wrist);
  auto neck = plain(kNeckViewId);
  neck->addSubview(plain(kNeckLineId));
  neck->addSubview(picture(kNeckImageId, "wearing manner_neck"));
  choice->addSubview(neck);
  choice->addSubview(label(kWristLabelId, base::localized("pairing_wear_wrist_choice")));
  choice->addSubview(label(kNeckLabelId, base::localized("pairing_wear_neck_choice")));
  // Added after the pictures and labels, so that the buttons lie over them and receive the taps
  // for a whole half.
  choice->addSubview(button(kWristButtonId));
  choice->addSubview(button(kNeckButtonId));
  outer->addSubview(choice);

  auto result = plain(kResultViewId);
  result->addSubview(picture(kResultImageId, nullptr));
  result->addSubview(picture(kResultNeckImageId, nullptr));
  outer->addSubview(result);

  auto tips = label(kTipsId, base::localized("pairing_wear_tips"));
  tips->setFont(KVAppFonts::systemFontOfSize(13));
  tips->setTextColor(KVAppColor::kvLightGrayTextColor());
  tips->setNumberOfLines(0);
  outer->addSubview(tips);

  auto bottom = plain(kBottomViewId);
  auto save = button(kSaveId);
  save->setTitle(base::localized("public_save"), platform::ui::ControlState::normal);
  save->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  save->setBackgroundColor(KVAppColor::kvAppTintColor());
  // Half the height, 22 of 44, gives the button fully round ends.
  save->layer()->setCornerRadius(kSaveHeight / 2);
  save->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  bottom->addSubview(save);
  outer->addSubview(bottom);

  auto back = button(kBackId);
  back->setTitle(base::localized("pairing_wear_back"), platform::ui::ControlState::normal);
  back->setTitleColor(KVAppColor::kvLightGrayTextColor(), platform::ui::ControlState::normal);
  outer->addSubview(back);
  root->addSubview(outer);
  return root;
}

void KVBandPairingModeViewController::connectOutlets() {
  const auto& root = view();
  outerContainer = outlet<View>(root, kOuterId);
  choiceContainer = outlet<View>(root, kChoiceId);
  wristView = outlet<View>(root, kWristViewId);
  wristLineView = outlet<View>(root, kWristLineId);
  neckView = outlet<View>(root, kNeckViewId);
  neckLineView = outlet<View>(root, kNeckLineId);
  resultView = outlet<View>(root, kResultViewId);
  bottomView = outlet<View>(root, kBottomViewId);
  titleLabel = outlet<platform::ui::Label>(root, kTitleId);
  resultSubtitleLabel = outlet<platform::ui::Label>(root, kSubtitleId);
  wristLabel = outlet<platform::ui::Label>(root, kWristLabelId);
  neckLabel = outlet<platform::ui::Label>(root, kNeckLabelId);
  tipsLabel = outlet<platform::ui::Label>(root, kTipsId);
  handImageView = outlet<platform::ui::ImageView>(root, kHandImageId);
  handBandImageView = outlet<platform::ui::ImageView>(root, kHandBandImageId);
  neckImageView = outlet<platform::ui::ImageView>(root, kNeckImageId);
  resultImageView = outlet<platform::ui::ImageView>(root, kResultImageId);
  resultNeckImageView = outlet<platform::ui::ImageView>(root, kResultNeckImageId);
  wristButton = outlet<platform::ui::Button>(root, kWristButtonId);
  neckButton = outlet<platform::ui::Button>(root, kNeckButtonId);
  saveButton = outlet<platform::ui::Button>(root, kSaveId);
  backButton = outlet<platform::ui::Button>(root, kBackId);
}

void KVBandPairingModeViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  setAllowLeftSwipe(false);
  // Must come before the tap handlers and resetHiddenViews(), which both work on the outlets. The
  // handlers get a weak pointer, so they do not keep the screen alive.
  connectOutlets();
  auto weak = weakSelfAs<KVBandPairingModeViewController>();
  looks::onTap(wristButton, weak, &KVBandPairingModeViewController::wristClick);
  looks::onTap(neckButton, weak, &KVBandPairingModeViewController::neckClick);
  looks::onTap(backButton, weak, &KVBandPairingModeViewController::returnClick);
  looks::onTap(saveButton, weak, &KVBandPairingModeViewController::saveClick);
  resetHiddenViews();
}

// Puts the screen into its state before a choice and picks the title's measures for the device and
// language. Both have to happen before the first layout, which reads titleLayout_ and measures the
// subtitle, and which is not repeated.
void KVBandPairingModeViewController::resetHiddenViews() {
  fade({resultSubtitleLabel, resultImageView, resultNeckImageView, bottomView, backButton}, 0);
  // Hidden as well as transparent: choose() shows the container again while its pictures still
  // have alpha 0, and returnClick() hides it at its very end.
  if (resultView) resultView->setHidden(true);
  if (saveButton) saveButton->setEnabled(false);

  // The subtitle holds the neck tip from the start, so that the layout can measure its height. It
  // is faded in just for a neck choice.
  if (resultSubtitleLabel) {
    platform::graphics::TextAttributes attributes;
    attributes.font = KVAppFonts::systemFontOfSize(14);
    attributes.foregroundColor = KVAppColor::kvLightGrayTextColor();
    platform::graphics::ParagraphStyle paragraph;
    paragraph.lineSpacing = 5;
    paragraph.alignment = platform::graphics::TextAlignment::center;
    attributes.paragraphStyle = paragraph;
    resultSubtitleLabel->setAttributedText(
        platform::graphics::AttributedString(base::localized("pairing_wear_neck_tip"), attributes));
  }

  const int64_t language = KVAPPLanguage::getCurrentAppLanguage();
  const bool small = KVDeviceHelper::deviceHas3Point5InchScreen() || KVDeviceHelper::deviceHas4InchScreen();
  if (KVDeviceHelper::deviceHas3Point5InchScreen()) {
    titleLayout_.titleBottom = 16;
    titleLayout_.titleTop = 30;
  }
  // Comes after the 3.5-inch case and overrides it. In English or Korean the title ends at 30 + 55
  // = 85, and the choices start at 85 - 5 + 40 = 120 on a 3.5-inch screen and at 85 + 5 + 40 = 130
  // on a 4-inch one.
  if (small && (language == KVAppLanguageCodeEnglish || language == KVAppLanguageCodeKorean)) {
    titleLayout_.titleAtBottom = true;
    titleLayout_.subtitleLeft = 43;
    titleLayout_.subtitleRight = 43;
    titleLayout_.titleBottom = KVDeviceHelper::deviceHas3Point5InchScreen() ? -5 : 5;
    titleLayout_.titleTop = 30;
    titleLayout_.titleHeight = 55;
  }
  if (language == KVAppLanguageCodeEnglish &&
      (KVDeviceHelper::deviceHas5Point5InchScreen() || KVDeviceHelper::deviceHas4Point7InchScreen())) {
    titleLayout_.titleHeight = 55;
  }
  view()->setNeedsLayout();
}

// Creates the ring around each choice and the masks that cut the pictures to the same oval. The
// layers copy the bounds they find here and do not follow later changes, so the frames must be
// final before this runs.
void KVBandPairingModeViewController::drawCircles() {
  auto circle = [](const std::shared_ptr<View>& lineView, double drop) {
    auto layer = platform::ui::ShapeLayer::create();
    layer->setFrame(lineView->bounds());
    layer->setPath(circleIn(lineView->bounds(), drop));
    layer->setFillColor(std::nullopt);
    layer->setLineWidth(2);
    layer->setStrokeColor(UIColorExtension::colorWithHEXStr("C1C1C1"));
    lineView->layer()->addSublayer(layer);
    return layer;
  };
  auto mask = [](const std::shared_ptr<platform::ui::ImageView>& image, double drop) {
    auto layer = platform::ui::ShapeLayer::create();
    layer->setFrame(image->bounds());
    layer->setPath(circleIn(image->bounds(), drop));
    layer->setFillColor(platform::ui::Color::black());
    image->layer()->setMask(layer);
    return layer;
  };
  if (wristLineView) wristRoundLineLayer = circle(wristLineView, 0);
  if (neckLineView) neckRoundLineLayer = circle(neckLineView, kNeckCircleDrop);
  // Just the plain hand is masked on the wrist side; the picture with the band is drawn whole.
  if (handImageView) wristMaskLayer = mask(handImageView, 0);
  // The neck picture is laid 40 lower: the centred oval of its own bounds is
  // the neck circle on screen.
  if (neckImageView) neckMaskLayer = mask(neckImageView, 0);
}

void KVBandPairingModeViewController::viewDidLayoutSubviews() {
  // Laid out once: afterwards the choices move by animation only.
  if (circlesDrawn_) return;
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  if (outerContainer) outerContainer->setFrame(bounds);
  const TitleLayout& t = titleLayout_;
  if (titleLabel) {
    const double w = width - 2 * kSideMargin;
    // With the text at the bottom, the label shrinks onto its text from above.
    const double h = t.titleAtBottom ? std::min(t.titleHeight, titleLabel->sizeThatFits({w, 0}).height) : t.titleHeight;
    // The lower edge stays at titleTop + titleHeight whatever the text needs. With 30 and 55, a
    // text 24 high gets y = 30 + 55 - 24 = 61 and still ends at 85.
    titleLabel->setFrame(Rect::make(kSideMargin, t.titleTop + t.titleHeight - h, w, h));
  }
  const double titleBottom = t.titleTop + t.titleHeight;
  if (resultSubtitleLabel) {
    const double w = width - t.subtitleLeft - t.subtitleRight;
    resultSubtitleLabel->setFrame(
        Rect::make(t.subtitleLeft, titleBottom + 4, w, resultSubtitleLabel->sizeThatFits({w, 0}).height));
  }
  // The local titleBottom is the title's lower edge, while t.titleBottom is an extra gap that can
  // be negative and pulls the choices up.
  const double choiceTop = titleBottom + t.titleBottom + 40;
  if (choiceContainer) choiceContainer->setFrame(Rect::make(0, choiceTop, width, kChoiceHeight));
  const double half = width / 2;
  auto lay = [&](const std::shared_ptr<View>& choice, const std::shared_ptr<View>& line, double left) {
    if (!choice) return;
    choice->setFrame(Rect::make(left, 0, half, kChoiceViewHeight));
    if (line) line->setFrame(Rect::make(0, 0, half, kChoiceViewHeight));
  };
  // Each choice takes half the width: on 320 points the wrist lies from 0 to 160 and the neck from
  // 160 to 320.
  lay(wristView, wristLineView, 0);
  lay(neckView, neckLineView, half);
  // The pictures fill their choice, as the circles do, so that mask and circle
  // match; the neck's sits as much lower as its circle does.
  const Rect pictureFrame = Rect::make(0, 0, half, kChoiceViewHeight);
  for (const auto& image : {handImageView, handBandImageView}) {
    if (image) image->setFrame(pictureFrame);
  }
  if (neckImageView) neckImageView->setFrame(Rect::make(0, kNeckCircleDrop, half, kChoiceViewHeight));
  if (wristLabel) wristLabel->setFrame(Rect::make(0, kChoiceViewHeight + 8, half, kLabelHeight));
  if (neckLabel) neckLabel->setFrame(Rect::make(half, kChoiceViewHeight + 8, half, kLabelHeight));
  // 220 high, so a button also covers the label under its picture, which ends at 180 + 8 + 24 =
  // 212.
  if (wristButton) wristButton->setFrame(Rect::make(0, 0, half, kChoiceHeight));
  if (neckButton) neckButton->setFrame(Rect::make(half, 0, half, kChoiceHeight));

  // A centred square of at most 240: a width of 320 gives min(288, 240) = 240 with 40 left on
  // either side. Both result pictures fill it, one over the other.
  const double resultSide = std::min(width - 2 * kSideMargin, 240.0);
  if (resultView)
    resultView->setFrame(Rect::make((width - resultSide) / 2, (height - resultSide) / 2, resultSide, resultSide));
  for (const auto& image : {resultImageView, resultNeckImageView}) {
    if (image) image->setFrame(Rect::make(0, 0, resultSide, resultSide));
  }
  if (bottomView) bottomView->setFrame(Rect::make(0, height - kBottomHeight, width, kBottomHeight));
  if (saveButton) {
    saveButton->setFrame(
        Rect::make(kSideMargin * 2, (kBottomHeight - kSaveHeight) / 2, width - 4 * kSideMargin, kSaveHeight));
  }
  if (backButton) backButton->setFrame(Rect::make(8, 20, 64, 44));
  if (tipsLabel) {
    const double w = width - 2 * kSideMargin;
    const double h = tipsLabel->sizeThatFits({w, 0}).height;
    // Above the save strip, clear of the result pictures.
    tipsLabel->setFrame(Rect::make(kSideMargin, height - kBottomHeight - 16 - h, w, h));
  }
  // Last, because the layers take over the bounds set above. The flag is raised after the layers
  // exist, as choose() takes it as proof that it can use them.
  drawCircles();
  circlesDrawn_ = true;
}

// A scale animation that keeps its final value on screen instead of falling back when it ends. The
// layer's own transform stays unchanged, so the look lasts until the animation is removed or
// another is added under the same key. That is why each step starts from the factor the last one
// ended with.
std::shared_ptr<platform::ui::BasicAnimation>
KVBandPairingModeViewController::basicScaleAnimationFromValueToValueDuration(float from, float to, double duration) {
  auto animation = platform::ui::BasicAnimation::withKeyPath("transform.scale");
  animation->fromValue = static_cast<double>(from);
  animation->toValue = static_cast<double>(to);
  animation->duration = duration;
  animation->removedOnCompletion = false;
  animation->fillMode = platform::ui::FillMode::forwards;
  return animation;
}

void KVBandPairingModeViewController::setChoiceButtonsEnabled(bool enabled) {
  if (wristButton) wristButton->setEnabled(enabled);
  if (neckButton) neckButton->setEnabled(enabled);
}

void KVBandPairingModeViewController::wristClick() { choose(true); }
void KVBandPairingModeViewController::neckClick() { choose(false); }

// Moves the chosen side to the middle while the rest fades, then enlarges it and swaps it for the
// result pictures. The completions run later, so they hold weak pointers and copies, while the
// blocks that capture by reference need to run before animate() returns.
void KVBandPairingModeViewController::choose(bool wrist) {
  // The circles come with the first layout; a choice before it lays out first.
  if (!circlesDrawn_) view()->layoutIfNeeded();
  // If even a forced layout brought no layers, nothing has been changed yet and the tap has no
  // effect; the code below uses the layers without null checks.
  if (!circlesDrawn_) return;
  pairWay_ = wrist ? kHand : kNecklace;
  isClickWrist_ = wrist;
  setChoiceButtonsEnabled(false);
  if (backButton) backButton->setEnabled(false);

  const auto chosen = wrist ? wristView : neckView;
  const auto other = wrist ? neckView : wristView;
  const auto line = wrist ? wristRoundLineLayer : neckRoundLineLayer;
  // For the wrist this is how far its centre lies below the middle of the screen, negative when it
  // lies above. With the choices at 130 and a screen 568 high it is 130 + 90 - 284 = -64, and
  // subtracting that moves the view 64 down. It is kept in a member because returnClick() has to
  // undo exactly this move.
  distance_ = choiceContainer->frame().origin.y + outerContainer->frame().origin.y + chosen->center().y -
              view()->center().y - (wrist ? 0 : kNeckCircleDrop);

  auto weak = weakSelfAs<KVBandPairingModeViewController>();
  View::animate(
      kChooseFade, linear(),
      [&] {
        fade({titleLabel, other, wristLabel, neckLabel}, 0);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        // The back button becomes visible early but stays disabled until the last step of the
        // chain.
        View::animate(kChooseFade, [self] { fade({self->backButton}, 1); });
      });

  // The ring and the pictures inside it grow by the same factor in the same time, so they keep
  // matching while the view moves.
  line->addAnimation(basicScaleAnimationFromValueToValueDuration(1, kChosenScale, kMove), "roundLineAnimation");
  if (wrist) {
    handImageView->layer()->addAnimation(basicScaleAnimationFromValueToValueDuration(1, kChosenScale, kMove),
                                         "handImageViewAnimation");
    handBandImageView->layer()->addAnimation(basicScaleAnimationFromValueToValueDuration(1, kChosenScale, kMove),
                                             "handBandImageViewAnimation");
  } else {
    neckImageView->layer()->addAnimation(basicScaleAnimationFromValueToValueDuration(1, kChosenScale, kMove),
                                         "neckImageViewAnimation");
  }

  const double distance = distance_;
  View::animate(
      kMove, linear(),
      [&] {
        auto centre = chosen->center();
        chosen->setCenter({centre.x, centre.y - distance});
      },
      [weak, wrist](bool) {
        auto self = weak.lock();
        if (!self) return;
        // Showing the container causes no flash, since both pictures in it still have alpha 0.
        self->resultView->setHidden(false);
        if (wrist) {
          // The oval opening over the picture widens together with the ring, which is fading out
          // at the same time.
          self->wristMaskLayer->addAnimation(basicScaleAnimationFromValueToValueDuration(1, kWristMaskScale, kGrow),
                                             "wristMaskAnimation");
        } else {
          self->neckMaskLayer->addAnimation(basicScaleAnimationFromValueToValueDuration(1, kNeckMaskScale, kGrow),
                                            "neckMaskAnimation");
        }
        (wrist ? self->wristRoundLineLayer : self->neckRoundLineLayer)
            ->addAnimation(basicScaleAnimationFromValueToValueDuration(kChosenScale, 2, kGrow), "roundLineAnimation");
        // The title can be replaced unseen: it faded out within 0.1 s and the move before this
        // step took 0.21.
        self->titleLabel->setText(base::localized(wrist ? "pairing_wear_wrist" : "pairing_wear_neck"));
        self->resultImageView->setImage(
            imageNamed(wrist ? "wearing manner_hand_band_p" : "wearing manner_neck_band_p"));
        self->resultNeckImageView->setImage(imageNamed(wrist ? "wearing manner_hand_p" : "wearing manner_neck_p"));

        View::animate(kGrow, [self, wrist] { fade({wrist ? self->wristLineView : self->neckLineView}, 0); });
        // These groups start together and differ just in length. For the wrist, both hand pictures
        // go in 0.1 s while both result pictures come in 0.13. For the neck, the first result
        // picture comes in the 0.1 group and the second in the 0.13 one.
        View::animate(kSwapFirst, [self, wrist] {
          if (wrist) {
            fade({self->handImageView, self->handBandImageView}, 0);
          } else {
            fade({self->neckImageView}, 0);
            fade({self->resultImageView}, 1);
          }
        });
        View::animate(kSwapSecond, [self, wrist] {
          if (wrist) {
            fade({self->resultImageView, self->resultNeckImageView}, 1);
          } else {
            fade({self->resultNeckImageView}, 1);
          }
        });
        View::animate(
            kFadeIn,
            [self, wrist] {
              fade({self->bottomView, self->titleLabel}, 1);
              if (!wrist) fade({self->resultSubtitleLabel}, 1);
            },
            [weak](bool) {
              auto again = weak.lock();
              if (!again) return;
              // Enabled at the end of the chain, so that neither going back nor saving can start
              // while the views are still moving.
              again->backButton->setEnabled(true);
              again->saveButton->setEnabled(true);
            });
      });
}

// Plays choose() backwards: the result shrinks and gives way to the choice pictures, then the
// chosen side slides back and everything else fades in. The choice buttons, disabled since the
// choice, stay so until the last completion.
void KVBandPairingModeViewController::returnClick() {
  // Before a first choice there is no distance to undo, and the layers used below may not exist.
  if (!pairWay_) return;
  if (backButton) backButton->setEnabled(false);
  if (saveButton) saveButton->setEnabled(false);
  const bool wrist = isClickWrist_;
  const auto chosenMask = wrist ? wristMaskLayer : neckMaskLayer;
  const auto line = wrist ? wristRoundLineLayer : neckRoundLineLayer;
  // The wrist's mask starts its return from the neck's factor too.
  chosenMask->addAnimation(basicScaleAnimationFromValueToValueDuration(kNeckMaskScale, 1, kGrow),
                           wrist ? "wristMaskAnimation" : "neckMaskAnimation");
  // Begins at 2, where choose() left the ring, and replaces that animation under the same key, so
  // the ring does not jump.
  line->addAnimation(basicScaleAnimationFromValueToValueDuration(2, kChosenScale, kGrow), "roundLineAnimation");

  View::animate(kGrow, [this, wrist] { fade({wrist ? wristLineView : neckLineView}, 1); });
  View::animate(kSwapSecond, [this] { fade({resultNeckImageView}, 0); });
  View::animate(kSwapFirst, [this, wrist] {
    if (wrist) {
      fade({handImageView, handBandImageView}, 1);
    } else {
      fade({neckImageView}, 1);
    }
    fade({resultImageView}, 0);
  });
  auto weak = weakSelfAs<KVBandPairingModeViewController>();
  View::animate(
      kFadeIn,
      [this] {
        // After a wrist choice the subtitle is already transparent, so including it changes
        // nothing.
        fade({bottomView, titleLabel, resultSubtitleLabel}, 0);
      },
      [weak, wrist](bool) {
        auto self = weak.lock();
        if (!self) return;
        // The first title returns while the label is transparent, and fades in with the choices
        // below.
        self->titleLabel->setText(base::localized("pairing_wear_zentrix"));
        auto line = wrist ? self->wristRoundLineLayer : self->neckRoundLineLayer;
        line->addAnimation(basicScaleAnimationFromValueToValueDuration(kChosenScale, 1, kMove), "roundLineAnimation");
        if (wrist) {
          self->handImageView->layer()->addAnimation(
              basicScaleAnimationFromValueToValueDuration(kChosenScale, 1, kMove), "handImageViewAnimation");
          self->handBandImageView->layer()->addAnimation(
              basicScaleAnimationFromValueToValueDuration(kChosenScale, 1, kMove), "handBandImageViewAnimation");
        } else {
          self->neckImageView->layer()->addAnimation(
              basicScaleAnimationFromValueToValueDuration(kChosenScale, 1, kMove), "neckImageViewAnimation");
        }
        const auto chosen = wrist ? self->wristView : self->neckView;
        const double distance = self->distance_;
        // Adds the distance that choose() subtracted, so -64 moves the view 64 up again and its
        // centre ends where the layout had put it.
        View::animate(kMove, linear(), [chosen, distance] {
          auto centre = chosen->center();
          chosen->setCenter({centre.x, centre.y + distance});
        });
        View::animate(
            kMove,
            [self] {
              fade({self->titleLabel, self->wristView, self->neckView, self->wristLabel, self->neckLabel}, 1);
            },
            [weak, wrist](bool) {
              auto again = weak.lock();
              if (!again) return;
              const auto layers =
                  wrist ? std::vector<std::shared_ptr<platform::ui::Layer>>{again->wristRoundLineLayer,
                                                                            again->wristMaskLayer,
                                                                            again->handImageView->layer(),
                                                                            again->handBandImageView->layer()}
                        : std::vector<std::shared_ptr<platform::ui::Layer>>{
                              again->neckRoundLineLayer, again->neckMaskLayer, again->neckImageView->layer()};
              // The finished animations still hold their final values. Those are now all 1, the
              // layers' own scale, so removing them shows no jump and leaves nothing behind for
              // the next choice.
              for (const auto& layer : layers) layer->removeAllAnimations();
              again->resultView->setHidden(true);
              // Enabled last, once the animations are gone and the result is hidden, so that a new
              // choice starts from the resting state.
              again->setChoiceButtonsEnabled(true);
            });
        View::animate(kChooseFade, [self] { fade({self->backButton}, 0); });
      });
}

void KVBandPairingModeViewController::saveClick() {
  // The block gets the choice before the screen is popped. Without a block or a choice nothing is
  // reported, but the screen still closes.
  if (saveBlock_ && pairWay_) saveBlock_(*pairWay_);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(false);
}
