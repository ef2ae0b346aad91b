/*
 * Runs the weighing screen: a bar of member icons, a pager with one card per member, and the
 * pop-ups that accompany a live weighing. The bar and the pager both read memberDataSource, whose
 * last entry stands for adding a member, so the list has to be loaded before either is built.
 * Taps, swipes and stored weighings move the two together by index. Weighing events come from
 * session_ and pass through showWeighing, where two flags decide whether a pop-up may open.
 * clearSelf ends the session and the notifications once the screen has left the navigation stack.
 */
#include "screens/weight/KVWeightViewController.h"

#include <cmath>

#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "foundation/KVLogger.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "scale/KVWeightUnitHelper.h"
#include "screens/weight/KVFamilyMemberIcon.h"
#include "screens/weight/KVFamilyViewController.h"
#include "screens/weight/KVScalePopViewManager.h"
#include "screens/weight/KVWeightCollectionViewCell.h"
#include "screens/weight/KVWeightHistoryViewController.h"
#include "screens/weight/detail/TitleBar.h"
#include "shell/KVAppDelegate.h"
#include "social/ZRStat.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Point;
using platform::ui::Rect;

namespace {

constexpr const char* kRefreshNotification = "RefreshFamilyMemberList";
constexpr const char* kNewMemberNotification = "NewMemberAddSuccessed";
constexpr const char* kNewMemberIdKey = "NewMemberId";
constexpr const char* kCardsBackgroundHex = "FAFAFA";
constexpr double kBarScrollHeight = 60;

// Does nothing when there is no application delegate. viewDidLoad passes false and clearSelf
// passes true, so the two calls must stay paired or the permission remains withdrawn after the
// screen has gone.
void setCanPushWeightVC(bool can) {
  if (auto delegate = KVAppDelegate::sharedInstance()) delegate->setCanPushWeightVC(can);
}

// Accepts the id as a string or an integer, so 42 and "42" both give "42". Anything else,
// including a missing key, gives an empty string, which the caller takes as no id. The key is
// checked before it is read.
std::string memberIdOf(const base::json& userInfo) {
  if (!userInfo.is_object() || !userInfo.contains(kNewMemberIdKey)) return {};
  const base::json& id = userInfo[kNewMemberIdKey];
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<int64_t>());
  return {};
}

}  // namespace

// Covers a screen that is destroyed without having gone through the pop check in viewDidDisappear;
// after an earlier cleanup, clearSelf returns at once. The pager may outlive the controller, so
// its links back are cut here.
KVWeightViewController::~KVWeightViewController() {
  clearSelf();
  if (auto pager = collectionView.lock()) {
    pager->dataSource.reset();
    pager->delegate.reset();
  }
}

// The identifiers set here are how viewDidLoad finds the buttons and the bar again, so both places
// must use the same ones. The pager is missing from this layout and is added by
// setupCollectionView.
std::shared_ptr<platform::ui::View> KVWeightViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  root->addSubview(KVNavigationBarView::titleBar(root->bounds().size.width, base::localized("weight_title"),
                                                 {.back = kBackId, .title = kTitleId},
                                                 screens::weight::detail::kTitleBarLook)
                       .bar);
  auto history = platform::ui::Button::create(Rect::make(w - 76, 20, 72, 44));
  history->setTitle(base::localized("weight_history"), platform::ui::ControlState::normal);
  history->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  history->titleLabel()->setFont(KVAppFonts::systemFontOfSize(15));
  history->setAccessibilityIdentifier(kHistoryId);
  root->addSubview(history);
  auto bar = platform::ui::ScrollView::create(Rect::make(0, kHeaderHeight, w, kBarScrollHeight));
  bar->setAccessibilityIdentifier(kMemberBarId);
  bar->setBackgroundColor(platform::ui::Color::white());
  bar->showsHorizontalScrollIndicator = false;
  bar->alwaysBounceHorizontal = true;
  root->addSubview(bar);
  return root;
}

