/*
 * Builds the scrolling profile page and keeps it up to date while it is shown. loadView makes the
 * view tree with several sizes left at zero; viewDidLoad then sets sizes, pictures, cell classes,
 * the table's delegate and the placeholder texts, in that order, before it asks the band data
 * manager for the figures. A layout pass measures the avatar and the background, and
 * scrollViewDidScroll combines those measurements with the table's offset to set constraint
 * constants and choose a blurred picture. Query answers are carried over to the main queue before
 * a label or container changes. The table takes its sections and rows from one factory, and a
 * tapped row is opened by its item type, not by its position.
 */
#include "screens/profile/KVProfileViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Localization.h"
#include "foundation/KVUserInfo.h"
#include "platform/BundleInfo.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/profile/KVProfileCell.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "screens/profile/KVProfileTargetVC.h"
#include "screens/profile/KVThirdAppViewController.h"
#include "screens/profile/KVUnitChooseViewController.h"
#include "screens/profile/detail/MeRows.h"
#include "shell/KVSyncDataHandle.h"
#include "social/ZRStat.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/views/KVAppAvatar.h"
#include "ui/views/KVDrawnViews.h"
#include "ui/views/KVImageBlurHelper.h"
#include "ui/navigation/OpenScreen.h"
#include "web/KVWebViewController.h"

using platform::ui::IndexPath;
using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
using Relation = platform::ui::LayoutConstraint::Relation;

namespace {

// The side of the avatar's square with its white ring, so the picture inside is 78 - 2 * 2 = 74
// points wide at rest.
constexpr double kAvatarWidth = 78;
// The background's height at rest. It also fixes where the data container starts and, less the
// bar's 64 points, the scroll offset of 61 at which the bar appears.
constexpr double kBackgroundHeight = 125;
constexpr double kDataContainerHeight = 170;
// An empty strip at the foot of the table header, which makes the header 125 + 170 + 20 = 315
// points high.
constexpr double kHeaderGap = 20;
constexpr double kImageScaleLevel = 3.5;
// The avatar's foot stands this far above the foot of its container, which
// reaches 144 points below the background: the avatar straddles the
// background's lower edge.
constexpr double kAvatarBottom = 105;
// 269 points. The avatar's foot, 105 above that, lies at 164, which is 39 below the background's
// edge at 125, or half of the avatar's 78.
constexpr double kAvatarAreaHeight = kBackgroundHeight + 144;
constexpr double kAvatarRing = 2;
constexpr double kNicknameGap = 8;
constexpr double kNicknameHeight = 20;
// Compared for equality, so only a view of exactly this width gets the smaller title font.
constexpr double kNarrowScreenWidth = 320;
// The figures' place in the data container.
constexpr double kFigureTop = 92;
// Inside the data container a figure takes 92 to 122 and its title 122 to 140, which leaves 30 of
// the 170 points free below.
constexpr double kFigureContentHeight = 30;
constexpr double kFigureTitleHeight = 18;
constexpr double kRowHeight = KVProfileCell::kHeight;
// Two points of scrolling per blurred version.
constexpr double kBlurStepsPerPoint = 0.5;

// Adds the constraint to its holder and hands it back, so that a caller can keep it and change its
// constant later. The callers here add the constrained view to the holder first.
std::shared_ptr<LayoutConstraint> hold(const std::shared_ptr<platform::ui::View>& holder,
                                       std::shared_ptr<LayoutConstraint> constraint) {
  holder->addConstraint(constraint);
  return constraint;
}

// Ties an attribute of one view to the same attribute of another: value = multiplier * other +
// constant. On right and bottom edges a negative constant moves the view inwards.
std::shared_ptr<LayoutConstraint> same(const std::shared_ptr<platform::ui::View>& view, Attribute attribute,
                                       const std::shared_ptr<platform::ui::View>& to, double constant = 0,
                                       double multiplier = 1) {
  return LayoutConstraint::make(view, attribute, Relation::equal, to, attribute, multiplier, constant);
}

// Only titles get their colour here; the figures are set later as attributed texts through
// showFigure.
std::shared_ptr<platform::ui::Label> figureLabel(bool title) {
  auto label = platform::ui::Label::create();
  label->setTextAlignment(platform::ui::TextAlignment::center);
  if (title) label->setTextColor(KVAppColor::kvLightGrayTextColor());
  return label;
}

// The placeholder of the sleep figure: the dashes and the minute word.
platform::graphics::AttributedString sleepPlaceholder() {
  platform::graphics::AttributedString text(KVProfileViewController::kPlaceholderFigure,
                                            KVMDStyleHelper::numberAttributesDictionaryWithStyle(0));
  text.append(KVMDStyleHelper::spaceAttributedString());
  text.append(platform::graphics::AttributedString(base::localized("public_minutes"),
                                                   KVMDStyleHelper::unitAttributesDictionaryWithStyle(0)));
  return text;
}

// The figures are centred in their columns; an attributed text carries its
// own alignment.
void showFigure(const std::shared_ptr<platform::ui::Label>& label, const platform::graphics::AttributedString& text) {
  label->setAttributedText(KVProfileDetailCell::alignedAs(*label, text));
}

// A fraction loses its decimals, so 8123.7 gives "8123". An answer that is not a number, null
// included, gives "0" and not the placeholder.
std::string decimalOf(const base::json& value) {
  return value.is_number() ? std::to_string(value.get<int64_t>()) : std::string("0");
}

}  // namespace

