#pragma once

#include <memory>

#include "base/Result.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// The day charts' small panels whose subviews come from interface files
// registered by name (registerActivityInterfaceFiles). Each loads its file
// on creation, keeps the file's views as outlets (accessibility identifiers
// of the same names) and holds the file's content view at its own size and
// centre. A file that is not registered leaves the outlets empty (logged).
// Main thread.

// Five axis labels under a curve, black at alpha 0.24.
class KVDayDetailCoordinateAxisView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailCoordinateAxisView, View)
  static constexpr const char* kNibName = "KVDayDetailCoordinateAxisView";

  static std::shared_ptr<KVDayDetailCoordinateAxisView> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::Label> axisFirstLabel, axisSecondLabel, axisThirdLabel, axisNextLabel, axisLastLabel;

 protected:
  void layoutSubviews() override;
};

// The description bar over the day histogram: a text between two separators
// 1 pt wide and 12 pt high, "FFFFFF" at alpha 0.42.
class KVDayDetailSelectedVC : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailSelectedVC, View)
  static constexpr const char* kNibName = "KVDayDetailSelectedVC";

  static std::shared_ptr<KVDayDetailSelectedVC> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::Label> contentLabel;
  std::shared_ptr<platform::ui::View> leftSeparatorLine, rightSeparatorLine;
  std::shared_ptr<platform::ui::LayoutConstraint> leftSeparatorWidthConstraint, leftSeparatorHeightConstraint,
      rightSeparatorWidthConstraint, rightSeparatorHeightConstraint;

 protected:
  void layoutSubviews() override;
};

// The full-window explanation of basal calories: shown on the key window, it
// goes when a touch lands anywhere but on its content.
class KVDayDetailBaseConsumePopView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailBaseConsumePopView, View)
  static constexpr const char* kNibName = "KVDayDetailBaseConsumePopView";

  static std::shared_ptr<KVDayDetailBaseConsumePopView> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<platform::ui::View> buildLayout();
  // Adds it to the key window (nothing without one).
  void show();

  std::shared_ptr<platform::ui::View> view;
  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::Label> contentTitleLabel;

  // Every touch in its bounds is its own; one that would land on anything
  // but the content view removes it.
  std::shared_ptr<platform::ui::View> hitTest(const platform::ui::Point& point) override;
  void touchesBegan(const std::vector<platform::ui::Touch>& touches) override;

 protected:
  void layoutSubviews() override;
};

namespace activity {

// The panels' interface files (these three, the tip card and the grid lines), by their class names.
[[nodiscard]] base::Status registerActivityInterfaceFiles();

}  // namespace activity
