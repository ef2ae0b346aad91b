#pragma once

#include <memory>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "screens/weight/WeightNoticeView.h"

namespace screens::weight {

// The child and the elderly notice, one design: a title, the notice's text,
// a do-not-show-again box and an I-know button under a line. Showing does
// nothing once the notice's stop key reads true in the standard preferences
// (device-wide, every account); I-know with the box ticked stores true there
// and writes the preferences at once, then closes; without the tick it only
// closes. The box keeps its tick between showings. Main thread.
class AgeNoticeView : public WeightNoticeView {
 public:
  UI_VIEW_CLASS(AgeNoticeView, WeightNoticeView)
  static constexpr double kLineSpacing = 2;

  AgeNoticeView(const platform::ui::Rect& frame, std::string stopKey)
      : WeightNoticeView(frame), stopKey_(std::move(stopKey)) {}
  // One interface file of the design.
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The text as shown: word wrapped, line spacing 2, left aligned.
  static platform::graphics::AttributedString contentLabelWithText(const std::string& text);

  const std::string& stopKey() const { return stopKey_; }
  void selectButtonClick();
  void ikonwButtonClick();

  std::shared_ptr<platform::ui::Label> tipLabel, contentLabel;
  std::shared_ptr<platform::ui::Button> selectButton, IKownButton;
  std::shared_ptr<platform::ui::View> lineView;

 protected:
  // Adds the notice to the key window unless its stop key is set.
  void showUnlessStopped();
  // Loads the layout, connects the parts and shows the text of `textKey`
  // (table "Localizable"); after construction.
  void setUp(const char* nibName, const char* textKey);
  double panelHeightForWidth(double width) const override;
  void layoutPanel(double width) override;

 private:
  double textHeight(double width) const;

  std::string stopKey_;
};

}  // namespace screens::weight
