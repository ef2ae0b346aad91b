#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

namespace screens::weight {

// What the weighing's notices share: a full-screen view over a black
// backdrop at alpha 0.5, the layout of its interface file filling it (same
// size, same centre), and the layout's panel "showView" with a corner radius
// of 5, clipped, centred in the screen's width less 38 points a side, as
// high as the notice says. A notice is visible exactly while it is a subview
// of the key window. Main thread.
class WeightNoticeView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(WeightNoticeView, View)
  static constexpr double kPanelRadius = 5;
  static constexpr double kPanelInset = 38;

  using View::View;

  // Adds the notice to the key window, or brings it to the front when it is
  // there already. Nothing without a key window.
  void showOnKeyWindow();
  void close() { removeFromSuperview(); }
  bool isShown() const;

  std::shared_ptr<platform::ui::View> contentView, showView;

 protected:
  // Loads the interface file and keeps its panel; false, with a log line,
  // when the file is not registered.
  bool loadLayout(const std::string& nibName);
  void layoutSubviews() override;
  // The panel's height for its width, and its parts placed in it.
  virtual double panelHeightForWidth(double width) const = 0;
  virtual void layoutPanel(double width) = 0;
};

// The parts the notices' interface files are made of.
std::shared_ptr<platform::ui::Label> noticeLabel(const char* identifier, double fontSize, bool bold);
std::shared_ptr<platform::ui::Button> noticeButton(const char* identifier, const std::string& title);
std::shared_ptr<platform::ui::View> noticeLine(const char* identifier);
// The root of an interface file with its white panel.
std::shared_ptr<platform::ui::View> noticeLayout(std::shared_ptr<platform::ui::View>& panel);

}  // namespace screens::weight
