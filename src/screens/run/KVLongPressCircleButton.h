#pragma once

#include <memory>

#include "platform/graphics/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

class KVLongPressCircleButton;

// Every operation is optional. The control never asks shouldStrokeAnimation;
// the running screen asks itself before a finish.
class KVLongPressCircleButtonDelegate {
 public:
  virtual ~KVLongPressCircleButtonDelegate() = default;
  virtual void pauseButtonPressed(KVLongPressCircleButton* /*sender*/) {}
  virtual void continueButtonPressed(KVLongPressCircleButton* /*sender*/) {}
  virtual void finishedPressed(KVLongPressCircleButton* /*sender*/) {}
  virtual bool shouldStrokeAnimation(KVLongPressCircleButton* /*sender*/) { return false; }
};

// The running screen's round pause control. Lifting a finger from it (where
// ever the finger is) dims the parent view, hides the control and slides a
// finish button 71 points to the left and a continue button 71 points to the
// right of it over 0.5 s; the delegate hears of the pause when the slide
// ends. Continue slides them back over 0.5 s and shows the control again
// (the delegate hears at once); finish puts them away at once. The owner
// sets bgColor and pauseImg, then calls setup, then sets the delegate.
// Main thread only; made with create().
class KVLongPressCircleButton : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVLongPressCircleButton, View)
  static constexpr double kStrokeWidth = 6;
  static constexpr double kSlide = 71;
  static constexpr double kSlideDuration = 0.5;
  static constexpr double kGlyphSide = 29;
  static constexpr double kDimAlpha = 0.64;
  static constexpr const char* kLeftButtonId = "run.ring.finish";
  static constexpr const char* kRightButtonId = "run.ring.continue";
  static constexpr const char* kDimViewId = "run.ring.dim";

  explicit KVLongPressCircleButton(const platform::ui::Rect& frame = {}) : View(frame) {}
  static std::shared_ptr<KVLongPressCircleButton> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVLongPressCircleButton>(frame);
  }

  // Map mode: a filled disc; otherwise a drawn ring around the disc.
  void setup(bool isMapMode);
  void blackStatus();
  void doPause();
  void doContinue();
  void doFinishe();
  void leftButtonClicked();
  void rightButtonClicked();
  // The finish and continue buttons' frame at rest, in the parent's coordinates.
  platform::ui::Rect buttonRect() const;
  // The colour of the disc while a finger is on it.
  platform::ui::Color touchedColor() const;

  void touchesBegan(const std::vector<platform::ui::Touch>& touches) override;
  void touchesEnded(const std::vector<platform::ui::Touch>& touches) override;
  void touchesCancelled(const std::vector<platform::ui::Touch>& touches) override;

  bool isMapMode = false;
  platform::graphics::Path circlePath;
  double strokeWidth = kStrokeWidth;
  double radius = 0;
  platform::ui::Color strokeColor;
  platform::ui::Color bgColor = platform::ui::Color::white();
  std::shared_ptr<const platform::graphics::Image> pauseImg;
  std::shared_ptr<platform::ui::Button> leftButton;
  std::shared_ptr<platform::ui::Button> rightButton;
  std::weak_ptr<KVLongPressCircleButtonDelegate> delegate;
  std::shared_ptr<platform::ui::ShapeLayer> backgroundLayer;
  std::shared_ptr<platform::ui::View> bgView;
  std::shared_ptr<platform::ui::ImageView> glyphView;

 protected:
  void layoutSubviews() override;

 private:
  double side() const;
  std::shared_ptr<platform::ui::Button> makeButton(const platform::ui::Color& normal,
                                                   const platform::ui::Color& highlighted, const char* imageName,
                                                   const char* identifier);
  void putAway();
};
