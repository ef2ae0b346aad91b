#pragma once

#include <memory>

#include "platform/ui/Label.h"

namespace energy {

// A label that draws its text with a blurred, coloured shadow: the glow of
// the exchange overlay's digits and title. Main thread only.
class GlowLabel : public platform::ui::Label {
 public:
  UI_VIEW_CLASS(GlowLabel, platform::ui::Label)
  explicit GlowLabel(const platform::ui::Rect& frame = {}) : Label(frame) {}
  static std::shared_ptr<GlowLabel> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<GlowLabel>(frame);
  }

  const platform::ui::Color& glowColor() const { return glowColor_; }
  const platform::ui::Size& glowOffset() const { return glowOffset_; }
  double glowRadius() const { return glowRadius_; }
  // A clear colour or a radius of 0 with no offset draws no glow.
  void setGlow(const platform::ui::Color& color, const platform::ui::Size& offset, double radius);

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  platform::ui::Color glowColor_ = platform::ui::Color::clear();
  platform::ui::Size glowOffset_;
  double glowRadius_ = 0;
};

}  // namespace energy