KVProfileViewController::KVProfileViewController() = default;
KVProfileViewController::~KVProfileViewController() = default;

void KVProfileViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  // Added before the table, so it lies behind it, in the lower half of the screen.
  tableViewPlaceholder_ =
      platform::ui::View::create(Rect::make(0, screen.size.height / 2, width, screen.size.height / 2));
  root->addSubview(tableViewPlaceholder_);

  tableView_ = KVLimitTableView::create(screen);
  tableView_->setAccessibilityIdentifier(kTableId);
  // The list is shorter than a tall screen, and the pull must still stretch the background.
  tableView_->alwaysBounceVertical = true;
  buildHeader(width);
  // Two views with similar names: tableViewHeader_ is a plain subview of the table that carries
  // the background, while tableHeaderView_ is the table's real header and takes up room above the
  // first section. Both move with the content.
  tableView_->addSubview(tableViewHeader_);
  tableView_->setTableHeaderView(tableHeaderView_);
  root->addSubview(tableView_);
  buildNavigation(width);
  // Added last and to the root instead of the table, so the bar lies over the list and stays in
  // place while it scrolls.
  root->addSubview(navigationContainer_);
  setView(root);
}

void KVProfileViewController::buildHeader(double width) {
  // Behind the rows: the background picture, which the table's content covers.
  tableViewHeader_ = platform::ui::View::create(Rect::make(0, 0, width, 0));
  // Three levels: this view keeps its size and serves as the reference, the container inside it
  // widens during a pull, and the pictures follow the container through frames.
  imageViewBackgroundLayoutContainer_ = platform::ui::View::create(Rect::make(0, 0, width, kBackgroundHeight));
  imageViewBackgroundContainer_ = platform::ui::View::create();
  imageViewBackground_ = platform::ui::ImageView::create();
  imageViewBackground_->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  auto gradient = KVGradientBackgroundView::create();
  gradient->gradientStartColor = platform::ui::Color{0, 0, 0, 0};
  gradient->gradientStopColor = platform::ui::Color{0, 0, 0, 0.25};
  imageViewBackgroundGradient_ = gradient;
  tableViewHeader_->addSubview(imageViewBackgroundLayoutContainer_);
  imageViewBackgroundLayoutContainer_->addSubview(imageViewBackgroundContainer_);
  const auto& layout = imageViewBackgroundLayoutContainer_;
  const auto& container = imageViewBackgroundContainer_;
  hold(layout, same(container, Attribute::top, layout));
  // Centred, so a wider container grows by the same amount to the left and to the right.
  hold(layout, same(container, Attribute::centerX, layout));
  // The constant is 0 at rest and becomes the extra width during a pull.
  backgroundWidthConstraint_ = hold(layout, same(container, Attribute::width, layout));
  // Height 0 holds only until configureForDifferentScreens sets the real one.
  backgroundHeightConstraint_ = hold(layout, LayoutConstraint::fixed(container, Attribute::height, 0));
  // These two get no constraints; layoutBackgroundPictures sets their frames. The gradient comes
  // second and so lies over the picture.
  for (const std::shared_ptr<platform::ui::View>& picture :
       std::initializer_list<std::shared_ptr<platform::ui::View>>{imageViewBackground_, imageViewBackgroundGradient_}) {
    container->addSubview(picture);
  }

  // The table's own header: avatar, nickname and figures, which scroll.
  tableHeaderView_ = platform::ui::View::create(Rect::make(0, 0, width, 0));
  // Starts at the background's lower edge, so its white ground never covers the picture at rest.
  profileDataContainer_ = platform::ui::View::create(Rect::make(0, kBackgroundHeight, width, kDataContainerHeight));
  profileDataContainer_->setBackgroundColor(platform::ui::Color::white());
  // Both containers fill the same place. Three figures with sleep stand in the first and two
  // without it in the second; showBindedContainer and showNotBindContainer show one and hide the
  // other.
  bindedContainer_ = platform::ui::View::create(Rect::make(0, 0, width, kDataContainerHeight));
  notBindContainer_ = platform::ui::View::create(Rect::make(0, 0, width, kDataContainerHeight));
  labelStepCountsTitle_ = figureLabel(true);
  labelStepCountsContent_ = figureLabel(false);
  labelSleepTimeTitle_ = figureLabel(true);
  labelSleepTimeContent_ = figureLabel(false);
  labelAchievedDayTitle_ = figureLabel(true);
  labelAchievedDayContent_ = figureLabel(false);
  labelNotBindStepCountsTitle_ = figureLabel(true);
  labelNotBindStepCountsContent_ = figureLabel(false);
  labelNotBindAchievedDayTitle_ = figureLabel(true);
  labelNotBindAchievedDayContent_ = figureLabel(false);
  // Splits the width evenly among the (title, figure) pairs and puts the figure above its title.
  // At 375 points, three pairs get 125 each and two get 187.5.
  auto columns =
      [width](const std::shared_ptr<platform::ui::View>& box,
              const std::vector<std::pair<std::shared_ptr<platform::ui::Label>, std::shared_ptr<platform::ui::Label>>>&
                  figures) {
        const double column = width / static_cast<double>(figures.size());
        for (size_t i = 0; i < figures.size(); ++i) {
          const double x = column * static_cast<double>(i);
          figures[i].second->setFrame(Rect::make(x, kFigureTop, column, kFigureContentHeight));
          figures[i].first->setFrame(Rect::make(x, kFigureTop + kFigureContentHeight, column, kFigureTitleHeight));
          box->addSubview(figures[i].first);
          box->addSubview(figures[i].second);
        }
      };
  columns(bindedContainer_, {{labelStepCountsTitle_, labelStepCountsContent_},
                             {labelSleepTimeTitle_, labelSleepTimeContent_},
                             {labelAchievedDayTitle_, labelAchievedDayContent_}});
  columns(notBindContainer_, {{labelNotBindStepCountsTitle_, labelNotBindStepCountsContent_},
                              {labelNotBindAchievedDayTitle_, labelNotBindAchievedDayContent_}});
  profileDataContainer_->addSubview(bindedContainer_);
  profileDataContainer_->addSubview(notBindContainer_);
  tableHeaderView_->addSubview(profileDataContainer_);

  // Added to the header after the data container, which it overlaps from 125 to 269, so the avatar
  // and nickname are drawn over the white ground.
  avatarAndNicknameContainer_ = platform::ui::View::create(Rect::make(0, 0, width, kAvatarAreaHeight));
  imageViewAvatarContainer_ = platform::ui::View::create();
  imageViewAvatarContainer_->setBackgroundColor(platform::ui::Color::white());
  imageViewAvatar_ = KVImageView::create();
  imageViewAvatar_->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  avatarControl_ = platform::ui::Button::create();
  avatarControl_->setAccessibilityIdentifier(kAvatarId);
  labelNickname_ = platform::ui::Label::create();
  labelNickname_->setTextAlignment(platform::ui::TextAlignment::center);
  labelNickname_->setTextColor(KVAppColor::kvDarkTextColor());
  avatarAndNicknameContainer_->addSubview(imageViewAvatarContainer_);
  avatarAndNicknameContainer_->addSubview(labelNickname_);
  const auto& area = avatarAndNicknameContainer_;
  const auto& avatar = imageViewAvatarContainer_;
  hold(area, same(avatar, Attribute::centerX, area));
  // Pinned by its foot: when width and height shrink on scrolling, the upper edge comes down and
  // the foot stays, so the nickname below need not move.
  avatarBottomConstraint_ = hold(area, same(avatar, Attribute::bottom, area));
  // Width, height and the bottom constant stay 0 until configureForDifferentScreens fills them in.
  avatarWidthConstraint_ = hold(area, LayoutConstraint::fixed(avatar, Attribute::width, 0));
  avatarHeightConstraint_ = hold(area, LayoutConstraint::fixed(avatar, Attribute::height, 0));
  // The control is added after the picture, so it lies on top and receives the touches.
  for (const auto& inside :
       std::initializer_list<std::shared_ptr<platform::ui::View>>{imageViewAvatar_, avatarControl_}) {
    avatar->addSubview(inside);
    // The picture is inset by 2 points, which lets the white container show as a ring; the control
    // covers the ring too.
    const double ring = inside == avatarControl_ ? 0 : kAvatarRing;
    hold(avatar, same(inside, Attribute::left, avatar, ring));
    hold(avatar, same(inside, Attribute::right, avatar, -ring));
    hold(avatar, same(inside, Attribute::top, avatar, ring));
    hold(avatar, same(inside, Attribute::bottom, avatar, -ring));
  }
  tableHeaderView_->addSubview(avatarAndNicknameContainer_);

  // The page holds the button and the button holds its actions, so a strong reference here would
  // form a cycle and the page would never be released.
  auto weak = weakSelfAs<KVProfileViewController>();
  // Turns a member function without arguments into a control action that does nothing once the
  // page is gone.
  auto on = [weak](void (KVProfileViewController::*action)()) {
    return [weak, action](platform::ui::Control&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  avatarControl_->addAction(on(&KVProfileViewController::touchDown), platform::ui::kTouchDown);
  avatarControl_->addAction(on(&KVProfileViewController::dragInside), platform::ui::kTouchDragInside);
  avatarControl_->addAction(on(&KVProfileViewController::dragOutside), platform::ui::kTouchDragOutside);
  avatarControl_->addAction(on(&KVProfileViewController::upOutside), platform::ui::kTouchUpOutside);
  avatarControl_->addAction(on(&KVProfileViewController::imageViewAvatarTapped), platform::ui::kTouchUpInside);
}

void KVProfileViewController::buildNavigation(double width) {
  navigationContainer_ = platform::ui::View::create(Rect::make(0, 0, width, kNavigationHeight));
  blackNavigationView_ = platform::ui::View::create(Rect::make(0, 0, width, kNavigationHeight));
  blackNavigationView_->setBackgroundColor(platform::ui::Color::black());
  // The picture is 125 points high and the bar 64; without clipping its lower part would hang over
  // the list.
  blackNavigationView_->setClipsToBounds(true);
  // Hidden until the scroll offset reaches blurBeginOffsetY_.
  blackNavigationView_->setHidden(true);
  imageViewNavigationBackground_ = platform::ui::ImageView::create();
  imageViewNavigationBackground_->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  blackNavigationView_->addSubview(imageViewNavigationBackground_);
  const auto& bar = blackNavigationView_;
  const auto& picture = imageViewNavigationBackground_;
  hold(bar, same(picture, Attribute::top, bar));
  hold(bar, same(picture, Attribute::centerX, bar));
  // First values only; viewDidLayoutSubviews later copies the size of the background container
  // here.
  navigationBackgroundWidthConstraint_ = hold(bar, LayoutConstraint::fixed(picture, Attribute::width, width));
  navigationBackgroundHeightConstraint_ =
      hold(bar, LayoutConstraint::fixed(picture, Attribute::height, kBackgroundHeight));

  whiteNavigationView_ = platform::ui::View::create(Rect::make(0, 0, width, kNavigationHeight));
  // The back button and white title ride over the black bar that fades in
  // as the list scrolls.
  auto parts = KVNavigationBarView::addBackAndTitle(
      *whiteNavigationView_, width, "", {.back = kBackId},
      {.back = {.image = "me_appbar_icon_back"}, .titleSide = 64, .titleColor = platform::ui::Color::white()});
  buttonBack_ = parts.back;
  navigationTitle_ = parts.title;
  auto weak = weakSelfAs<KVProfileViewController>();
  buttonBack_->addAction([weak] {
    if (auto self = weak.lock()) self->buttonBackTapped();
  });
  // The button and title stand in a sibling above the black bar and not inside it, so they stay
  // visible while the black bar is hidden.
  navigationContainer_->addSubview(blackNavigationView_);
  navigationContainer_->addSubview(whiteNavigationView_);
}

void KVProfileViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  ZRStat::logCountEventID("MePage");
  syncDataHandle_ = KVSyncDataHandle::create();
  // Sizes come first: this sets the offset at which the bar appears and the header's height, both
  // of which scrolling and layout depend on.
  configureForDifferentScreens();
  makeNavigationBackgroundImage();

  auto self = selfAs<KVProfileViewController>();
  // One cell class under two identifiers, so that log-out cells and ordinary cells are not reused
  // for each other.
  for (const char* identifier : {KVProfileCell::kReuseIdentifier, KVProfileCell::kLogoutReuseIdentifier}) {
    tableView_->registerCellForReuseIdentifier(identifier, [](const std::string& id) {
      return platform::ui::TableViewCell::make<KVProfileCell>(platform::ui::TableViewCellStyle::plain, id);
    });
  }
  tableView_->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableViewPlaceholder_->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView_->dataSource = self;
  // Set after makeNavigationBackgroundImage, because scrollViewDidScroll picks from blurImages_,
  // which must hold at least one picture by then.
  tableView_->delegate = self;

  labelStepCountsTitle_->setText(base::localized("profile_averageSteps"));
  labelSleepTimeTitle_->setText(base::localized("profile_averageSleep"));
  labelAchievedDayTitle_->setText(base::localized("profile_targetDays"));
  labelNotBindStepCountsTitle_->setText(base::localized("profile_averageSteps"));
  labelNotBindAchievedDayTitle_->setText(base::localized("profile_targetDays"));

  // The placeholders go in before the queries start. An answer is shown through the main queue, so
  // it runs after this method and cannot be overwritten by the dashes.
  const auto steps = KVMDStyleHelper::stepCountAttributedStringWithStepsStringStyle(kPlaceholderFigure, 0);
  const auto days = KVMDStyleHelper::targetAttributeStringWithTargetDaysStyle(kPlaceholderFigure, 0);
  showFigure(labelStepCountsContent_, steps);
  showFigure(labelNotBindStepCountsContent_, steps);
  showFigure(labelSleepTimeContent_, sleepPlaceholder());
  showFigure(labelAchievedDayContent_, days);
  showFigure(labelNotBindAchievedDayContent_, days);
  startHeaderQueries();
  setLabelText();
}

void KVProfileViewController::setLabelText() { navigationTitle_->setText(base::localized("profile_me")); }

void KVProfileViewController::configureForDifferentScreens() {
  const double width = view()->bounds().size.width;
  const double titleSize = width == kNarrowScreenWidth ? 12 : 13;
  for (const auto& title : {labelStepCountsTitle_, labelSleepTimeTitle_, labelAchievedDayTitle_,
                            labelNotBindStepCountsTitle_, labelNotBindAchievedDayTitle_}) {
    title->setFont(KVAppFonts::systemFontOfSize(titleSize));
  }
  labelNickname_->setFont(KVAppFonts::boldSystemFontOfSize(14));
  imageViewAvatarWidth_ = kAvatarWidth;
  imageViewBackgroundHeight_ = kBackgroundHeight;
  profileDataContainerHeight_ = kDataContainerHeight;
  imageScaleLevel_ = kImageScaleLevel;

  // 125 + 170 + 20 = 315 points, given to both the background holder and the real header, which
  // start at the same height.
  const double headerHeight = imageViewBackgroundHeight_ + profileDataContainerHeight_ + kHeaderGap;
  const Rect behind = tableViewHeader_->frame();
  tableViewHeader_->setFrame(Rect::make(behind.origin.x, behind.origin.y, behind.size.width, headerHeight));
  tableHeaderView_->setFrame(Rect::make(0, 0, tableHeaderView_->bounds().size.width, headerHeight));
  // Handed to the table again, because loadView gave it the header while its height was still 0.
  tableView_->setTableHeaderView(tableHeaderView_);

  backgroundHeightConstraint_->setConstant(imageViewBackgroundHeight_);
  // Negative, since the foot is measured upwards from the foot of the area: 269 - 105 = 164.
  avatarBottomConstraint_->setConstant(-kAvatarBottom);
  avatarWidthConstraint_->setConstant(imageViewAvatarWidth_);
  avatarHeightConstraint_->setConstant(imageViewAvatarWidth_);
  // 125 - 64 = 61: at this offset the part of the background still on screen is just as high as
  // the bar.
  blurBeginOffsetY_ = imageViewBackgroundHeight_ - kNavigationHeight;
}

// Fills blurImages_ with the sharp picture at index 0 and the helper's blurred ones after it, in
// the helper's order. Since the sharp picture is put in first, the list has an entry even if the
// helper returns none.
void KVProfileViewController::makeNavigationBackgroundImage() {
  image_ = screens::profile::detail::imageNamed(KVImageBlurHelper::kMeBackgroundImageName);
  blurImages_ = {image_};
  for (const auto& blurred :
       KVImageBlurHelper::sharedInstance().blurImagesForName(KVImageBlurHelper::kMeBackgroundImageName)) {
    blurImages_.push_back(blurred);
  }
  imageViewBackground_->setImage(image_);
  imageViewNavigationBackground_->setImage(blurImages_.front());
  // Must match the picture just set, because switchImagesByContentOffsetY skips the change when
  // the index is the same.
  shownBlurIndex_ = 0;
}

// Each answer arrives on the pool; the page changes on the main queue. The
// completions keep the page until they ran.
void KVProfileViewController::startHeaderQueries() {
  auto self = selfAs<KVProfileViewController>();
  auto manager = KVBandDataManager::shared();
  manager->queryAverageStepsWithCallback([self](int64_t code, const base::json& value, const std::string&) {
    // On failure the label keeps what it shows, at first the dashes.
    if (code != 0) return;
    // The text is made here and moved into the task, so the task does not depend on the answer,
    // which is only passed in by reference.
    platform::mainQueue().async([self, steps = decimalOf(value)] {
      const auto text = KVMDStyleHelper::stepCountAttributedStringWithStepsStringStyle(steps, 0);
      showFigure(self->labelStepCountsContent_, text);
      // Both containers get the figure, whichever is visible, so switching between them needs no
      // new query.
      showFigure(self->labelNotBindStepCountsContent_, text);
    });
  });
  manager->queryAverageSleepWithCallback([self](int64_t code, const base::json& value, const std::string&) {
    if (code != 0) return;
    // An answer that is not a number counts as 0 minutes.
    const int64_t minutes = value.is_number() ? value.get<int64_t>() : 0;
    platform::mainQueue().async([self, minutes] {
      showFigure(self->labelSleepTimeContent_, KVMDStyleHelper::timeCountAttributedStringWithMinutesStyle(minutes, 0));
    });
  });
  manager->queryGoalDaysWithCallback([self](int64_t code, const base::json& value, const std::string&) {
    if (code != 0) return;
    platform::mainQueue().async([self, days = decimalOf(value)] {
      const auto text = KVMDStyleHelper::targetAttributeStringWithTargetDaysStyle(days, 0);
      showFigure(self->labelAchievedDayContent_, text);
      showFigure(self->labelNotBindAchievedDayContent_, text);
    });
  });
}

// Runs again on the way back from a pushed screen, so a new avatar or a change of band shows
// without rebuilding the page.
void KVProfileViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
  KVAppAvatar::setImageViewAvatar(imageViewAvatar_);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent,
                                                                   animated);
  showContainer();
}