// The entry count includes the one for adding a member. A short row is centred and a longer one
// starts at kBarLeft: with a width of 200 and a centre of 187.5, the centred row starts at 87.5.
Rect KVWeightViewController::barContainerFrame(size_t entries, double centreX) {
  const double width = kEntryWidth * static_cast<double>(entries) - 42;
  Rect frame = Rect::make(kBarLeft, kBarTop, width, kBarHeight);
  if (entries <= kCentredEntries) frame.origin.x = centreX - width / 2;
  return frame;
}

// The first four entries bring the bar back to its origin, vertical offset included. From index 4
// on it moves by one entry width per index and keeps the current vertical offset.
Point KVWeightViewController::barOffsetForIndex(long k, double currentY) {
  if (k < 4) return {0, 0};
  return {kEntryWidth * static_cast<double>(k) - 222, currentY};
}

// The order of the setup calls matters: the bar and the pager read the member list, the pager is
// inserted below the bar, and a weighing event uses the measuring pop-up. The session therefore
// starts after these exist.
void KVWeightViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  auto weak = weakSelfAs<KVWeightViewController>();
  using platform::ui::outlet;
  if (auto back = outlet<platform::ui::Button>(view(), kBackId)) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->back();
    });
  }
  if (auto history = outlet<platform::ui::Button>(view(), kHistoryId)) {
    history->addAction([weak] {
      if (auto self = weak.lock()) self->history();
    });
  }
  scrollView = outlet<platform::ui::ScrollView>(view(), kMemberBarId);
  auto& center = base::NotificationCenter::defaultCenter();
  // Registered under this controller, which is the key clearSelf uses to remove both observers in
  // one call. The weak capture keeps the notification centre from holding the screen alive.
  center.addObserver(this, kRefreshNotification, [weak](const base::Notification&) {
    if (auto self = weak.lock()) self->refreshMemberListNotificationHandler();
  });
  center.addObserver(this, kNewMemberNotification, [weak](const base::Notification& notification) {
    if (auto self = weak.lock()) self->newMemberAddedNotificationHandler(notification);
  });
  configDataSource();
  setupFamilyBarView();
  setupCollectionView();
  setupMeasurePopView();
  subscribeRealtimeSignal();
  setCanPushWeightVC(false);
}

void KVWeightViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // Remembered weakly because the controller's own link may be gone by the time viewDidDisappear
  // asks whether the screen was popped.
  if (auto navigation = navigationController()) navigation_ = navigation;
  ui::hidePlatformBar(*this);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

void KVWeightViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
}

// Also runs when another screen, such as the history, is pushed on top. In that case this screen
// is still in the stack and the session must go on, hence the check.
void KVWeightViewController::viewDidDisappear(bool animated) {
  KVBaseViewController::viewDidDisappear(animated);
  if (isNavigationControllerPopWeightVC()) clearSelf();
}

// Compares class names, not instances, so another screen of the same class in the stack also
// counts as still present. A navigation controller that no longer exists counts as popped.
bool KVWeightViewController::isNavigationControllerPopWeightVC() const {
  auto navigation = navigation_.lock();
  if (!navigation) return true;
  for (const auto& screen : navigation->viewControllers()) {
    if (std::string(screen->className()) == className()) return false;
  }
  return true;
}

// Can be reached from viewDidDisappear and again from the destructor, and cleared_ makes the
// second call harmless. The flag also tells the block queued by newMemberAddedNotificationHandler
// to do nothing.
void KVWeightViewController::clearSelf() {
  if (cleared_) return;
  cleared_ = true;
  base::NotificationCenter::defaultCenter().removeObserver(this);
  setCanPushWeightVC(true);
  canShowMeasurePopView = false;
  canShowMatchMemberPopView = false;
  session_->stop();
}

void KVWeightViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Opens the history of currentMemberId, which changes as cards are configured and weighings are
// stored. It is empty when the list holds no member.
void KVWeightViewController::history() {
  ZRStat::logCountEventID("WeightClickHistory");
  if (auto navigation = navigationController()) {
    navigation->pushViewController(KVWeightHistoryViewController::initWithMemberId(currentMemberId), true);
  }
}

// --- members, bar and cards

