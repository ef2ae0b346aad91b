#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Subscription.h"
#include "platform/ui/CollectionView.h"
#include "scale/HTBodyfat.h"
#include "scale/ScaleDataModel.h"
#include "screens/weight/KVFamilyCellModelFactory.h"
#include "screens/weight/KVScaleWeightSelectMember.h"
#include "screens/weight/KVWeightMeasurePopView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace base {
class Notification;
}
namespace platform::ui {
class ScrollView;
}

// Where the family weighs in: a bar of member icons (74 points an entry,
// the add entry last), one member card per member paging below it, and the
// bound scale's live readings driving the weighing. A live reading opens the
// measuring pop-up and moves its dial; the stable one is kept and matched to
// the one member whose latest weighing lies within 3 kg (both bounds), else
// the member picker asks. The reading is then stored with the body
// composition for that member, uploaded alone in the background (marked
// uploaded only when the cloud took it), that member's card shown and the
// child or elderly notice raised by age. A stable reading is stored once: a
// member added afterwards ("NewMemberAddSuccessed") takes it only while it
// waits. Closing the screen ends its subscription and notices, so a closed
// screen handles nothing. From the interface file "KVWeightViewController".
// Main thread.
class KVWeightViewController : public KVBaseViewController,
                               public platform::ui::CollectionViewDataSource,
                               public platform::ui::CollectionViewDelegateFlowLayout,
                               public KVWeightMeasurePopViewDelegate,
                               public KVScaleWeightSelectMemberDelegate,
                               public HTBodyfatDelegate {
 public:
  UI_CONTROLLER_CLASS(KVWeightViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVWeightViewController";
  static constexpr const char* kBackId = "weight.back";
  static constexpr const char* kHistoryId = "weight.history";
  static constexpr const char* kTitleId = "weight.title";
  static constexpr const char* kMemberBarId = "weight.memberBar";
  static constexpr const char* kCardsId = "weight.cards";
  static constexpr const char* kAddImage = "weight_icon_addfamily_n";
  static constexpr const char* kOverRangeText = "超出测量范围";
  static constexpr const char* kHighlightHex = "00bA8B";
  static constexpr double kEntryWidth = 74;
  static constexpr double kBarLeft = 18;
  static constexpr double kBarTop = 8;
  static constexpr double kBarHeight = 44;
  static constexpr double kIconTop = 6;
  static constexpr double kIconSide = 32;
  static constexpr double kDimmedAlpha = 0.36;
  static constexpr double kCardsTop = 124;
  static constexpr double kHeaderHeight = 64;
  static constexpr size_t kCentredEntries = 5;
  static constexpr long kAddTag = -1;

  KVWeightViewController() : KVBaseViewController(kNibName) {}
  ~KVWeightViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The bar's container for `entries` entries (members and the add entry):
  // 74·n − 42 wide at (18, 8), centred on `centreX` up to five entries.
  static platform::ui::Rect barContainerFrame(size_t entries, double centreX);
  // The bar's offset that shows entry k: (0, 0) below 4, else 74·k − 222
  // with the vertical offset kept.
  static platform::ui::Point barOffsetForIndex(long k, double currentY);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  void back();
  void history();

  void configDataSource();
  void setupFamilyBarView();
  void setupCollectionView();
  void setupMeasurePopView();
  void subscribeRealtimeSignal();

  void changeIconAlpha(long k);
  void collectionViewScrollToItemAtIndex(long k);
  void scrollviewScrollToItemAtIndex(long k);
  void showMemberInfoAtIndex(long k);
  void showLastMemberInfo();
  // A tap on the bar: the add entry (tag −1) opens the family list, a member
  // icon is highlighted and its card shown; the bar stays where it is.
  void selectedImageAtindex(long tag);

  // One live reading, on the main thread.
  void handleRealtimeReading(const ScaleDataModel& reading);
  void matchFamilyMemberWithDataModel(const ScaleDataModel& reading);
  // Stores the kept stable reading for the member.
  void saveWeightWithMemberId(const std::string& memberId);
  void showMeasureWeightPopView();
  void showMatchMemberPopView(const ScaleDataModel& reading);
  void showMatchKidOrOldMemberPopView(const std::string& memberId);
  void newMemberAddedNotificationHandler(const base::Notification& notification);
  void refreshMemberListNotificationHandler();
  // Whether no weight screen is left in the navigation stack the screen was in.
  bool isNavigationControllerPopWeightVC() const;
  void clearSelf();

  void measurePopViewDismiss() override { canShowMeasurePopView = true; }
  void selectedMemberPopViewDismiss() override;

  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  std::optional<size_t> numberOfSectionsInCollectionView(platform::ui::CollectionView&) override { return 1; }
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

  KVFamilyCellModelFactory::Models memberDataSource;
  std::string currentMemberId;
  std::optional<ScaleDataModel> savedScaleDataModel;
  bool canShowMeasurePopView = false;
  bool canShowMatchMemberPopView = false;
  std::shared_ptr<KVWeightMeasurePopView> measurePopView;
  std::weak_ptr<platform::ui::CollectionView> collectionView;
  std::weak_ptr<platform::ui::ScrollView> scrollView;
  // The member the kept reading belongs to, fixed when it was chosen.
  std::string readingMemberId;
  // The member picker asked last.
  std::weak_ptr<KVScaleWeightSelectMember> memberPicker;

  // The bar's container and its icons.
  const std::shared_ptr<platform::ui::View>& barContainer() const { return barContainer_; }
  // Whether the kept stable reading is stored already.
  bool savedReadingStored() const;

 private:
  void memberPicked(const std::string& memberId);
  void uploadRecord(const std::string& memberId, int64_t timestamp);
  static void setBorderForViewHightLight(platform::ui::View& view, bool highlight);

  std::shared_ptr<platform::ui::View> barContainer_;
  base::Subscription realtimeSubscription_;
  std::weak_ptr<platform::ui::NavigationController> navigation_;
  // The whole second of the reading stored last.
  std::optional<int64_t> storedTimestamp_;
  bool cleared_ = false;
};