// Chooses between the two containers by a fresh sleep query, separate from the one that fills the
// label. A failed query leaves the containers as they are.
void KVProfileViewController::showContainer() {
  auto self = selfAs<KVProfileViewController>();
  KVBandDataManager::shared()->queryAverageSleepWithCallback(
      [self](int64_t code, const base::json& value, const std::string&) {
        if (code != 0) return;
        const int64_t minutes = value.is_number() ? value.get<int64_t>() : 0;
        platform::mainQueue().async([self, minutes] {
          // Recorded sleep is enough by itself: 430 minutes without a bound band still shows three
          // figures. Only 0 minutes and no band lead to two. The band is asked for on the main
          // queue, at the moment of the choice.
          if (minutes > 0 || KVBandInfo::defaultBandInfo()->hasBindedBand()) {
            self->showBindedContainer();
          } else {
            self->showNotBindContainer();
          }
        });
      });
}

void KVProfileViewController::showBindedContainer() {
  bindedContainer_->setHidden(false);
  notBindContainer_->setHidden(true);
}

void KVProfileViewController::showNotBindContainer() {
  bindedContainer_->setHidden(true);
  notBindContainer_->setHidden(false);
}

void KVProfileViewController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  // Repeated on each layout pass so that the background stays behind the rows and the header.
  tableView_->sendSubviewToBack(tableViewHeader_);
  labelNickname_->setText(KVUserInfo::defaultUserInfo()->getUserNickName());
  // Brings the avatar's frame in line with its constraints before it is measured below.
  avatarAndNicknameContainer_->layoutIfNeeded();
  layoutBackgroundPictures();
  const Rect avatar =
      imageViewAvatarContainer_->convertRectToView(imageViewAvatarContainer_->bounds(), tableHeaderView_.get());
  // 164 - 125 = 39. The value stays the same while the avatar shrinks, because its foot is pinned.
  avatarEndOffsetY_ = avatar.maxY() - imageViewBackgroundHeight_;
  // At y 172, 20 points high, so it ends 25 points above the figures, which start at 125 + 92 =
  // 217. The measurement in header coordinates fits here because the area starts at the header's
  // origin.
  labelNickname_->setFrame(
      Rect::make(0, avatar.maxY() + kNicknameGap, avatarAndNicknameContainer_->bounds().size.width, kNicknameHeight));
  // The width at rest: a pull's stretch is not taken for the rest width, or
  // every layout pass during a pull would add it again.
  const Rect container = imageViewBackgroundContainer_->frame();
  // With a 20-point pull on a 375-point screen the frame is 445 wide and the constant 70, which
  // gives 375 again.
  imageViewBackgroundContainerWidthConstant_ = container.size.width - backgroundWidthConstraint_->constant();
  // Gives the bar's picture the container's size, so at rest both pictures are drawn to the same
  // scale.
  navigationBackgroundWidthConstraint_->setConstant(container.size.width);
  navigationBackgroundHeightConstraint_->setConstant(container.size.height);
  roundAvatar();
}

