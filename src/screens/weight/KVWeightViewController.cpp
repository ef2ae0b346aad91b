#include "screens/weight/KVWeightViewController.h"

#include <cmath>
#include <set>

#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "foundation/LogMask.h"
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
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVFamilyMemberManager.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "screens/weight/KVFamilyMemberIcon.h"
#include "screens/weight/KVFamilyViewController.h"
#include "screens/weight/KVScalePopViewManager.h"
#include "screens/weight/KVWeightCollectionViewCell.h"
#include "screens/weight/KVWeightHistoryViewController.h"
#include "screens/weight/WeighingRules.h"
#include "screens/weight/detail/TitleBar.h"
#include "shell/KVAppDelegate.h"
#include "social/ZRStat.h"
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

void setCanPushWeightVC(bool can) {
  if (auto delegate = KVAppDelegate::sharedInstance()) delegate->setCanPushWeightVC(can);
}

int64_t currentYear() {
  const scale::Environment& env = scale::environment();
  return env.toLocal(env.now()).year;
}

std::string memberIdOf(const base::json& userInfo) {
  if (!userInfo.is_object() || !userInfo.contains(kNewMemberIdKey)) return {};
  const base::json& id = userInfo[kNewMemberIdKey];
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<int64_t>());
  return {};
}

}  // namespace

KVWeightViewController::~KVWeightViewController() {
  clearSelf();
  if (auto pager = collectionView.lock()) {
    pager->dataSource.reset();
    pager->delegate.reset();
  }
}

std::shared_ptr<platform::ui::View> KVWeightViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  screens::weight::detail::addTitleBar(*root, base::localized("weight_title"), kBackId, kTitleId);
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

Rect KVWeightViewController::barContainerFrame(size_t entries, double centreX) {
  const double width = kEntryWidth * static_cast<double>(entries) - 42;
  Rect frame = Rect::make(kBarLeft, kBarTop, width, kBarHeight);
  if (entries <= kCentredEntries) frame.origin.x = centreX - width / 2;
  return frame;
}

Point KVWeightViewController::barOffsetForIndex(long k, double currentY) {
  if (k < 4) return {0, 0};
  return {kEntryWidth * static_cast<double>(k) - 222, currentY};
}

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
  if (auto navigation = navigationController()) {
    navigation_ = navigation;
    navigation->setNavigationBarHidden(true);
  }
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

void KVWeightViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
}

void KVWeightViewController::viewDidDisappear(bool animated) {
  KVBaseViewController::viewDidDisappear(animated);
  if (isNavigationControllerPopWeightVC()) clearSelf();
}

bool KVWeightViewController::isNavigationControllerPopWeightVC() const {
  auto navigation = navigation_.lock();
  if (!navigation) return true;
  for (const auto& screen : navigation->viewControllers()) {
    if (std::string(screen->className()) == className()) return false;
  }
  return true;
}

void KVWeightViewController::clearSelf() {
  if (cleared_) return;
  cleared_ = true;
  base::NotificationCenter::defaultCenter().removeObserver(this);
  setCanPushWeightVC(true);
  canShowMeasurePopView = false;
  canShowMatchMemberPopView = false;
  realtimeSubscription_.unsubscribe();
}

void KVWeightViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVWeightViewController::history() {
  ZRStat::logCountEventID("WeightClickHistory");
  if (auto navigation = navigationController()) {
    navigation->pushViewController(KVWeightHistoryViewController::initWithMemberId(currentMemberId), true);
  }
}

// --- members, bar and cards

void KVWeightViewController::configDataSource() {
  memberDataSource = KVFamilyCellModelFactory::sharedInstance()->familyCellModels();
  const auto& first = memberDataSource.front();
  currentMemberId = first->memberInfo ? first->memberInfo->memberid() : std::string();
  canShowMeasurePopView = true;
  canShowMatchMemberPopView = true;
}

void KVWeightViewController::setBorderForViewHightLight(platform::ui::View& view, bool highlight) {
  view.layer()->setBorderWidth(1);
  view.layer()->setBorderColor(highlight ? UIColorExtension::colorWithHEXStr(kHighlightHex)
                                         : UIColorExtension::colorWithHEXStrAlpha("000000", 0.08));
}

