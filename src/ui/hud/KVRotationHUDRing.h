#pragma once

#include <functional>
#include <memory>

#include "platform/ui/View.h"

// What the rotation HUD uses of the home screen's pull-to-sync ring: its
// height, the end angle of its arc, its stroke colour and the endless spin.
// The home screen registers a maker for its own ring; until then (and after
// setMaker(nullptr)) the HUD gets KVPlainRotationRing. Main thread.
class KVRotationHUDRing : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVRotationHUDRing, View)
  using Color = platform::ui::Color;
  using Maker = std::function<std::shared_ptr<KVRotationHUDRing>()>;

  using View::View;

  // Points, fixed at creation.
  virtual double rotationViewHeight() const = 0;
  virtual double endAngle() const = 0;
  virtual void setEndAngle(double radians) = 0;
  virtual Color strokeColor() const = 0;
  virtual void setStrokeColor(const Color& color) = 0;
  // Spins until the ring is released.
  virtual void startRotate() = 0;

  static void setMaker(Maker maker);
  static std::shared_ptr<KVRotationHUDRing> make();
};

// A plain ring: an arc from the top, clockwise to the end angle, two points
// wide in the stroke colour, turning once a second as a layer animation
// while it spins. As high and wide as the home screen's ring (20.48 points
// scaled to the screen width).
class KVPlainRotationRing : public KVRotationHUDRing {
 public:
  UI_VIEW_CLASS(KVPlainRotationRing, KVRotationHUDRing)
  static constexpr double kDesignHeight = 20.48;
  static constexpr const char* kSpinAnimationKey = "spin";

  KVPlainRotationRing();

  double rotationViewHeight() const override { return height_; }
  double endAngle() const override { return endAngle_; }
  void setEndAngle(double radians) override;
  Color strokeColor() const override { return strokeColor_; }
  void setStrokeColor(const Color& color) override;
  void startRotate() override;
  bool isRotating() const { return rotating_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  double height_;
  double endAngle_ = 0;
  Color strokeColor_ = Color::white();
  bool rotating_ = false;
};
