#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"

namespace platform::ui {

// What a navigation bar shows while its controller is on top: a title (or
// a title view), bar button items on either side and whether the back
// button is hidden. Every change tells the bar that shows the item (one
// listener, set by the bar) with the animated flag it was made with.
class NavigationItem {
 public:
  using Items = std::vector<std::shared_ptr<BarButtonItem>>;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);

  const Items& leftBarButtonItems() const { return left_; }
  const Items& rightBarButtonItems() const { return right_; }
  // The first item of a side; null when the side has none.
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  // A null item empties the side.
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
  void setLeftBarButtonItems(Items items, bool animated = false);
  void setRightBarButtonItems(Items items, bool animated = false);
  // The item the back button of the next screen shows (null: this title).
  std::shared_ptr<BarButtonItem> backBarButtonItem;

  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides, bool animated = false);
  // The animated flag of the last change (for what watches the bar).
  bool lastChangeAnimated() const { return lastChangeAnimated_; }

  void setOnChange(std::function<void(bool animated)> onChange) { onChange_ = std::move(onChange); }

 private:
  void changed(bool animated);

  std::string title_;
  std::shared_ptr<View> titleView_;
  Items left_, right_;
  bool hidesBackButton_ = false;
  bool lastChangeAnimated_ = false;
  std::function<void(bool)> onChange_;
};

}  // namespace platform::ui
