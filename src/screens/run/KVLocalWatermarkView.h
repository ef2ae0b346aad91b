#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Json.h"
#include "platform/ui/View.h"

class KVLocalStyleOneView;
class KVLocalStyleTwoView;
class KVLocalStyleThreeView;
class KVLocalStyleFourView;
namespace screens::run::detail {
class WatermarkStyle;
}

// Holds one watermark style at a time, sized to it: types 0 to 3 are
// KVLocalStyleOneView to KVLocalStyleFourView, each made and filled from the
// run share info the first time it is asked for and reused afterwards
// unchanged. Another type leaves the container empty. Main thread.
class KVLocalWatermarkView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVLocalWatermarkView, View)
  static constexpr int64_t kStyleCount = 4;

  static std::shared_ptr<KVLocalWatermarkView> create() { return std::make_shared<KVLocalWatermarkView>(); }
  // Touches pass to the frame that holds it.
  KVLocalWatermarkView() : View(platform::ui::Rect{}) { setUserInteractionEnabled(false); }

  // The place text style 2 shows; read when style 2 is made.
  std::string locationStr;

  bool isWhiteStyle() const { return isWhiteStyle_; }
  const std::shared_ptr<screens::run::detail::WatermarkStyle>& currentMarkView() const { return current_; }

  void markViewWithTypeInfo(int64_t type, const base::json& info);
  // Inverts the current style; nothing without one.
  void reverseColor();

  std::shared_ptr<KVLocalStyleOneView> styleOneView;
  std::shared_ptr<KVLocalStyleTwoView> styleTwoView;
  std::shared_ptr<KVLocalStyleThreeView> styleThreeView;
  std::shared_ptr<KVLocalStyleFourView> styleFourView;

 private:
  std::shared_ptr<screens::run::detail::WatermarkStyle> styleOfType(int64_t type, const base::json& info);

  bool isWhiteStyle_ = false;
  std::shared_ptr<screens::run::detail::WatermarkStyle> current_;
};