// The picture keeps its proportions as the container widens, growing upwards
// from the container's foot over what a pull uncovers.
void KVProfileViewController::layoutBackgroundPictures() {
  // The width constant may just have changed, so the container is laid out before its bounds are
  // read.
  imageViewBackgroundLayoutContainer_->layoutIfNeeded();
  const Rect container = imageViewBackgroundContainer_->bounds();
  const double restWidth = view()->bounds().size.width;
  // Width and height grow by the same factor; the test avoids a division by zero when the view has
  // no width yet.
  const double height = restWidth > 0 ? container.size.width * imageViewBackgroundHeight_ / restWidth : 0;
  // At 375 points and a 20-point pull: 445 * 125 / 375 is about 148.3, so the picture starts at
  // about -23.3 and covers the 20 points laid bare above.
  const Rect picture = Rect::make(0, container.size.height - height, container.size.width, height);
  imageViewBackground_->setFrame(picture);
  imageViewBackgroundGradient_->setFrame(picture);
}

// Run after each change of size. The layout comes first so that the rounding is applied to views
// with their new bounds.
void KVProfileViewController::roundAvatar() {
  imageViewAvatarContainer_->layoutIfNeeded();
  KVMDStyleHelper::applyRoundSyleToView(*imageViewAvatarContainer_);
  KVMDStyleHelper::applyRoundSyleToView(*imageViewAvatar_);
}

