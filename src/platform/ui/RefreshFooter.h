#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform::ui {

class ScrollView;

enum class RefreshState { idle = 1, pulling, refreshing, willRefresh, noMoreData };

// The pull-up "load more" footer of a scroll view: it sits under the content
// (or at the bottom of a view the content does not fill). Pulling the content
// up more than the footer's height while dragging makes it `pulling`; lifting
// the finger then makes it `refreshing`: the footer stays shown (the bottom
// inset grows by its height) and refreshingBlock runs. endRefreshing brings
// it back to idle, endRefreshingWithNoMoreData to noMoreData (pulls then do
// nothing until resetNoMoreData), both giving the inset back.
//
// Subclasses extend three hooks, calling the base first: prepare (once, when
// made by make<T>()), placeSubviews (on every layout) and setState. The
// state label shows the state's title. Main thread only.
class RefreshFooter : public View {
 public:
  UI_VIEW_CLASS(RefreshFooter, View)
  static constexpr double kHeight = 44;

  RefreshFooter();
  ~RefreshFooter() override;
  template <class T = RefreshFooter>
  static std::shared_ptr<T> make() {
    auto footer = std::make_shared<T>();
    static_cast<RefreshFooter&>(*footer).prepare();
    return footer;
  }

  // Adds the footer to the scroll view's content and follows its offset.
  void attachToScrollView(const std::shared_ptr<ScrollView>& scrollView);
  std::shared_ptr<ScrollView> scrollView() const { return scrollView_.lock(); }

  RefreshState state() const { return state_; }
  virtual void setState(RefreshState state);
  bool isRefreshing() const { return state_ == RefreshState::refreshing || state_ == RefreshState::willRefresh; }
  void beginRefreshing() { setState(RefreshState::refreshing); }
  void endRefreshing() { setState(RefreshState::idle); }
  void endRefreshingWithNoMoreData() { setState(RefreshState::noMoreData); }
  void resetNoMoreData() { setState(RefreshState::idle); }
  std::function<void()> refreshingBlock;

  const std::shared_ptr<Label>& stateLabel() const { return stateLabel_; }
  void setTitleForState(std::string title, RefreshState state);
  std::string titleForState(RefreshState state) const;

 protected:
  virtual void prepare();
  virtual void placeSubviews();
  void layoutSubviews() override;

 private:
  void scrollViewOffsetChanged(ScrollView& scrollView);
  void place();

  RefreshState state_ = RefreshState::idle;
  std::weak_ptr<ScrollView> scrollView_;
  std::shared_ptr<Label> stateLabel_;
  std::map<RefreshState, std::string> titles_;
  // What refreshing added to the scroll view's bottom inset.
  double insetAdded_ = 0;
};

}  // namespace platform::ui