void KVWeightViewController::configDataSource() {
  // The list must have at least one entry, since front() is undefined on an empty vector. With no
  // members, that entry is the one for adding, which has no memberInfo, and the current id becomes
  // empty.
  memberDataSource = KVFamilyCellModelFactory::sharedInstance()->familyCellModels();
  const auto& first = memberDataSource.front();
  currentMemberId = first->memberInfo ? first->memberInfo->memberid() : std::string();
  // Reloading the list also allows both pop-ups again, so a notification that leads here lifts a
  // block set by an open picker.
  canShowMeasurePopView = true;
  canShowMatchMemberPopView = true;
}

void KVWeightViewController::setBorderForViewHightLight(platform::ui::View& view, bool highlight) {
  view.layer()->setBorderWidth(1);
  view.layer()->setBorderColor(highlight ? UIColorExtension::colorWithHEXStr(kHighlightHex)
                                         : UIColorExtension::colorWithHEXStrAlpha("000000", 0.08));
}

// Rebuilds the whole bar from memberDataSource and may be called repeatedly. The old subviews go
// first, otherwise a refresh would stack a second row on the first.
void KVWeightViewController::setupFamilyBarView() {
  view()->setFrame(platform::ui::Screen::main().bounds());
  auto bar = scrollView.lock();
  if (!bar) return;
  for (const auto& sub : bar->subviews()) sub->removeFromSuperview();
  const size_t n = memberDataSource.size();
  barContainer_ = platform::ui::View::create(barContainerFrame(n, view()->bounds().size.width / 2));
  bar->addSubview(barContainer_);
  // The same width as barContainerFrame computes, plus 36, so a change to the formula there has to
  // be repeated here.
  bar->setContentSize({kEntryWidth * static_cast<double>(n) - 42 + 36, kBarHeight});
  auto weak = weakSelfAs<KVWeightViewController>();
  const double scale = platform::ui::Screen::main().scale();
  for (size_t i = 0; i < n; ++i) {
    const Rect frame = Rect::make(kEntryWidth * static_cast<double>(i), kIconTop, kIconSide, kIconSide);
    // The last entry is the one for adding. With three entries, tags 0 and 1 are member indices
    // and the third gets kAddTag in place of its index.
    const bool add = i + 1 == n;
    const long tag = add ? kAddTag : static_cast<long>(i);
    auto icon = platform::ui::ImageView::create(frame);
    icon->layer()->setCornerRadius(kIconSide / 2);
    icon->setClipsToBounds(true);
    icon->setTag(tag);
    // Same frame and tag as the icon, and added after it so that the button receives the tap. The
    // tag is captured by value, so the action doesn't need the button.
    auto button = platform::ui::Button::create(frame);
    button->layer()->setCornerRadius(kIconSide / 2);
    button->setClipsToBounds(true);
    button->setTag(tag);
    button->setAccessibilityIdentifier(add ? "weight.bar.add" : "weight.bar." + std::to_string(i));
    button->addAction([weak, tag] {
      if (auto self = weak.lock()) self->selectedImageAtindex(tag);
    });
    if (add) {
      icon->setImage(platform::graphics::ImageCatalog::shared().named(kAddImage, scale));
      icon->setAlpha(1);
    } else {
      // Dereferenced without a check, so each entry before the last has to carry a member.
      const KVFamilyMember& member = *memberDataSource[i]->memberInfo;
      KVFamilyMemberIcon::setFamilyMemberIconImageViewMemberIconUrlMemberGender(icon, member.photoUrl(),
                                                                                member.gender());
      // The first member starts out highlighted, in step with configDataSource, which makes that
      // member the current one.
      icon->setAlpha(i == 0 ? 1 : kDimmedAlpha);
      setBorderForViewHightLight(*icon, i == 0);
    }
    barContainer_->addSubview(icon);
    barContainer_->addSubview(button);
  }
}

