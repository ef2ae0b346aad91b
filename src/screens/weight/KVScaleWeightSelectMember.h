#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "scalecontrol/KVFamilyMember.h"

namespace platform::ui {
class Button;
class Label;
class NavigationController;
}  // namespace platform::ui

// The member picker's owner.
class KVScaleWeightSelectMemberDelegate {
 public:
  virtual ~KVScaleWeightSelectMemberDelegate() = default;
  // The picker was closed with its close button, without a choice.
  virtual void selectedMemberPopViewDismiss() = 0;
};

// Who just weighed: over a dark backdrop, a panel with the weight as it was
// passed ("%.1f" and the user's unit name), a hint, and a grid of three
// entries a row, 116 points high: every local member read once at creation,
// oldest first, then the add entry. A member hands its id to the callback;
// the add entry pushes the member editor in add mode on `pushFromController`
// and calls nothing back; either way the picker then closes. The close
// button tells the delegate. From the interface file
// "KVScaleWeightSelectMember". Main thread.
class KVScaleWeightSelectMember : public platform::ui::View,
                                  public platform::ui::CollectionViewDataSource,
                                  public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  UI_VIEW_CLASS(KVScaleWeightSelectMember, View)
  static constexpr const char* kNibName = "KVScaleWeightSelectMember";
  static constexpr double kItemHeight = 116;
  static constexpr int kColumns = 3;
  static constexpr size_t kRowsShown = 3;
  using MemberMatchBlock = std::function<void(const std::string& memberId)>;

  using View::View;
  static std::shared_ptr<KVScaleWeightSelectMember> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<platform::ui::View> buildLayout();

  // `weight` already in the user's unit. Closes every other picker on the
  // key window, then shows this one.
  void showWeightMemberViewWeightCallback(double weight, MemberMatchBlock callback);
  void removeButtonClick();

  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  std::optional<size_t> numberOfSectionsInCollectionView(platform::ui::CollectionView&) override { return 1; }
  std::optional<platform::ui::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(platform::ui::CollectionView&,
                                                                                     size_t) override {
    return 0;
  }
  std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(platform::ui::CollectionView&,
                                                                                size_t) override {
    return 0;
  }
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                              const platform::ui::IndexPath& path) override;

  MemberMatchBlock memberMatchBlock;
  std::weak_ptr<platform::ui::NavigationController> pushFromController;
  std::weak_ptr<KVScaleWeightSelectMemberDelegate> delegate;
  std::shared_ptr<platform::ui::View> contentView, showView, lineView;
  std::shared_ptr<platform::ui::Label> resultLabel, unitLabel, tipLabel;
  std::shared_ptr<platform::ui::Button> removeButton;
  std::shared_ptr<platform::ui::CollectionView> collectionView;
  std::vector<KVFamilyMember> memberArray;

 protected:
  void layoutSubviews() override;

 private:
  void setupView();
  void configureMemberList();
};