void KVWeightViewController::setupFamilyBarView() {
  view()->setFrame(platform::ui::Screen::main().bounds());
  auto bar = scrollView.lock();
  if (!bar) return;
  for (const auto& sub : bar->subviews()) sub->removeFromSuperview();
  const size_t n = memberDataSource.size();
  barContainer_ = platform::ui::View::create(barContainerFrame(n, view()->bounds().size.width / 2));
  bar->addSubview(barContainer_);
  bar->setContentSize({kEntryWidth * static_cast<double>(n) - 42 + 36, kBarHeight});
  auto weak = weakSelfAs<KVWeightViewController>();
  const double scale = platform::ui::Screen::main().scale();
  for (size_t i = 0; i < n; ++i) {
    const Rect frame = Rect::make(kEntryWidth * static_cast<double>(i), kIconTop, kIconSide, kIconSide);
    const bool add = i + 1 == n;
    const long tag = add ? kAddTag : static_cast<long>(i);
    auto icon = platform::ui::ImageView::create(frame);
    icon->layer()->setCornerRadius(kIconSide / 2);
    icon->setClipsToBounds(true);
    icon->setTag(tag);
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
      const KVFamilyMember& member = *memberDataSource[i]->memberInfo;
      KVFamilyMemberIcon::setFamilyMemberIconImageViewMemberIconUrlMemberGender(icon, member.photoUrl(),
                                                                                member.gender());
      icon->setAlpha(i == 0 ? 1 : kDimmedAlpha);
      setBorderForViewHightLight(*icon, i == 0);
    }
    barContainer_->addSubview(icon);
    barContainer_->addSubview(button);
  }
}

void KVWeightViewController::setupCollectionView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto pager = platform::ui::CollectionView::create(
      Rect::make(0, kCardsTop, screen.size.width, screen.size.height - kCardsTop),
      KVWeightCollectionLayout::initWithOffY(static_cast<long>(kCardsTop)));
  pager->setAccessibilityIdentifier(kCardsId);
  pager->setPagingEnabled(true);
  pager->setBounces(true);
  pager->showsHorizontalScrollIndicator = false;
  pager->showsVerticalScrollIndicator = false;
  pager->setBackgroundColor(UIColorExtension::colorWithHEXStr(kCardsBackgroundHex));
  pager->registerCellForReuseIdentifier(KVWeightCollectionViewCell::kIdentifier, [](const std::string&) {
    auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(KVWeightCollectionViewCell::kNibName);
    std::shared_ptr<platform::ui::CollectionViewCell> cell;
    if (loaded.ok()) cell = std::dynamic_pointer_cast<KVWeightCollectionViewCell>(loaded.value());
    return cell ? cell : platform::ui::CollectionViewCell::make();
  });
  auto self = selfAs<KVWeightViewController>();
  pager->dataSource = std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self);
  pager->delegate = std::static_pointer_cast<platform::ui::ScrollViewDelegate>(
      std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(self));
  if (auto bar = scrollView.lock()) {
    view()->insertSubviewBelow(pager, bar);
  } else {
    view()->addSubview(pager);
  }
  collectionView = pager;
}

size_t KVWeightViewController::collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, size_t) {
  return memberDataSource.empty() ? 0 : memberDataSource.size() - 1;
}

std::shared_ptr<platform::ui::CollectionViewCell> KVWeightViewController::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& pager, const platform::ui::IndexPath& path) {
  auto cell = pager.dequeueReusableCellWithReuseIdentifierForIndexPath(KVWeightCollectionViewCell::kIdentifier, path);
  if (path.row + 1 < memberDataSource.size() && memberDataSource[path.row]->memberInfo) {
    const std::string memberId = memberDataSource[path.row]->memberInfo->memberid();
    if (auto card = std::dynamic_pointer_cast<KVWeightCollectionViewCell>(cell)) card->configWeightData(memberId);
    currentMemberId = memberId;
  }
  return cell ? cell : platform::ui::CollectionViewCell::make();
}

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

void KVWeightViewController::collectionViewScrollToItemAtIndex(long k) {
  auto pager = collectionView.lock();
  if (!pager) return;
  const Rect screen = platform::ui::Screen::main().bounds();
  pager->scrollRectToVisible(Rect::make(static_cast<double>(k) * screen.size.width, 0, screen.size.width,
                                        screen.size.height),
                             true);
}

void KVWeightViewController::scrollviewScrollToItemAtIndex(long k) {
  auto bar = scrollView.lock();
  if (!bar) return;
  bar->setContentOffset(barOffsetForIndex(k, bar->contentOffset().y), true);
}

