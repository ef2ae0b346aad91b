#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace screens::run::detail {

// What the four watermark styles share: a clear view whose parts are made
// once, at fixed frames, white until the first inversion. Main thread.
class WatermarkStyle : public platform::ui::View {
 public:
  UI_VIEW_CLASS(WatermarkStyle, View)
  explicit WatermarkStyle(const platform::ui::Rect& frame);

  // False until the first inversion, then whether the style is white now.
  bool isWhiteStyle() const { return isWhiteStyle_; }
  // Turns every part to the other colour, deciding by the style's test part.
  virtual void reverseColor() = 0;

 protected:
  // The colour an inversion turns to, given the test part's colour now
  // (black from white, white from anything else); isWhiteStyle follows.
  platform::ui::Color invertedFrom(const platform::ui::Color& test);
  std::shared_ptr<platform::ui::Label> addLabel(const platform::ui::Rect& frame, const platform::ui::Font& font,
                                                std::string text = {});
  std::shared_ptr<platform::ui::View> addLine(const platform::ui::Rect& frame);
  std::shared_ptr<platform::ui::ImageView> addImage(const platform::ui::Rect& frame, const std::string& name);

 private:
  bool isWhiteStyle_ = false;
};

}  // namespace screens::run::detail
