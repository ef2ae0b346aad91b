#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "screens/training/SortMenuView.h"

// The all-trainings filter bar: one button per filter (tag 100 + index)
// showing its current title (stars for a difficulty), each opening that
// filter's drop-down (SortMenuView) over a dimming cover in the container
// view, closing any open one first. A chosen value ("selectedTitle")
// becomes the open filter's title; the cover and the drop-down go, the
// button stays selected. A tap on the cover closes the drop-down. Main
// thread.
class KVTrainingSelectView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVTrainingSelectView, View)
  static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  static constexpr long kFirstTag = 100;
  static constexpr long kArrowTag = 1001;
  static constexpr double kButtonHeight = 40;

  using View::View;
  static std::shared_ptr<KVTrainingSelectView> initWithFrame(const platform::ui::Rect& frame);
  ~KVTrainingSelectView() override;

  // One {"title": text} per filter; builds the buttons.
  void setSortMenuArray(const std::vector<base::json>& entries);
  const std::vector<base::json>& sortMenuArray() const { return sortMenuArray_; }
  void setSortListArray(std::vector<std::vector<std::string>> lists) { sortListArray_ = std::move(lists); }
  const std::vector<std::vector<std::string>>& sortListArray() const { return sortListArray_; }

  // Where the drop-down and the cover go; the key window when unset.
  std::weak_ptr<platform::ui::View> menuContainerView;
  std::function<void(uint64_t filter, size_t row)> menuBlock;

  void sortAction(platform::ui::Button& button);
  void coverClick() { removeMenu(); }
  void removeMenu();
  void changeTitle(const base::Notification& notification);
  void menuItemSelected(size_t row);

  // Made on first use and placed under the bar each time it is asked for.
  const std::shared_ptr<SortMenuView>& menuView();
  uint64_t lastBtnIdx() const { return lastBtnIdx_; }
  const std::vector<std::shared_ptr<platform::ui::Button>>& menuBtnArray() const { return menuBtnArray_; }
  const std::shared_ptr<platform::ui::Button>& coverBtn() const { return coverBtn_; }

 private:
  std::shared_ptr<platform::ui::Button> sortBtnWithIdx(size_t index);
  void setupCover();
  void addMenuToKeyFrame();
  double menuViewOriY() const;
  std::shared_ptr<platform::ui::View> containerView() const;
  // The title shown by a filter's button: the text, or stars for "1" to "3".
  static void showTitle(platform::ui::Button& button, const std::string& title);

  std::vector<base::json> sortMenuArray_;
  std::vector<std::vector<std::string>> sortListArray_;
  std::vector<std::shared_ptr<platform::ui::Button>> menuBtnArray_;
  std::shared_ptr<SortMenuView> menuView_;
  std::shared_ptr<platform::ui::Button> coverBtn_;
  uint64_t lastBtnIdx_ = kNone;
  base::ObserverToken titleObserver_;
};