void KVWeightViewController::showMemberInfoAtIndex(long k) {
  if (auto pager = collectionView.lock()) pager->reloadData();
  changeIconAlpha(k);
  collectionViewScrollToItemAtIndex(k);
  scrollviewScrollToItemAtIndex(k);
}

void KVWeightViewController::showLastMemberInfo() {
  if (memberDataSource.size() < 2) return;
  showMemberInfoAtIndex(static_cast<long>(memberDataSource.size()) - 2);
}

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
  measurePopView->delegate = std::static_pointer_cast<KVWeightMeasurePopViewDelegate>(selfAs<KVWeightViewController>());
}

void KVWeightViewController::subscribeRealtimeSignal() {
  auto weak = weakSelfAs<KVWeightViewController>();
  realtimeSubscription_ =
      KVScaleWeightLogic::shareLogic()->scaleRealtimeSignal().subscribeNext([weak](const ScaleDataModel& reading) {
        auto handle = [weak, reading] {
          if (auto self = weak.lock(); self && !self->cleared_) self->handleRealtimeReading(reading);
        };
        if (platform::isMainThread()) {
          handle();
        } else {
          platform::mainQueue().async(handle);
        }
      });
}

void KVWeightViewController::showMeasureWeightPopView() {
  measurePopView->show();
  canShowMeasurePopView = false;
}

void KVWeightViewController::handleRealtimeReading(const ScaleDataModel& reading) {
  if (reading.isLeaveScale && !reading.isStableData) {
    KVScalePopViewManager::defaultManager()->showPopViewWithType(KVScalePopViewManager::kUnstabilizedPopView);
    return;
  }
  if (reading.isLeaveScale) {
    platform::Console::write("离秤数据.");
    measurePopView->disMiss();
    return;
  }
  if (reading.isOverWeight) {
    if (canShowMeasurePopView) showMeasureWeightPopView();
    measurePopView->startAnimationWithWeight(reading.kgWeight);
    if (measurePopView->weightLabel) measurePopView->weightLabel->setText(kOverRangeText);
    return;
  }
  if (reading.isStableData) {
    // A weight that cannot be stored (not a number, none at all) is no weighing.
    if (!screens::weight::isStorableWeight(reading.kgWeight)) return;
    savedScaleDataModel = reading;
    matchFamilyMemberWithDataModel(reading);
    return;
  }
  if (canShowMeasurePopView) showMeasureWeightPopView();
  measurePopView->startAnimationWithWeight(reading.kgWeight);
}

void KVWeightViewController::matchFamilyMemberWithDataModel(const ScaleDataModel& reading) {
  std::set<std::string> members;
  for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) members.insert(member.memberid());
  const std::vector<std::string> candidates =
      screens::weight::candidateMemberIds(KVBodyfatHandler::bodyfatsGroupByMemberIdLastRecords(), members,
                                          reading.kgWeight);
  if (candidates.size() == 1) {
    readingMemberId = candidates.front();
    currentMemberId = readingMemberId;
    const std::string member = readingMemberId;
    saveWeightWithMemberId(member);
    measurePopView->disMiss();
    showMatchKidOrOldMemberPopView(member);
    return;
  }
  measurePopView->disMiss();
  showMatchMemberPopView(reading);
}

bool KVWeightViewController::savedReadingStored() const {
  return savedScaleDataModel && storedTimestamp_ &&
         *storedTimestamp_ == static_cast<int64_t>(savedScaleDataModel->time);
}

void KVWeightViewController::saveWeightWithMemberId(const std::string& memberId) {
  if (!savedScaleDataModel) return;
  const ScaleDataModel reading = *savedScaleDataModel;
  std::optional<HTBodyfatModel> figures;
  if (auto member = KVFamilyMemberHandler::familyMemberWithMemberId(memberId)) {
    // Without a known age nothing is computed: the record holds the weight alone.
    if (auto age = screens::weight::calendarAgeWithBirthday(member->birthday(), currentYear())) {
      HTBodyfat calculator(std::static_pointer_cast<HTBodyfatDelegate>(selfAs<KVWeightViewController>()));
      figures = calculator.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(
          reading.kgWeight, member->height() / 100, member->gender(), *age, member->careerType(),
          screens::weight::impedanceCoefficientOfReading(reading.impedance));
    }
  }
  const bool stored = KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading, figures, memberId);
  // The owner's member id is the user's identifier, which the console does not show.
  const bool owner = memberId == KVUserInfo::defaultUserInfo()->getUserId();
  platform::Console::write(base::stringWithFormat("save member = %@,%d",
                                                  owner ? foundation::maskedIdentity(memberId) : memberId,
                                                  stored ? 1 : 0));
  if (stored) {
    storedTimestamp_ = static_cast<int64_t>(reading.time);
    uploadRecord(memberId, *storedTimestamp_);
  }
  for (size_t i = 0; i < memberDataSource.size(); ++i) {
    const auto& member = memberDataSource[i]->memberInfo;
    if (member && member->memberid() == memberId) showMemberInfoAtIndex(static_cast<long>(i));
  }
  canShowMeasurePopView = true;
  canShowMatchMemberPopView = true;
}