// --- scrolling

void KVProfileViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  // Ignores scrolling in views other than the page's table. The offset is 0 at rest, negative
  // during a pull and positive once the list moves up.
  if (&scrollView != tableView_.get()) return;
  const double y = scrollView.contentOffset().y;
  adjustImageViewBackgroundFrameByContentOffsetY(y);
  adjustImageViewAvatarFrameByContentOffsetY(y);
  switchImagesByContentOffsetY(y);
}

// Widens the background during a pull. Needs the rest width that viewDidLayoutSubviews measured.
void KVProfileViewController::adjustImageViewBackgroundFrameByContentOffsetY(double y) {
  // Zero is let through, so coming back to rest sets the constant to 0 again.
  if (y > 0) return;
  // The rest width less the view's width is 0 when the background spans the view, which leaves
  // -3.5 * y: a y of -20 gives 70.
  backgroundWidthConstraint_->setConstant(imageViewBackgroundContainerWidthConstant_ - view()->bounds().size.width -
                                          imageScaleLevel_ * y);
  layoutBackgroundPictures();
}

// Shrinks the avatar in proportion to the offset while the list moves up by the first 61 points.
void KVProfileViewController::adjustImageViewAvatarFrameByContentOffsetY(double y) {
  const double span = imageViewBackgroundHeight_ - kNavigationHeight;
  if (y > span) return;
  // (78 - 39 - 1) / 61 per point: at y 30.5 the avatar loses 19 points and is 59 wide, at 61 it
  // loses 38 and is 40. Its upper edge is then at 164 - 40 = 124, one point above the background's
  // edge. A pull counts as 0, so the avatar never grows beyond 78.
  const double shrink = std::max(y, 0.0) * (imageViewAvatarWidth_ - avatarEndOffsetY_ - 1) / span;
  avatarWidthConstraint_->setConstant(imageViewAvatarWidth_ - shrink);
  avatarHeightConstraint_->setConstant(imageViewAvatarWidth_ - shrink);
  roundAvatar();
}

