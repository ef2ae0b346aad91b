#pragma once

#include <memory>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RefreshFooter.h"

// The pull-up "load more" footer of the run history and energy lists: an
// arrow that turns as the user pulls and a spinner while loading, left of
// the state label (or centred when the label is hidden). Setting the state
// it already has does nothing at all. Make it with
// RefreshFooter::make<KVRefreshArrowFooter>(). Main thread.
class KVRefreshArrowFooter : public platform::ui::RefreshFooter {
 public:
  UI_VIEW_CLASS(KVRefreshArrowFooter, RefreshFooter)
  static constexpr const char* kArrowImageName = "sdRefeshView_arrow";
  // The arrow's turn at idle: a half turn short of exactly π, so the
  // animation turns it the same way every time.
  static constexpr double kIdleRotation = -(3.14159265358979323846 - 0.000001);

  // Both made on first use and held by the view tree.
  std::shared_ptr<platform::ui::ImageView> arrowView();
  std::shared_ptr<platform::ui::ActivityIndicatorView> loadingView();

  platform::ui::ActivityIndicatorView::Style activityIndicatorViewStyle() const { return style_; }
  // Drops the loading view; the next one takes the new style.
  void setActivityIndicatorViewStyle(platform::ui::ActivityIndicatorView::Style style);

  void setState(platform::ui::RefreshState state) override;

 protected:
  void prepare() override;
  void placeSubviews() override;

 private:
  std::weak_ptr<platform::ui::ImageView> arrowView_;
  std::weak_ptr<platform::ui::ActivityIndicatorView> loadingView_;
  platform::ui::ActivityIndicatorView::Style style_ = platform::ui::ActivityIndicatorView::Style::white;
};