void KVWeightViewController::setupCollectionView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto pager =
      platform::ui::CollectionView::create(Rect::make(0, kCardsTop, screen.size.width, screen.size.height - kCardsTop),
                                           KVWeightCollectionLayout::initWithOffY(static_cast<long>(kCardsTop)));
  pager->setAccessibilityIdentifier(kCardsId);
  pager->setPagingEnabled(true);
  pager->setBounces(true);
  pager->showsHorizontalScrollIndicator = false;
  pager->showsVerticalScrollIndicator = false;
  pager->setBackgroundColor(UIColorExtension::colorWithHEXStr(kCardsBackgroundHex));
  // The fallback to a plain cell covers both a failed load and a root view of another class, so
  // the pager gets a cell in either case. collectionViewCellForItemAtIndexPath casts before use
  // for the same reason.
  pager->registerCellForReuseIdentifier(KVWeightCollectionViewCell::kIdentifier, [](const std::string&) {
    auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(KVWeightCollectionViewCell::kNibName);
    std::shared_ptr<platform::ui::CollectionViewCell> cell;
    if (loaded.ok()) cell = std::dynamic_pointer_cast<KVWeightCollectionViewCell>(loaded.value());
    return cell ? cell : platform::ui::CollectionViewCell::make();
  });
  auto self = selfAs<KVWeightViewController>();
  pager->dataSource = self;
  // The intermediate cast names the base through which the controller is taken as a
  // ScrollViewDelegate.
  pager->delegate = std::static_pointer_cast<platform::ui::ScrollViewDelegate>(
      std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(self));
  // Placed under the bar so that the cards can't cover the member icons.
  if (auto bar = scrollView.lock()) {
    view()->insertSubviewBelow(pager, bar);
  } else {
    view()->addSubview(pager);
  }
  collectionView = pager;
}

// Leaves out the entry for adding. The empty check comes first because 0 - 1 in size_t would wrap
// to a huge count.
size_t KVWeightViewController::collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, size_t) {
  return memberDataSource.empty() ? 0 : memberDataSource.size() - 1;
}

std::shared_ptr<platform::ui::CollectionViewCell> KVWeightViewController::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& pager, const platform::ui::IndexPath& path) {
  auto cell = pager.dequeueReusableCellWithReuseIdentifierForIndexPath(KVWeightCollectionViewCell::kIdentifier, path);
  // Written as row + 1 < size so that nothing is subtracted from an unsigned size. With three
  // entries, rows 0 and 1 pass and row 2, the one for adding, doesn't.
  if (path.row + 1 < memberDataSource.size() && memberDataSource[path.row]->memberInfo) {
    const std::string memberId = memberDataSource[path.row]->memberInfo->memberid();
    if (auto card = std::dynamic_pointer_cast<KVWeightCollectionViewCell>(cell)) card->configWeightData(memberId);
    // Configuring a card has a side effect: its member becomes the current one, which history()
    // then opens.
    currentMemberId = memberId;
  }
  return cell ? cell : platform::ui::CollectionViewCell::make();
}

// Dims the other members and gives the border to entry k. Icon and button share a tag, so the
// class test is what keeps the change to the icons. The entry for adding stays fully opaque, and
// its border isn't touched.
void KVWeightViewController::changeIconAlpha(long k) {
  if (!barContainer_) return;
  for (const auto& sub : barContainer_->subviews()) {
    if (!sub->isKindOfClass("ImageView")) continue;
    const long tag = sub->tag();
    if (tag == k || tag == kAddTag) {
      sub->setAlpha(1);
      if (tag != kAddTag) setBorderForViewHightLight(*sub, true);
    } else {
      sub->setAlpha(kDimmedAlpha);
      setBorderForViewHightLight(*sub, false);
    }
  }
}

// Pages are one screen wide, so index 2 on a 375-point screen asks for the rectangle starting at x
// = 750.
void KVWeightViewController::collectionViewScrollToItemAtIndex(long k) {
  auto pager = collectionView.lock();
  if (!pager) return;
  const Rect screen = platform::ui::Screen::main().bounds();
  pager->scrollRectToVisible(
      Rect::make(static_cast<double>(k) * screen.size.width, 0, screen.size.width, screen.size.height), true);
}

void KVWeightViewController::scrollviewScrollToItemAtIndex(long k) {
  auto bar = scrollView.lock();
  if (!bar) return;
  bar->setContentOffset(barOffsetForIndex(k, bar->contentOffset().y), true);
}

// Reloads before scrolling, so the pager works from the present member list when asked for page k.
// Unlike a tap on an icon, this moves the bar as well.
void KVWeightViewController::showMemberInfoAtIndex(long k) {
  if (auto pager = collectionView.lock()) pager->reloadData();
  changeIconAlpha(k);
  collectionViewScrollToItemAtIndex(k);
  scrollviewScrollToItemAtIndex(k);
}