// Shows or hides the black bar and picks its picture. Below the starting offset the index falls
// back to 0, so the bar begins with the sharp picture when it next appears.
void KVProfileViewController::switchImagesByContentOffsetY(double y) {
  size_t index = 0;
  if (y >= blurBeginOffsetY_) {
    blackNavigationView_->setHidden(false);
    // At y 67 this is (67 - 61) * 0.5 = 3, at 66 it is 2.5 cut to 2. It is not negative in this
    // branch, so the conversion to size_t holds.
    const double step = std::trunc((y - blurBeginOffsetY_) * kBlurStepsPerPoint);
    // Stops at the most blurred picture however far the list moves; the subtraction relies on
    // blurImages_ not being empty.
    index = std::min(static_cast<size_t>(step), blurImages_.size() - 1);
  } else {
    blackNavigationView_->setHidden(true);
  }
  // Scrolling calls this very often, so the picture is set only when the index changes.
  if (index == shownBlurIndex_) return;
  shownBlurIndex_ = index;
  imageViewNavigationBackground_->setImage(blurImages_[index]);
}

// --- actions

void KVProfileViewController::touchDown() { imageViewAvatar_->setSelected(true); }
// The highlight follows the finger: sliding off the avatar clears it and sliding back sets it
// again before the finger lifts.
void KVProfileViewController::dragInside() { imageViewAvatar_->setSelected(true); }
void KVProfileViewController::dragOutside() { imageViewAvatar_->setSelected(false); }
void KVProfileViewController::upOutside() { imageViewAvatar_->setSelected(false); }

