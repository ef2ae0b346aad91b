/*
 * Declares the page's controller, which is at once the table's data source, the table's delegate
 * and the delegate of its alerts. The views and constraints are made in loadView and kept as
 * shared pointers, so their accessors give null before that, and the sizes read 0 until
 * viewDidLoad or the first layout pass fills them. The constraints kept as members are those whose
 * constants are set again later, by configuration, layout or scrolling. The accessors hand out the
 * live views and not copies, so a caller that changes one changes the page.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/Date.h"
#include "base/Error.h"
#include "platform/ui/TableView.h"
#include "screens/profile/KVProfileCellModel.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/ScreenNames.h"

// Declarations are enough for these types because the class holds them only through shared
// pointers. The cell model factory is a member by value, so its header has to be included.
class KVImageView;
class KVLimitTableView;
class KVSyncDataHandle;
namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// The Me page: the user's avatar and nickname over a background picture, the
// long-term figures (average daily steps, average nightly sleep, days the step
// goal was reached: "--" until the band data answers), and a grouped list
// leading to the goal, missions, connected-apps, units, help, feedback and
// about screens and to the log-out procedure. The initial controller of the
// storyboard "KVProfileViewController"; it draws its own navigation bar.
//
// Scrolling pulls the background wider (3.5 points of width for each point
// pulled), shrinks the avatar over the first 61 points, and past 61 points
// shows the bar over ever more blurred versions of the background (one more
// every two points).
//
// The log-out procedure publishes on the login manager's logout-progress
// stream: 1 when it starts, then 2 when it ends without a log-out or 3 once
// logged out, always on the main thread.
//
// Main thread. The figure queries and the pre-logout upload hold the page
// until they answer.
class KVProfileViewController : public KVBaseViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVProfileViewController, KVBaseViewController)
  static constexpr const char* kStoryboardName = "KVProfileViewController";
  // Class names and not types: openRow has these two screens made by name, so their headers are
  // not needed.
  static constexpr const char* kMissionClassName = ui::screen::KVEnergyMissionViewController;
  static constexpr const char* kAboutClassName = ui::screen::KVAboutViewController;
  static constexpr const char* kFeedbackStoryboardName = "KVFeedbackViewController";
  // The help-centre home page of the makers' helpdesk site: a setting of the
  // information dictionary, absent in the repository.
  static constexpr const char* kHelpCenterSetting = "KVHelpCenterURL";
  // Shown for steps, sleep and goal days alike until an answer arrives, and left in place when a
  // query fails.
  static constexpr const char* kPlaceholderFigure = "--";
  // The height of the page's own bar. The scroll offsets are derived from it too, 125 - 64 = 61,
  // so a change here also moves the point where the avatar stops shrinking and the bar appears.
  static constexpr double kNavigationHeight = 64;
  static constexpr double kFirstSectionHeaderHeight = 0;
  // The gap above the second and later sections.
  static constexpr double kSectionHeaderHeight = 16;
  static constexpr const char* kTableId = "me.table";
  static constexpr const char* kAvatarId = "me.avatar";
  static constexpr const char* kBackId = "me.back";

  KVProfileViewController();
  ~KVProfileViewController() override;

  // --- what the page holds
  KVProfileCellModelFactory& profileCellModelFactory() { return profileCellModelFactory_; }
  // Null until viewDidLoad creates it.
  const std::shared_ptr<KVSyncDataHandle>& syncDataHandle() const { return syncDataHandle_; }
  const std::optional<base::Date>& currentDate() const { return currentDate_; }
  // Index 0 is the sharp picture and the blurred ones follow; empty until viewDidLoad.
  const std::vector<std::shared_ptr<const platform::graphics::Image>>& blurImages() const { return blurImages_; }
  double imageViewAvatarWidth() const { return imageViewAvatarWidth_; }
  // The height at rest, which a pull does not change.
  double imageViewBackgroundHeight() const { return imageViewBackgroundHeight_; }
  double profileDataContainerHeight() const { return profileDataContainerHeight_; }
  double imageScaleLevel() const { return imageScaleLevel_; }
  // 61 after viewDidLoad.
  double blurBeginOffsetY() const { return blurBeginOffsetY_; }
  // How far the avatar's foot lies below the background's edge: 39 after the first layout pass, 0
  // before it.
  double avatarEndOffsetY() const { return avatarEndOffsetY_; }
  // Despite its name not a constraint's constant, but the container's width with the pull's
  // stretch taken off.
  double imageViewBackgroundContainerWidthConstant() const { return imageViewBackgroundContainerWidthConstant_; }

  // --- the layout's views
  const std::shared_ptr<KVLimitTableView>& tableView() const { return tableView_; }
  // The table's real header with avatar, nickname and figures.
  const std::shared_ptr<platform::ui::View>& tableHeaderView() const { return tableHeaderView_; }
  // The view behind the rows that carries the background picture, a plain subview of the table.
  const std::shared_ptr<platform::ui::View>& tableViewHeader() const { return tableViewHeader_; }
  const std::shared_ptr<KVImageView>& imageViewAvatar() const { return imageViewAvatar_; }
  const std::shared_ptr<platform::ui::View>& imageViewAvatarContainer() const { return imageViewAvatarContainer_; }
  // Its constant is 78 at rest and 40 when the list has moved up by 61 points.
  const std::shared_ptr<platform::ui::LayoutConstraint>& imageViewAvatarContainerWidthConstraint() const {
    return avatarWidthConstraint_;
  }
  const std::shared_ptr<platform::ui::LayoutConstraint>& imageViewAvatarContainerBottomConstraint() const {
    return avatarBottomConstraint_;
  }
  const std::shared_ptr<platform::ui::Label>& labelNickname() const { return labelNickname_; }
  const std::shared_ptr<platform::ui::ImageView>& imageViewBackground() const { return imageViewBackground_; }
  const std::shared_ptr<platform::ui::View>& imageViewBackgroundContainer() const {
    return imageViewBackgroundContainer_;
  }
  // Its constant is the extra width only: 0 at rest, 70 when the list is pulled by 20 points.
  const std::shared_ptr<platform::ui::LayoutConstraint>& imageViewBackgroundContainerWidthConstraint() const {
    return backgroundWidthConstraint_;
  }
  const std::shared_ptr<platform::ui::LayoutConstraint>& imageViewContainerHeightConstraint() const {
    return backgroundHeightConstraint_;
  }
  // Holds steps, sleep and goal days; notBindContainer holds the same figures without sleep.
  const std::shared_ptr<platform::ui::View>& bindedContainer() const { return bindedContainer_; }
  const std::shared_ptr<platform::ui::View>& notBindContainer() const { return notBindContainer_; }
  const std::shared_ptr<platform::ui::Label>& labelStepCountsTitle() const { return labelStepCountsTitle_; }
  const std::shared_ptr<platform::ui::Label>& labelStepCountsContent() const { return labelStepCountsContent_; }
  const std::shared_ptr<platform::ui::Label>& labelSleepTimeTitle() const { return labelSleepTimeTitle_; }
  const std::shared_ptr<platform::ui::Label>& labelSleepTimeContent() const { return labelSleepTimeContent_; }
  const std::shared_ptr<platform::ui::Label>& labelAchievedDayTitle() const { return labelAchievedDayTitle_; }
  const std::shared_ptr<platform::ui::Label>& labelAchievedDayContent() const { return labelAchievedDayContent_; }
  const std::shared_ptr<platform::ui::Label>& labelNotBindStepCountsTitle() const {
    return labelNotBindStepCountsTitle_;
  }
  const std::shared_ptr<platform::ui::Label>& labelNotBindStepCountsContent() const {
    return labelNotBindStepCountsContent_;
  }
  const std::shared_ptr<platform::ui::Label>& labelNotBindAchievedDayTitle() const {
    return labelNotBindAchievedDayTitle_;
  }
  const std::shared_ptr<platform::ui::Label>& labelNotBindAchievedDayContent() const {
    return labelNotBindAchievedDayContent_;
  }
  const std::shared_ptr<platform::ui::View>& blackNavigationView() const { return blackNavigationView_; }
  const std::shared_ptr<platform::ui::ImageView>& imageViewNavigationBackground() const {
    return imageViewNavigationBackground_;
  }
  const std::shared_ptr<platform::ui::Label>& navigationTitle() const { return navigationTitle_; }
  const std::shared_ptr<platform::ui::Button>& buttonBack() const { return buttonBack_; }

  // --- actions
  void touchDown();
  void dragInside();
  void dragOutside();
  void upOutside();
  // Clears the highlight, counts the event and opens the profile form.
  void imageViewAvatarTapped();
  void buttonBackTapped();

  // --- the figures
  void showContainer();
  // These two only switch visibility; showContainer asks for the data and decides which one to
  // call.
  void showBindedContainer();
  void showNotBindContainer();

  // --- the log-out procedure
  // The pre-logout upload: the optional part, then (whatever it answered)
  // the required part, whose result reaches `completion` on the main queue.
  void syncDataComplateBlock(std::function<void(bool success, const std::optional<base::Error>& error)> completion);
  void logout();
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

  // --- table
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
  // Gives 0 for a section that does not exist.
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& table, size_t section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView& table, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& table,
                                                                                     size_t section) override;
  // Deselects the row, then opens it by the item type of its model.
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

 protected:
  // Makes the views that viewDidLoad and the layout pass use without testing them for null.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Measures the avatar and the background afresh on each pass; the scroll methods depend on these
  // values.
  void viewDidLayoutSubviews() override;

 private:
  void buildHeader(double width);
  void buildNavigation(double width);
  // Sets the sizes that loadView left at 0 and hands the header to the table again with its final
  // height.
  void configureForDifferentScreens();
  // Has to run before the table reports scrolling, which picks from the pictures loaded here.
  void makeNavigationBackgroundImage();
  void startHeaderQueries();
  void setLabelText();
  // Acts on offsets of 0 and below, that is, during a pull and on the return to rest.
  void adjustImageViewBackgroundFrameByContentOffsetY(double y);
  // Acts on offsets up to 61; a pull leaves the avatar at full size.
  void adjustImageViewAvatarFrameByContentOffsetY(double y);
  // Expects blurImages_ to hold at least one picture.
  void switchImagesByContentOffsetY(double y);
  // Sets the frames of the picture and the gradient from the container's current width.
  void layoutBackgroundPictures();
  // To be called after each change of the avatar's size.
  void roundAvatar();
  void openRow(int64_t itemType);
  void push(std::shared_ptr<platform::ui::ViewController> screen);
  // The log-out procedure's steps.
  void startLogout();
  void showLogoutConfirmation();

  // The one source for the number of sections, their rows and the item type behind a tap, indexed
  // by section and then by row.
  KVProfileCellModelFactory profileCellModelFactory_;
  std::shared_ptr<KVSyncDataHandle> syncDataHandle_;
  std::optional<base::Date> currentDate_;
  // The sharp background, also the first entry of blurImages_.
  std::shared_ptr<const platform::graphics::Image> image_;
  std::vector<std::shared_ptr<const platform::graphics::Image>> blurImages_;
  // The index in blurImages_ of the picture now in the bar. It has to change together with that
  // picture, because an equal index means nothing is set.
  size_t shownBlurIndex_ = 0;

  double imageViewAvatarWidth_ = 0;
  double imageViewBackgroundHeight_ = 0;
  double profileDataContainerHeight_ = 0;
  double imageScaleLevel_ = 0;
  double blurBeginOffsetY_ = 0;
  double avatarEndOffsetY_ = 0;
  double imageViewBackgroundContainerWidthConstant_ = 0;

  std::shared_ptr<KVLimitTableView> tableView_;
  std::shared_ptr<platform::ui::View> tableHeaderView_;
  std::shared_ptr<platform::ui::View> tableViewHeader_;
  // Lies behind the table in the lower half of the screen.
  std::shared_ptr<platform::ui::View> tableViewPlaceholder_;
  std::shared_ptr<KVImageView> imageViewAvatar_;
  // White and 2 points larger on each side than the picture, which makes the ring.
  std::shared_ptr<platform::ui::View> imageViewAvatarContainer_;
  // Lies over the picture and the ring and takes the touches.
  std::shared_ptr<platform::ui::Button> avatarControl_;
  std::shared_ptr<platform::ui::LayoutConstraint> avatarWidthConstraint_;
  std::shared_ptr<platform::ui::LayoutConstraint> avatarHeightConstraint_;
  // Pins the avatar's foot, so that shrinking moves only its upper and side edges.
  std::shared_ptr<platform::ui::LayoutConstraint> avatarBottomConstraint_;
  // Starts at the origin of the table header, so positions measured in the header can be used in
  // it unchanged.
  std::shared_ptr<platform::ui::View> avatarAndNicknameContainer_;
  std::shared_ptr<platform::ui::Label> labelNickname_;
  std::shared_ptr<platform::ui::ImageView> imageViewBackground_;
  std::shared_ptr<platform::ui::View> imageViewBackgroundGradient_;
  // Keeps its size and serves as the reference for the container below, which widens during a
  // pull.
  std::shared_ptr<platform::ui::View> imageViewBackgroundLayoutContainer_;
  std::shared_ptr<platform::ui::View> imageViewBackgroundContainer_;
  std::shared_ptr<platform::ui::LayoutConstraint> backgroundWidthConstraint_;
  std::shared_ptr<platform::ui::LayoutConstraint> backgroundHeightConstraint_;
  std::shared_ptr<platform::ui::View> profileDataContainer_;
  std::shared_ptr<platform::ui::View> bindedContainer_;
  std::shared_ptr<platform::ui::View> notBindContainer_;
  // The label pairs of the container with three figures; the NotBind pairs further down get the
  // same step and goal-day texts.
  std::shared_ptr<platform::ui::Label> labelStepCountsTitle_, labelStepCountsContent_;
  std::shared_ptr<platform::ui::Label> labelSleepTimeTitle_, labelSleepTimeContent_;
  std::shared_ptr<platform::ui::Label> labelAchievedDayTitle_, labelAchievedDayContent_;
  std::shared_ptr<platform::ui::Label> labelNotBindStepCountsTitle_, labelNotBindStepCountsContent_;
  std::shared_ptr<platform::ui::Label> labelNotBindAchievedDayTitle_, labelNotBindAchievedDayContent_;
  std::shared_ptr<platform::ui::View> navigationContainer_;
  // Holds the back button and the title above the black view, so they remain when that one is
  // hidden.
  std::shared_ptr<platform::ui::View> whiteNavigationView_;
  std::shared_ptr<platform::ui::View> blackNavigationView_;
  std::shared_ptr<platform::ui::ImageView> imageViewNavigationBackground_;
  // Follow the size of the background container at each layout pass.
  std::shared_ptr<platform::ui::LayoutConstraint> navigationBackgroundWidthConstraint_;
  std::shared_ptr<platform::ui::LayoutConstraint> navigationBackgroundHeightConstraint_;
  std::shared_ptr<platform::ui::Label> navigationTitle_;
  std::shared_ptr<platform::ui::Button> buttonBack_;
};