void KVWeightViewController::uploadRecord(const std::string& memberId, int64_t timestamp) {
  const std::string deviceId = KVScaleInfo::defaultScaleInfo()->getScaleDeviceID();
  platform::globalAsync([memberId, timestamp, deviceId] {
    // The record stored for this reading, found by its time: a later record
    // of the member (from the scale's history) may stand last in the table.
    std::optional<KVBodyfat> record;
    for (const KVBodyfat& candidate : KVBodyfatHandler::bodyfatsWithMemberID(memberId)) {
      if (candidate.timestamp() == timestamp) record = candidate;
    }
    if (!record || record->isUploaded()) return;
    KVFamilyMemberManager::defaultManager()->addFamilyMemberWeightRecordsWithMemberIdBodyfatArrayDeviceIdCompeletion(
        memberId, {*record}, deviceId, [timestamp](const base::json&, const std::optional<base::Error>& error) {
          if (!error) KVBodyfatHandler::updateUploadedOfBodyfatWithDate(base::Date{static_cast<double>(timestamp)});
        });
  });
}

void KVWeightViewController::showMatchMemberPopView(const ScaleDataModel& reading) {
  if (!canShowMatchMemberPopView) return;
  auto picker = KVScaleWeightSelectMember::initWithFrame(view()->bounds());
  auto self = selfAs<KVWeightViewController>();
  picker->delegate = std::static_pointer_cast<KVScaleWeightSelectMemberDelegate>(self);
  picker->pushFromController = navigationController();
  std::weak_ptr<KVWeightViewController> weak = self;
  picker->showWeightMemberViewWeightCallback(KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(reading.kgWeight),
                                             [weak](const std::string& memberId) {
                                               if (auto screen = weak.lock()) screen->memberPicked(memberId);
                                             });
  memberPicker = picker;
  canShowMeasurePopView = false;
  canShowMatchMemberPopView = false;
}

void KVWeightViewController::memberPicked(const std::string& memberId) {
  platform::Console::write(base::stringWithFormat("select member = %@", memberId));
  readingMemberId = memberId;
  currentMemberId = memberId;
  saveWeightWithMemberId(memberId);
  showMatchKidOrOldMemberPopView(memberId);
}

void KVWeightViewController::selectedMemberPopViewDismiss() {
  canShowMeasurePopView = true;
  canShowMatchMemberPopView = true;
}

void KVWeightViewController::showMatchKidOrOldMemberPopView(const std::string& memberId) {
  auto member = KVFamilyMemberHandler::familyMemberWithMemberId(memberId);
  if (!member) return;
  auto age = screens::weight::calendarAgeWithBirthday(member->birthday(), currentYear());
  if (!age) return;
  if (auto type = screens::weight::agePopViewType(*age)) KVScalePopViewManager::defaultManager()->showPopViewWithType(*type);
}

void KVWeightViewController::newMemberAddedNotificationHandler(const base::Notification& notification) {
  const std::string memberId = memberIdOf(notification.userInfo());
  if (!memberId.empty()) {
    readingMemberId = memberId;
    currentMemberId = memberId;
    if (savedScaleDataModel && !savedReadingStored() && KVFamilyMemberHandler::familyMemberWithMemberId(memberId)) {
      saveWeightWithMemberId(memberId);
    }
  }
  configDataSource();
  setupFamilyBarView();
  if (auto pager = collectionView.lock()) pager->reloadData();
  auto weak = weakSelfAs<KVWeightViewController>();
  platform::mainQueue().async([weak] {
    if (auto self = weak.lock(); self && !self->cleared_) self->showLastMemberInfo();
  });
}

void KVWeightViewController::refreshMemberListNotificationHandler() {
  configDataSource();
  setupFamilyBarView();
  if (auto pager = collectionView.lock()) pager->reloadData();
}