void KVProfileViewController::imageViewAvatarTapped() {
  // A lift inside the control does not pass through upOutside, so the highlight is cleared here.
  imageViewAvatar_->setSelected(false);
  ZRStat::logCountEventID("MeProfile");
  auto form = std::make_shared<KVProfileDetailViewController>();
  form->setViewType(0);
  push(form);
}

void KVProfileViewController::buttonBackTapped() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Does nothing without a navigation controller or with a null screen, so openRow can pass on what
// makeScreen returns without testing it.
void KVProfileViewController::push(std::shared_ptr<platform::ui::ViewController> screen) {
  auto navigation = navigationController();
  if (navigation && screen) navigation->pushViewController(screen, true);
}

// --- the table

std::optional<size_t> KVProfileViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return profileCellModelFactory_.profileCellModels().size();
}

// A section beyond the last counts as empty.
size_t KVProfileViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  const auto& sections = profileCellModelFactory_.profileCellModels();
  return section < sections.size() ? sections[section].size() : 0;
}

// Indexes the models without a range test and so relies on the table asking only for paths within
// the counts reported above.
std::shared_ptr<platform::ui::TableViewCell> KVProfileViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  const auto& sections = profileCellModelFactory_.profileCellModels();
  // The first row of the last section. Adding 1 to the section, instead of taking 1 from the size,
  // avoids an unsigned underflow when there are no sections. The choice goes by position, so the
  // log-out model has to stay in that place.
  const bool logoutRow = path.section + 1 == sections.size() && path.row == 0;
  // The unchecked cast holds because viewDidLoad registers KVProfileCell for both identifiers.
  auto cell = std::static_pointer_cast<KVProfileCell>(table.dequeueReusableCellWithIdentifierForIndexPath(
      logoutRow ? KVProfileCell::kLogoutReuseIdentifier : KVProfileCell::kReuseIdentifier, path));
  const auto& rows = sections[path.section];
  cell->configureWithModel(rows[path.row]);
  // Gets the section's full list of rows along with the path, so the style can depend on the row's
  // place in its group.
  cell->applyStyleAtIndexPathInDataSource(path, rows);
  return cell;
}

