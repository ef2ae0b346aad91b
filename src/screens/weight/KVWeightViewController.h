#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Subscription.h"
#include "platform/ui/CollectionView.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/WeighingSession.h"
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
// bound scale's weighing session driving the pop-ups. A live reading opens
// the measuring pop-up and moves its dial; when the session cannot match the
// stable one to a member the member picker asks; once it stored the reading
// for a member, that member's card is shown and, for a match or a pick, the
// child or elderly notice raised by age. A member added while the reading
// waits ("NewMemberAddSuccessed") is handed to the session. Closing the
// screen stops the session and ends its notices, so a closed screen handles
// nothing. From the interface file "KVWeightViewController". Main thread.
class KVWeightViewController : public KVBaseViewController,
                               public platform::ui::CollectionViewDataSource,
                               public platform::ui::CollectionViewDelegateFlowLayout,
                               public KVWeightMeasurePopViewDelegate,
                               public KVScaleWeightSelectMemberDelegate {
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

  // One live reading, on the main thread: handed to the session.
  void handleRealtimeReading(const ScaleDataModel& reading);
  void matchFamilyMemberWithDataModel(const ScaleDataModel& reading);
  // Has the session store the kept stable reading for the member.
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
  // The weighing the screen shows, and its kept stable reading.
  const std::shared_ptr<WeighingSession>& session() const { return session_; }
  const std::optional<ScaleDataModel>& savedScaleDataModel() const { return session_->keptReading(); }

 private:
  void memberPicked(const std::string& memberId);
  void showWeighing(const WeighingSession::Shown& shown);
  static void setBorderForViewHightLight(platform::ui::View& view, bool highlight);

  std::shared_ptr<platform::ui::View> barContainer_;
  std::shared_ptr<WeighingSession> session_ = WeighingSession::make();
  base::Subscription shownSubscription_;
  std::weak_ptr<platform::ui::NavigationController> navigation_;
  bool cleared_ = false;
};
