/*
 * Asks whether to go on using the call reminder and acts on the answer. Going on writes the stored
 * delay to the band on the band queue, saves the profile from the result of the wait that follows,
 * and returns to the main queue to close the screen. Declining closes the screen first and then
 * saves the profile as false, without writing to the band. The layout works from two scaled sizes
 * that viewDidLoad sets.
 */
#include "screens/devices/KVReminderRecoverViewController.h"

#include <algorithm>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/KVFunctionReminderHelper.h"
#include "screens/devices/detail/Looks.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

constexpr double kSide = 30;
constexpr double kGap = 12;
constexpr double kImageGap = 32;
constexpr double kImageSide = 160;

}  // namespace

std::shared_ptr<platform::ui::View> KVReminderRecoverViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::white());
  auto title = looks::centredLabel(kTitleId);
  title->setNumberOfLines(0);
  root->addSubview(title);
  auto subTitle = platform::ui::Label::create();
  subTitle->setAccessibilityIdentifier(kSubTitleId);
  subTitle->setTextColor(KVAppColor::kvLightGrayTextColor());
  subTitle->setTextAlignment(platform::ui::TextAlignment::center);
  subTitle->setNumberOfLines(0);
  root->addSubview(subTitle);
  auto image = platform::ui::ImageView::create();
  image->setAccessibilityIdentifier(kImageId);
  image->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  image->setImage(looks::imageNamed(kImage));
  root->addSubview(image);
  for (const char* id : {kDoNotUseId, kUseId}) {
    auto button = platform::ui::Button::create();
    button->setAccessibilityIdentifier(id);
    const bool use = id == kUseId;
    button->setBackgroundColor(use ? KVAppColor::kvAppTintColor() : KVAppColor::kvLightWhiteBackgroundColor());
    button->setTitleColor(use ? platform::ui::Color::white() : KVAppColor::kvDarkTextColor(),
                          platform::ui::ControlState::normal);
    button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
    button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
    root->addSubview(button);
  }
  return root;
}

void KVReminderRecoverViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  labelTitle = outlet<platform::ui::Label>(root, kTitleId);
  labelSubTitle = outlet<platform::ui::Label>(root, kSubTitleId);
  imageView = outlet<platform::ui::ImageView>(root, kImageId);
  buttonUse = outlet<platform::ui::Button>(root, kUseId);
  buttonDoNotUse = outlet<platform::ui::Button>(root, kDoNotUseId);
  if (labelTitle) {
    labelTitle->setText(base::localized("functionRemind_callRemind_goOn"));
    labelTitle->setFont(KVAppFonts::systemFontOfSize(17));
  }
  if (labelSubTitle) {
    labelSubTitle->setText(base::localized("functionRemind_callRemind_goOnText"));
    labelSubTitle->setFont(KVAppFonts::systemFontOfSize(15));
  }
  // The screen owns both buttons, so their actions refer to it weakly; a strong capture would form
  // a cycle.
  auto weak = weakSelfAs<KVReminderRecoverViewController>();
  if (buttonDoNotUse) {
    buttonDoNotUse->setTitle(base::localized("functionRemind_noUse"), platform::ui::ControlState::normal);
    buttonDoNotUse->addAction([weak] {
      if (auto self = weak.lock()) self->buttonDoNotUseTapped();
    });
  }
  if (buttonUse) {
    buttonUse->setTitle(base::localized("functionRemind_goonUse"), platform::ui::ControlState::normal);
    buttonUse->addAction([weak] {
      if (auto self = weak.lock()) self->buttonUseTapped();
    });
  }
  // Scaled once here and only read by viewDidLayoutSubviews; until then both are not yet set for
  // this screen.
  labelTitleTopConstraint = looks::scaled(kTitleTop);
  bottomButtonsContainerHeightConstraint = looks::scaled(kButtonsHeight);
}

void KVReminderRecoverViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  looks::defaultStatusBar();
}

// Places the texts from the top down, with y carrying the end of one view plus a gap to the next,
// and the buttons from the bottom up. The image gets what is left between them, so longer
// translated texts shrink it and do not push the buttons away.
void KVReminderRecoverViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double textWidth = std::max(0.0, width - 2 * kSide);
  double y = labelTitleTopConstraint;
  if (labelTitle) y = looks::placeWrappedLabel(labelTitle.get(), kSide, y, textWidth) + kGap;
  if (labelSubTitle) y = looks::placeWrappedLabel(labelSubTitle.get(), kSide, y, textWidth) + kImageGap;
  const double buttonsTop = bounds.size.height - bottomButtonsContainerHeightConstraint;
  if (imageView) {
    // Take a scaled side of 160, y at 300 and the buttons at 460: the room is 460 - 32 - 300 =
    // 128, so the image is 128 square. With y at 440 the room is -12 and the side becomes 0.
    const double side = std::max(0.0, std::min(looks::scaled(kImageSide), buttonsTop - kImageGap - y));
    imageView->setFrame(Rect::make((width - side) / 2, y, side, side));
  }
  if (buttonDoNotUse)
    buttonDoNotUse->setFrame(Rect::make(0, buttonsTop, width / 2, bottomButtonsContainerHeightConstraint));
  if (buttonUse)
    buttonUse->setFrame(Rect::make(width / 2, buttonsTop, width / 2, bottomButtonsContainerHeightConstraint));
}

void KVReminderRecoverViewController::buttonUseTapped() {
  // Read before the work is queued and captured by value, so the band gets the delay that was
  // stored at the tap.
  const int64_t delay = KVFunctionReminderHelper::integerValue(KVBandInfo::defaultBandInfo()->getPhoneCallNotify());
  ZRProgressHUD::showHUDWithStatus(base::localized("clock_saving"));
  // Held strongly on purpose, unlike in the button actions: the screen has to live until the band
  // work ends so that it can be dismissed. The reference goes away with the queued block, so no
  // cycle remains.
  auto self = selfAs<KVReminderRecoverViewController>();
  BandLogicBase::bandQueue()->async([self, delay] {
    (void)BandLogic::shareInstance()->setupLogic()->writePhoneCallNotifyWithTime(delay);
    // The value returned by the wait is what gets saved; the result of the write before it is
    // dropped. The write must come first, as the wait is for what follows from it.
    KVFunctionReminderHelper::savePhoneCallProfile(KVFunctionReminderHelper::waitPhoneCallSubscribeNotify());
    // The band queue waits until the prompt has gone.
    platform::mainQueue().sync([self] {
      ZRProgressHUD::dismiss();
      self->dismissViewControllerAnimated(true);
    });
  });
}

void KVReminderRecoverViewController::buttonDoNotUseTapped() {
  // Saved in the completion, so the profile changes only after the screen has gone. The lambda
  // captures nothing and therefore does not need the screen to be alive.
  dismissViewControllerAnimated(true, [] { KVFunctionReminderHelper::savePhoneCallProfile(false); });
}
