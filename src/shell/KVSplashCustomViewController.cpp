/*
 * Shows a splash picture suited to the phone's screen and then sends the user to sign-in, profile
 * completion or the main screens. buildLayout creates the view tree with identifiers, and
 * viewDidLoad looks the views and constraints up by them, fills them and starts observing
 * background and foreground changes. Routing sits in reloadSplashAd, reached when the view appears
 * and again on return to the foreground. Going to the background reveals the greeting and label
 * and shifts the picture by changing constraint constants.
 */
#include "shell/KVSplashCustomViewController.h"

#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "shell/KVAppDelegateServices.h"
#include "shell/KVLoginManger.h"
#include "shell/KVSplashImageManger.h"
#include "shell/KVSplashViewController.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"

namespace {

using platform::ui::LayoutConstraint;
using Attribute = LayoutConstraint::Attribute;

// These identifiers are the only link between buildLayout and the lookups in viewDidLoad; both
// sides must use the same constant.
constexpr const char* kAnimationId = "splash.animation";
constexpr const char* kGreetingId = "splash.greeting";
constexpr const char* kBottomLabelId = "splash.bottom";
constexpr const char* kIconTopId = "splash.icon.top";
constexpr const char* kIconWidthId = "splash.icon.width";
constexpr const char* kIconHeightId = "splash.icon.height";
constexpr const char* kGreetingImage = "splash_greeting";
// The interface file's greeting, which 5.5-inch phones enlarge.
constexpr double kIconTop = 60, kIconWidth = 110, kIconHeight = 48;
constexpr double kLabelBottom = 28, kLabelHeight = 20;

// Builds the tree back to front: the picture is added first, so the greeting and label lie over
// it.
std::shared_ptr<platform::ui::View> buildLayout() {
  const auto screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::black());
  // The picture is larger than the screen in both of its positions; clipping hides the part that
  // sticks out.
  root->setClipsToBounds(true);

  auto animation = platform::ui::ImageView::create(screen);
  animation->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  animation->setAccessibilityIdentifier(kAnimationId);
  root->addSubview(animation);
  // viewDidLoad later finds these four constraints by their first item and attribute, as they
  // carry no identifier of their own here.
  platform::ui::constraints::pinEdges(root, animation);

  auto greeting = platform::ui::ImageView::create();
  greeting->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  greeting->setAccessibilityIdentifier(kGreetingId);
  // Starts invisible and is first revealed when the app enters the background.
  greeting->setAlpha(0);
  root->addSubview(greeting);
  platform::ui::constraints::pin(root, greeting, Attribute::centerX);
  platform::ui::constraints::pin(root, greeting, Attribute::top, kIconTop)->identifier = kIconTopId;
  platform::ui::constraints::fix(*root, greeting, Attribute::width, kIconWidth, kIconWidthId);
  platform::ui::constraints::fix(*root, greeting, Attribute::height, kIconHeight, kIconHeightId);

  auto label = platform::ui::Label::create();
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setTextColor(platform::ui::Color::white());
  label->setAccessibilityIdentifier(kBottomLabelId);
  root->addSubview(label);
  platform::ui::constraints::pinSides(root, label);
  // A negative constant lifts the label above the bottom edge: on a screen 667 points high it
  // spans 619 to 639.
  platform::ui::constraints::pin(root, label, Attribute::bottom, -kLabelBottom);
  platform::ui::constraints::fix(*root, label, Attribute::height, kLabelHeight);
  return root;
}

}  // namespace

KVSplashCustomViewController::KVSplashCustomViewController() : KVBaseViewController(kNibName) {}

// The observers were added with this object as their key, so they are dropped together with it.
KVSplashCustomViewController::~KVSplashCustomViewController() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

// Stores the builder under kNibName, the same name the constructor hands to its base class; the
// two must stay equal.
base::Status KVSplashCustomViewController::registerNib() {
  return platform::ui::NibRegistry::shared().registerNib(kNibName, buildLayout);
}

std::string KVSplashCustomViewController::animationImagePath(const std::string& bundle) {
  const char* file = nullptr;
  if (KVDeviceHelper::deviceHas3Point5InchScreen()) {
    file = "/splash_image_3_5@2x.png";
  } else if (KVDeviceHelper::deviceHas4InchScreen()) {
    file = "/splash_image_4_0@2x.png";
  } else if (KVDeviceHelper::deviceHas4Point7InchScreen()) {
    file = "/splash_image_4_7@2x.png";
  } else if (KVDeviceHelper::deviceHas5Point5InchScreen()) {
    file = "/splash_image_5_5@3x.png";
  }
  // With no match the pointer is still null and must not be appended to a string, so an empty path
  // is returned.
  return file ? bundle + file : std::string();
}

void KVSplashCustomViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  animationImageView_ = platform::ui::outlet<platform::ui::ImageView>(root, kAnimationId);
  greetingImageView_ = platform::ui::outlet<platform::ui::ImageView>(root, kGreetingId);
  bottomLabel_ = platform::ui::outlet<platform::ui::Label>(root, kBottomLabelId);
  iconTopConstraint = platform::ui::constraintOutlet(*root, kIconTopId);
  iconWidthConstraint = platform::ui::constraintOutlet(*root, kIconWidthId);
  iconHeightConstraint = platform::ui::constraintOutlet(*root, kIconHeightId);
  // Picks the picture's edge constraints out of the root's list. An edge that is not found leaves
  // its pointer null, which setAnimationEdges skips.
  for (const auto& constraint : root->constraints()) {
    if (constraint->firstItem() != animationImageView_) continue;
    switch (constraint->firstAttribute()) {
      case Attribute::top:
        animationTopConstraint = constraint;
        break;
      case Attribute::left:
        animationLeftConstraint = constraint;
        break;
      case Attribute::right:
        animationRightConstraint = constraint;
        break;
      case Attribute::bottom:
        animationBottomConstraint = constraint;
        break;
      default:
        break;
    }
  }

  if (animationImageView_) {
    const std::string path = animationImagePath(platform::Files::bundleResourceDirectory());
    // An empty path clears the picture, leaving the black background on screens of no class.
    animationImageView_->setImage(path.empty() ? nullptr : platform::graphics::ImageCatalog::contentsOfFile(path));
  }
  if (greetingImageView_) {
    greetingImageView_->setImage(
        platform::graphics::ImageCatalog::shared().named(kGreetingImage, platform::ui::Screen::main().scale()));
  }
  // Enlarges the greeting by about a tenth: 60 becomes 66, 110 becomes 121, and 48 becomes 52.8,
  // rounded to 53.
  if (KVDeviceHelper::deviceHas5Point5InchScreen()) {
    if (iconTopConstraint) iconTopConstraint->setConstant(66);
    if (iconWidthConstraint) iconWidthConstraint->setConstant(121);
    if (iconHeightConstraint) iconHeightConstraint->setConstant(53);
  }
  if (bottomLabel_) {
    bottomLabel_->setFont(KVAppFonts::systemFontOfSize(13));
    bottomLabel_->setText(base::localized("CFBundleDisplayName", "InfoPlist"));
    bottomLabel_->setAlpha(0);
  }
  // The starting position: the picture's extra 6 points lie above the screen and its extra 15 to
  // the left.
  setAnimationEdges(-6, -15, 0, 0);

  auto& center = base::NotificationCenter::defaultCenter();
  // The observers keep only a weak reference, so they do not hold the screen in memory after it
  // has been left.
  std::weak_ptr<KVSplashCustomViewController> weak = weakSelfAs<KVSplashCustomViewController>();
  center.addObserver(this, platform::ui::kApplicationDidEnterBackgroundNotification, [weak](const base::Notification&) {
    if (auto self = weak.lock()) self->applicationDidEnterBackground();
  });
  center.addObserver(this, platform::ui::kApplicationWillEnterForegroundNotification,
                     [weak](const base::Notification&) {
                       if (auto self = weak.lock()) self->applicationWillEnterForeground();
                     });
}

void KVSplashCustomViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
}

// Routing waits until the view is on screen, and happens again each time the view reappears.
void KVSplashCustomViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  reloadSplashAd();
}

// Chooses the next screen in order: no user, incomplete profile, main screens. The profile
// question is asked only once a user is known to be signed in.
void KVSplashCustomViewController::reloadSplashAd() {
  platform::Console::write("*******");
  if (!KVLoginManger::isLogin()) {
    // The snapshot is taken before navigating, while this view still shows the splash; the profile
    // route takes none.
    KVSplashImageManger::cacheSplashSnapshot(*view());
    KVLoginManger::sharedInstance()->viewControllerGotoTypeUserInfoAnimated(navigationController(), 1, base::json(2),
                                                                            false);
  } else if (KVLoginManger::needPerfectProfile()) {
    KVLoginManger::sharedInstance()->viewControllerGotoTypeAnimated(navigationController(), 2, false);
  } else {
    KVSplashImageManger::cacheSplashSnapshot(*view());
    if (auto services = KVAppDelegateServices::shared()) services->gotoMainVC();
    // Posted after gotoMainVC, so observers run once the switch to the main screens has been
    // requested.
    base::NotificationCenter::defaultCenter().postNotificationName(KVLaunchViewChoose::kMainWithoutLoginNotification);
  }
}

// The right and bottom edges are stated from the screen's side, as the
// interface file writes them: -15 puts the picture's edge 15 points beyond the
// screen's. Both states keep the picture 15 points wider and 6 taller than the
// screen and slide it.
void KVSplashCustomViewController::setAnimationEdges(double top, double left, double right, double bottom) {
  if (animationTopConstraint) animationTopConstraint->setConstant(top);
  if (animationLeftConstraint) animationLeftConstraint->setConstant(left);
  if (animationRightConstraint) animationRightConstraint->setConstant(-right);
  if (animationBottomConstraint) animationBottomConstraint->setConstant(-bottom);
}

// Reveals the texts and moves the picture without animation.
void KVSplashCustomViewController::applicationDidEnterBackground() {
  if (greetingImageView_) greetingImageView_->setAlpha(1);
  if (bottomLabel_) bottomLabel_->setAlpha(1);
  // The picture keeps its size and moves 15 points right and 6 down. On a 375 by 667 screen it
  // stays 390 by 673, and its origin goes from (-15, -6) to (0, 0).
  setAnimationEdges(0, 0, -15, -6);
  // Applies the new constants now instead of at the next layout pass.
  view()->layoutIfNeeded();
}

void KVSplashCustomViewController::applicationWillEnterForeground() {
  // The same condition that leads reloadSplashAd to the main screens; in that case there is no
  // fade to wait for.
  if (KVLoginManger::isLogin() && !KVLoginManger::needPerfectProfile()) {
    reloadSplashAd();
    return;
  }
  // Both blocks hold the screen weakly: if it is released during the fade of about half a second,
  // no routing follows.
  std::weak_ptr<KVSplashCustomViewController> weak = weakSelfAs<KVSplashCustomViewController>();
  platform::ui::View::animate(
      kLabelFadeSeconds,
      [weak] {
        if (auto self = weak.lock(); self && self->bottomLabel_) self->bottomLabel_->setAlpha(0);
      },
      [weak](bool) {
        // The finished flag is ignored, so an interrupted fade still routes the user onward.
        if (auto self = weak.lock()) self->reloadSplashAd();
      });
}