std::optional<double> KVProfileViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                const IndexPath&) {
  return kRowHeight;
}

std::optional<double> KVProfileViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                 size_t section) {
  // The first section needs no gap, since the table header already ends with 20 empty points.
  return section == 0 ? kFirstSectionHeaderHeight : kSectionHeaderHeight;
}

std::optional<double> KVProfileViewController::tableViewHeightForFooterInSection(platform::ui::TableView&, size_t) {
  return 0.0;
}

// A clear view, so the gap between the groups shows the table's own background colour.
std::optional<std::shared_ptr<platform::ui::View>> KVProfileViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView&, size_t) {
  auto header = platform::ui::View::create();
  header->setBackgroundColor(platform::ui::Color::clear());
  return header;
}

void KVProfileViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  const auto& sections = profileCellModelFactory_.profileCellModels();
  // Paths outside the current models are ignored after the row has been deselected.
  if (path.section >= sections.size() || path.row >= sections[path.section].size()) return;
  openRow(sections[path.section][path.row]->itemType);
}

// Opens the screen that belongs to an item type. A new type needs a case here; without one, its
// row can be tapped but leads nowhere.
void KVProfileViewController::openRow(int64_t itemType) {
  switch (itemType) {
    case KVProfileItemTypeMyGoal: {
      ZRStat::logCountEventID("MeMyGoal");
      auto goal = std::make_shared<KVProfileTargetVC>();
      goal->controller = selfAs<KVProfileViewController>();
      push(goal);
      break;
    }
    case KVProfileItemTypeMission:
      ZRStat::logCountEventID("MeMission");
      push(ui::makeScreen(kMissionClassName, "KVProfileViewController"));
      break;
    case KVProfileItemTypeThirdApp:
      ZRStat::logCountEventID("MeConnectThirdParty");
      push(std::make_shared<KVThirdAppViewController>());
      break;
    case KVProfileItemTypeUnits:
      push(std::make_shared<KVUnitChooseViewController>());
      break;
    case KVProfileItemTypeHelp: {
      auto help = std::make_shared<KVWebViewController>();
      // The web page is opened with its title even when the setting is absent.
      help->setUrlString(platform::BundleInfo::stringForKey(kHelpCenterSetting).value_or(""));
      help->setTitleText(base::localized("help"));
      push(help);
      break;
    }
    case KVProfileItemTypeFeedback: {
      ZRStat::logCountEventID("MeFeedback");
      auto feedback = platform::ui::NibRegistry::shared().instantiateInitialViewController(kFeedbackStoryboardName);
      // If the storyboard cannot be loaded, the tap is still counted but the page stays where it
      // is.
      if (feedback.ok()) push(feedback.value());
      break;
    }
    case KVProfileItemTypeAbout:
      ZRStat::logCountEventID("MeAbout");
      push(ui::makeScreen(kAboutClassName, "KVProfileViewController"));
      break;
    case KVProfileItemTypeLogout:
      // Log-out pushes no screen from here; it hands over to its own procedure.
      startLogout();
      break;
    default:
      break;
  }
}
