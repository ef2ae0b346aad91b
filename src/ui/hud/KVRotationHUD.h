#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

class KVRotationHUDRing;

// A second progress view of the kit: a dark box with the home screen's
// spinning ring and a title over a given view or a window of its own, and a
// dark toast with a text that fades in, stays and fades out. Both come from
// the interface files "KVRotationHUD" and "KVRotationToast" (builders
// registered by registerNibs()). The HUD's tap and pan recognisers would
// dismiss it but are disabled. Main thread; the toast's fade-out and the
// delayed dismissal are scheduled on the main queue.
class KVRotationHUD : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVRotationHUD, View)
  using Callback = std::function<void()>;
  using Color = platform::ui::Color;

  static constexpr const char* kHUDNibName = "KVRotationHUD";
  static constexpr const char* kToastNibName = "KVRotationToast";
  // The tag of a shown HUD, which the next HUD on the same view clears away.
  static constexpr long kHUDTag = 9999;
  static constexpr double kFadeDuration = 0.5;
  static constexpr double kDefaultToastDuration = 2;
  static constexpr double kTitleSpace = 88;
  // The box of the default HUD sits this much above the centre, a toast on
  // the key window this much below it.
  static constexpr double kCentreOffset = 32;
  static constexpr double kToastScreenMargin = 40;

  // Registers the two interface files with the nib registry (start-up; the
  // tests call it for their world).
  [[nodiscard]] static base::Status registerNibs();

  // The shared window: made on first use with the key window's bounds, kept
  // until a HUD or toast of this class is dismissed.
  static std::shared_ptr<platform::ui::Window> HUDSharedWindow();
  static bool hasSharedWindow();

  static std::shared_ptr<KVRotationHUD> showHUDAddToViewTitle(const std::shared_ptr<platform::ui::View>& view,
                                                              const std::string& title);
  static std::shared_ptr<KVRotationHUD> showDefaultHUDWithTitle(const std::string& title);
  // A null view (no key window) gives a toast that is never shown; the
  // callback still runs after the duration.
  static std::shared_ptr<KVRotationHUD> makeToastAddToViewTitleDurationClosedCallback(
      const std::shared_ptr<platform::ui::View>& view, const std::string& title, double duration, Callback callback);
  static std::shared_ptr<KVRotationHUD> makeToastAddToViewTitleDuration(const std::shared_ptr<platform::ui::View>& view,
                                                                        const std::string& title, double duration);
  static std::shared_ptr<KVRotationHUD> makeToastAddToViewTitle(const std::shared_ptr<platform::ui::View>& view,
                                                                const std::string& title);
  static std::shared_ptr<KVRotationHUD> makeToastAddToViewTitleClosedCallback(
      const std::shared_ptr<platform::ui::View>& view, const std::string& title, Callback callback);
  static std::shared_ptr<KVRotationHUD> makeToastDuration(const std::string& title, double duration);
  static std::shared_ptr<KVRotationHUD> makeToast(const std::string& title);
  static std::shared_ptr<KVRotationHUD> makeToastClosedCallback(const std::string& title, Callback callback);

  // The loaded HUD (or toast) with its title set; null when the interface
  // file is not registered.
  static std::shared_ptr<KVRotationHUD> initHUDWithTitle(const std::string& title);
  static std::shared_ptr<KVRotationHUD> initToastWithTitle(const std::string& title);
  // Dark box, ring height, spin, end angle, disabled recognisers.
  void initHUD();
  // The dark style: HUD background, corner radius 4, HUD shadow 0 by 2, opacity 1.
  static void setViewShadow(platform::ui::View& view);

  void dismiss();
  void dismissWithDelay(double delay);
  void dismissWithBlock(Callback block);

  // Outlets (weak; null until loaded).
  std::shared_ptr<platform::ui::LayoutConstraint> foregroundViewCenterY() const {
    return foregroundViewCenterY_.lock();
  }
  std::shared_ptr<platform::ui::View> foregroundView() const { return foregroundView_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> rotationViewHeightConstraint() const {
    return rotationViewHeightConstraint_.lock();
  }
  std::shared_ptr<KVRotationHUDRing> rotationView() const { return rotationView_.lock(); }
  std::shared_ptr<platform::ui::View> backgroundView() const { return backgroundView_.lock(); }
  std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_.lock(); }
  const std::vector<std::shared_ptr<platform::ui::GestureRecognizer>>& ownRecognizers() const { return recognizers_; }

  double disappearingTime = 0;
  // These pass the value on and keep nothing.
  void setBackgroundViewColor(const Color& color);
  void setForegroundViewColor(const Color& color);
  void setTitleColor(const Color& color);
  void setStrokeColor(const Color& color);
  void setTouchEnabled(bool enabled);

  // For the interface-file builders.
  struct Outlets {
    std::weak_ptr<platform::ui::LayoutConstraint> foregroundViewCenterY{};
    std::weak_ptr<platform::ui::LayoutConstraint> rotationViewHeightConstraint{};
    std::weak_ptr<platform::ui::View> foregroundView{};
    std::weak_ptr<platform::ui::View> backgroundView{};
    std::weak_ptr<KVRotationHUDRing> rotationView{};
    std::weak_ptr<platform::ui::Label> titleLabel{};
  };
  void connect(const Outlets& outlets);

 private:
  void setTitle(const std::string& title);
  // Out of the parent with the constraints it placed there.
  void removeFromParent();
  // Pins or centres this view in `parent` with constraints kept there.
  void placeIn(platform::ui::View& parent, std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> constraints);
  void fadeIn();
  void fadeOutAndRemove(Callback then);

  std::weak_ptr<platform::ui::LayoutConstraint> foregroundViewCenterY_, rotationViewHeightConstraint_;
  std::weak_ptr<platform::ui::View> foregroundView_, backgroundView_;
  std::weak_ptr<KVRotationHUDRing> rotationView_;
  std::weak_ptr<platform::ui::Label> titleLabel_;
  std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> recognizers_;
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> placement_;
};