// The last member sits just before the entry for adding: with 4 entries that is index 2. Fewer
// than 2 entries means there is no member to show.
void KVWeightViewController::showLastMemberInfo() {
  if (memberDataSource.size() < 2) return;
  showMemberInfoAtIndex(static_cast<long>(memberDataSource.size()) - 2);
}

// The tag is either kAddTag or a member index. The early return keeps kAddTag from being used as a
// page number.
void KVWeightViewController::selectedImageAtindex(long tag) {
  if (tag == kAddTag) {
    if (auto navigation = navigationController()) {
      navigation->pushViewController(std::make_shared<KVFamilyViewController>(), true);
    }
    return;
  }
  changeIconAlpha(tag);
  collectionViewScrollToItemAtIndex(tag);
}

// Brings the bar in line after a swipe. Other scroll views are ignored. The page is found from the
// centre of the visible area: at rest on x = 750 with a width of 375, the point 937.5 lies in page
// 2.
void KVWeightViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrolled) {
  auto pager = collectionView.lock();
  if (!pager || &scrolled != pager.get()) return;
  const Rect b = pager->bounds();
  const auto path = pager->indexPathForItemAtPoint({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
  if (!path) return;
  changeIconAlpha(static_cast<long>(path->row));
  scrollviewScrollToItemAtIndex(static_cast<long>(path->row));
}

// --- the weighing

void KVWeightViewController::setupMeasurePopView() {
  measurePopView =
      KVWeightMeasurePopView::initWithFrameMeasureType(view()->bounds(), KVWeightMeasurePopView::kMeasureTypePopView);
  measurePopView->delegate = selfAs<KVWeightViewController>();
}

// Subscribes before starting, so nothing the session sends from its start on is missed. The weak
// capture lets the screen go while the subscription is still held.
void KVWeightViewController::subscribeRealtimeSignal() {
  auto weak = weakSelfAs<KVWeightViewController>();
  shownSubscription_ = session_->shown().subscribeNext([weak](const WeighingSession::Shown& shown) {
    if (auto self = weak.lock()) self->showWeighing(shown);
  });
  session_->start();
}

// Clearing the flag makes the readings that follow update the open pop-up instead of showing it
// again. A stored weighing, a dismissed picker or a reloaded list sets it once more.
void KVWeightViewController::showMeasureWeightPopView() {
  measurePopView->show();
  canShowMeasurePopView = false;
}

void KVWeightViewController::handleRealtimeReading(const ScaleDataModel& reading) { session_->take(reading); }

void KVWeightViewController::matchFamilyMemberWithDataModel(const ScaleDataModel& reading) { session_->match(reading); }

void KVWeightViewController::saveWeightWithMemberId(const std::string& memberId) {
  session_->storeFor(memberId, WeighingSession::Shown::Cause::picked);
}

// Turns each session event into pop-up changes. It uses measurePopView without a null check, so
// setupMeasurePopView has to run before the session starts.
void KVWeightViewController::showWeighing(const WeighingSession::Shown& shown) {
  using Kind = WeighingSession::Shown::Kind;
  switch (shown.kind) {
    case Kind::following:
      if (canShowMeasurePopView) showMeasureWeightPopView();
      measurePopView->startAnimationWithWeight(shown.reading.kgWeight);
      return;
    case Kind::overRange:
      if (canShowMeasurePopView) showMeasureWeightPopView();
      measurePopView->startAnimationWithWeight(shown.reading.kgWeight);
      // Written after the animation has started, so the over-range text is the last thing put into
      // the label.
      if (measurePopView->weightLabel) measurePopView->weightLabel->setText(kOverRangeText);
      return;
    case Kind::steppedOffEarly:
      KVScalePopViewManager::defaultManager()->showPopViewWithType(KVScalePopViewManager::kUnstabilizedPopView);
      return;
    case Kind::steppedOff:
      measurePopView->disMiss();
      return;
    // The measuring pop-up is closed before the picker opens, so the two don't overlap.
    case Kind::askForMember:
      measurePopView->disMiss();
      showMatchMemberPopView(shown.reading);
      return;
    case Kind::stored:
      readingMemberId = shown.memberId;
      currentMemberId = shown.memberId;
      // Looks the member up by id, because the event carries no index. The entry for adding has no
      // memberInfo and is passed over. If the id isn't in the list, the cards stay where they are.
      for (size_t i = 0; i < memberDataSource.size(); ++i) {
        const auto& member = memberDataSource[i]->memberInfo;
        if (member && member->memberid() == shown.memberId) showMemberInfoAtIndex(static_cast<long>(i));
      }
      canShowMeasurePopView = true;
      canShowMatchMemberPopView = true;
      // A picked member is left out because memberPicked already shows the age notice; without
      // this test it could appear twice.
      if (shown.cause == WeighingSession::Shown::Cause::matched) {
        measurePopView->disMiss();
        showMatchKidOrOldMemberPopView(shown.memberId);
      }
      return;
  }
}

// Does nothing while a picker is open. Both flags are cleared at the end, so new readings can
// bring up neither a second picker nor the measuring pop-up over this one.
void KVWeightViewController::showMatchMemberPopView(const ScaleDataModel& reading) {
  if (!canShowMatchMemberPopView) return;
  auto picker = KVScaleWeightSelectMember::initWithFrame(view()->bounds());
  auto self = selfAs<KVWeightViewController>();
  picker->delegate = self;
  picker->pushFromController = navigationController();
  std::weak_ptr<KVWeightViewController> weak = self;
  // The reading is in kilograms and is converted here for display. The callback holds the screen
  // weakly, as the picker may outlast it.
  picker->showWeightMemberViewWeightCallback(KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(reading.kgWeight),
                                             [weak](const std::string& memberId) {
                                               if (auto screen = weak.lock()) screen->memberPicked(memberId);
                                             });
  memberPicker = picker;
  canShowMeasurePopView = false;
  canShowMatchMemberPopView = false;
}

// Sets both ids before storing, so they already name the picked member if the session reports back
// during the call.
void KVWeightViewController::memberPicked(const std::string& memberId) {
  platform::Console::write(base::stringWithFormat("select member = %@", memberId));
  readingMemberId = memberId;
  currentMemberId = memberId;
  session_->storeFor(memberId, WeighingSession::Shown::Cause::picked);
  showMatchKidOrOldMemberPopView(memberId);
}

// Undoes the block set by showMatchMemberPopView, so that closing the picker without a choice
// still lets the next weighing open its pop-ups.
void KVWeightViewController::selectedMemberPopViewDismiss() {
  canShowMeasurePopView = true;
  canShowMatchMemberPopView = true;
}

// Shows nothing when the member has no age notice, which the empty optional stands for.
void KVWeightViewController::showMatchKidOrOldMemberPopView(const std::string& memberId) {
  if (auto type = WeighingSession::ageNoticeOf(memberId))
    KVScalePopViewManager::defaultManager()->showPopViewWithType(*type);
}

// Tells the session about the member when the notification carries a usable id. The list and the
// bar are rebuilt in either case, so a missing id still leaves the new member visible.
void KVWeightViewController::newMemberAddedNotificationHandler(const base::Notification& notification) {
  const std::string memberId = memberIdOf(notification.userInfo());
  if (!memberId.empty()) {
    readingMemberId = memberId;
    currentMemberId = memberId;
    session_->memberAdded(memberId);
  }
  configDataSource();
  setupFamilyBarView();
  if (auto pager = collectionView.lock()) pager->reloadData();
  auto weak = weakSelfAs<KVWeightViewController>();
  // Put off to a later turn of the main queue, after the reload requested above. The screen may
  // have been closed by then, hence the test of cleared_ as well as the weak pointer. The new
  // member is expected in the last place before the entry for adding.
  platform::mainQueue().async([weak] {
    if (auto self = weak.lock(); self && !self->cleared_) self->showLastMemberInfo();
  });
}

// The same rebuild as for a new member, but without scrolling to the last card; the bar comes back
// with its first icon highlighted.
void KVWeightViewController::refreshMemberListNotificationHandler() {
  configDataSource();
  setupFamilyBarView();
  if (auto pager = collectionView.lock()) pager->reloadData();
}
