/*
 * Lets the user fit a photo into a square and passes the captured square on. The photo and other
 * inputs are set before the screen appears, and each appearance hands the photo to the square
 * scroll view. The next button then takes one of two ways, chosen by cropPhotoType_: type 0 pushes
 * a watermark editor with the square, share info and location, while other types post the square
 * as a notification and go back to the form that wanted it.
 */
#include "screens/common/KVCropPictureViewController.h"

#include <algorithm>
#include <any>
#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "screens/common/PhotoPickerLayout.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OpenScreen.h"

namespace {

using platform::ui::Color;
using platform::ui::Rect;

constexpr const char* kTable = "RunLocalizable";

// Never freed, so shareInfo() can return a reference even when nothing was set.
const base::json& emptyJson() {
  static const base::json* empty = new base::json();
  return *empty;
}

// A dark veil over the part of the photo outside the square; touches pass.
void addVeil(platform::ui::View& root, const Rect& frame) {
  auto veil = platform::ui::View::create(frame);
  veil->setBackgroundColor(Color::fromWhite(0, 0.6));
  veil->setUserInteractionEnabled(false);
  root.addSubview(veil);
}

}  // namespace

KVCropPictureViewController::KVCropPictureViewController() = default;

const base::json& KVCropPictureViewController::shareInfo() const { return shareInfo_ ? *shareInfo_ : emptyJson(); }

void KVCropPictureViewController::setShareInfo(const base::json& shareInfo) {
  shareInfo_ = std::make_shared<const base::json>(shareInfo);
}

void KVCropPictureViewController::loadView() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(Color::black());
  root->setClipsToBounds(true);
  const Rect bounds = root->bounds();
  const double side = bounds.size.width;
  // Centres a square of full width in the space below the bar. If the bar were 64 high, a 375 by
  // 667 screen would leave 228 points, so the square would start at 64 + 114 = 178. On a screen
  // too short for it, the square starts right at the bar.
  const double top = screens::common::photopicker::kBarHeight +
                     std::max(0.0, (bounds.size.height - screens::common::photopicker::kBarHeight - side) / 2);
  sqImgView = KVSquareImageScrollView::create(Rect::make(0, top, side, side));
  sqImgView->setAccessibilityIdentifier("sqImgView");
  root->addSubview(sqImgView);
  // The order of adding sets what lies on top: the veils cover any part of the photo that reaches
  // outside the square, and the title bar, added later, stays clear of the upper veil.
  addVeil(*root, Rect::make(0, 0, side, top));
  addVeil(*root, Rect::make(0, top + side, side, std::max(0.0, bounds.size.height - top - side)));
  auto titleBar = KVNavigationBarView::titleBar(root->bounds().size.width, {}, {.bar = "titleBar"},
                                                screens::common::photopicker::kTitleBarLook);
  root->addSubview(titleBar.bar);
  auto bar = titleBar.bar;
  titleLbl = titleBar.title;
  // Weak, because the controller owns the buttons whose handlers use it.
  auto crop = [weak = weakSelfAs<KVCropPictureViewController>()] { return weak.lock(); };
  backBtn = screens::common::photopicker::addBarButton(*bar, false, [crop] {
    if (auto self = crop()) self->onBackBtn();
  });
  backBtn->setAccessibilityIdentifier("backBtn");
  screens::common::photopicker::setButtonTitle(*backBtn, "<");
  nextBtn = screens::common::photopicker::addBarButton(*bar, true, [crop] {
    if (auto self = crop()) self->onNextBtn();
  });
  nextBtn->setAccessibilityIdentifier("nextBtn");
  setView(root);
}

void KVCropPictureViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, true);
  titleLbl->setText(base::localized("run_watermark_lbl_crop", kTable));
  screens::common::photopicker::setButtonTitle(*nextBtn, base::localized("run_watermark_lbl_next", kTable));
  // Done at each appearance, so coming back from the editor hands the photo over anew.
  sqImgView->displayImage(squareImg_);
}

void KVCropPictureViewController::onBackBtn() {
  sqImgView->clear();
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVCropPictureViewController::onNextBtn() {
  if (!sqImgView->imageView()) {
    platform::Console::write("KVCropPictureViewController: no photo to crop");
    return;
  }
  auto navigation = navigationController();
  if (cropPhotoType_ == 0) {
    // The editor is made from its class name, so this screen depends only on the inputs interface.
    // That interface is looked up at run time, and an editor lacking it is logged and not shown.
    std::shared_ptr<ViewController> editor =
        ui::makeScreen(kWatermarkEditorClassName, "KVCropPictureViewController: no watermark editor");
    if (!editor) return;
    auto* inputs = dynamic_cast<KVMakeWatermarkInputs*>(editor.get());
    if (!inputs) {
      platform::Console::write(std::string("KVCropPictureViewController: a ") + editor->className() +
                               " takes no watermark inputs");
      return;
    }
    // Captured only once there is an editor able to take it.
    std::shared_ptr<const platform::graphics::Image> square = sqImgView->captureImage();
    if (!square) return;
    // The inputs go in before the push, so they are in place when the editor's view loads.
    inputs->setShareInfo(shareInfo());
    inputs->setSquareImg(square);
    inputs->setLocationStr(locationStr_);
    if (navigation) navigation->pushViewController(editor, true);
    return;
  }
  std::shared_ptr<const platform::graphics::Image> square = sqImgView->captureImage();
  if (!square) return;
  // Posted ahead of the navigation check, so listeners receive the square even if there is no
  // stack to go back through.
  base::NotificationCenter::defaultCenter().postNotificationNameObject(kNotificationCameraImageGet, square);
  if (!navigation) return;
  // A copy: the pop changes the stack.
  const std::vector<std::shared_ptr<ViewController>> stack = navigation->viewControllers();
  // The search runs from the root upwards and stops at the first match. With home, form, albums,
  // grid, crop it pops to entry 1, removing the three above it. If nothing matches, this screen
  // stays.
  for (const auto& controller : stack) {
    if (controller->isKindOfClass(kProfileFormClassName) || controller->isKindOfClass(kMemberEditorClassName)) {
      navigation->popToViewController(controller, true);
      return;
    }
  }
}
