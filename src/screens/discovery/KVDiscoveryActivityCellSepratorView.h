#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// The header above the ended campaigns: a centred caption between two
// hairlines ("6D7C8A" at 0.24, half a point high) on "F2F2F2", its content
// from the interface file "KVDiscoveryActivityCellSepratorView" (a plain
// build when the file is missing) kept at the view's size and centre. Main
// thread only.
class KVDiscoveryActivityCellSepratorView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDiscoveryActivityCellSepratorView, platform::ui::View)
  static constexpr const char* kNibName = "KVDiscoveryActivityCellSepratorView";
  static constexpr const char* kCaption = "已结束的活动";
  static constexpr double kCaptionSize = 11.3;
  static constexpr const char* kLabelId = "activity.separator.label";
  static constexpr const char* kLeftLineId = "activity.separator.left";
  static constexpr const char* kRightLineId = "activity.separator.right";

  // Use create(), which loads the content once.
  explicit KVDiscoveryActivityCellSepratorView(const platform::ui::Rect& frame) : View(frame) {}
  static std::shared_ptr<KVDiscoveryActivityCellSepratorView> create(const platform::ui::Rect& frame = {});
  // The interface file's content: the caption and the two lines.
  static std::shared_ptr<platform::ui::View> buildContentView();

  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
  std::weak_ptr<platform::ui::Label> leftLine;
  std::weak_ptr<platform::ui::Label> rightLine;
  std::weak_ptr<platform::ui::LayoutConstraint> leftLineHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> rightLineHeightConstraint;
  std::weak_ptr<platform::ui::Label> contentLabel;

 private:
  void setupView();

  std::shared_ptr<platform::ui::View> contentView_;
};
