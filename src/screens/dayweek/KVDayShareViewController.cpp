/*
 * Builds one day's share card, fills it from the day model and hands its picture to the share hub.
 * buildLayout gives the views identifiers, and connectOutlets finds them again by those same
 * identifiers before connectActions wires the buttons and fillCard writes texts, histogram and QR
 * code. A tap ends in socialShareWithPlatFormShareScene, which gives the hub this controller as
 * the source of the content; the zrShareImage methods then supply title, address and image bytes.
 * The model is read while the card is filled, so it has to be set before that.
 */
#include "screens/dayweek/KVDayShareViewController.h"

#include <array>

#include "activity/KVDayHistogramView.h"
#include "activity/KVDayModel.h"
#include "activity/KVDettailShareText.h"
#include "activity/KVDayDetailCardModels.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/dayweek/ShareCardScheme.h"
#include "social/KVShareButton.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/views/KVDrawnViews.h"

namespace {

using platform::ui::Button;
using platform::ui::constraintOutlet;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::outlet;
using platform::ui::View;
using platform::ui::constraints::Attribute;
namespace constraints = platform::ui::constraints;
namespace scheme = screens::dayweek;

// Used twice: buildLayout passes it to the card scheme, and viewDidLayoutSubviews centres the
// buttons in it, so their top lies at (100 - 44) / 2 = 28.
constexpr double kButtonBarHeight = 100;
constexpr double kButtonSide = 44;
constexpr double kCellHeight = 90;
// Serves as the histogram's own height, as a term of the gap above it and as the gradient's first
// frame; a change moves all three together.
constexpr double kHistogramHeight = 270;

// The five buttons left to right: outlet, platform, scene, images installed or not.
struct ShareButton {
  // Set on the button in buildLayout and looked up again by connectOutlets and isInstallSocial, so
  // a renamed identifier has to change in connectOutlets too.
  const char* identifier;
  // Decides here which icon the button wears. The touch methods name their platform themselves, so
  // a row pointed at another platform needs its touch method changed as well.
  uint64_t platform;
  uint64_t scene;
  const char* installedImage;
  const char* missingImage;
};
// The rows' order is the order in which the buttons are added; their places on screen come from
// the array in viewDidLayoutSubviews, which has to keep the same order.
constexpr std::array<ShareButton, 5> kButtons = {{
    {"WXShareButton", ZRSocialPlatformWeChat, ZRShareSceneWeChatSession, "day_share_wechat_icon",
     "detailshare_wechat_dis"},
    {"WXFriendShareButton", ZRSocialPlatformWeChat, ZRShareSceneWeChatTimeline, "day_share_friends_icon",
     "detailshare_friends_dis"},
    {"WBShareButton", ZRSocialPlatformWeibo, ZRShareSceneWeibo, "day_share_weibo_icon", "detailshare_weibo_dis"},
    {"QQShareButton", ZRSocialPlatformQQ, ZRShareSceneQQFriend, "day_share_qq_icon", "detailshare_qq_dis"},
    {"QZShareButton", ZRSocialPlatformQQ, ZRShareSceneQZone, "day_share_qqzone_icon", "detailshare_qqzone_dis"},
}};

// A column of the figures' cell: the figure over its caption.
scheme::FigureColumn column(const char* figure, const char* caption) { return {0.5, 4, 14, figure, 46, caption, 18}; }

// The name put into the HUD that asks for the app to be installed. Both WeChat scenes share one
// name, as do both QQ scenes; an unknown platform gives an empty string, so the HUD's sentence
// ends without a name.
std::string platformName(uint64_t platform) {
  switch (platform) {
    case ZRSocialPlatformWeChat:
      return "微信";
    case ZRSocialPlatformWeibo:
      return "新浪微博";
    case ZRSocialPlatformQQ:
      return "QQ";
    default:
      return "";
  }
}

}  // namespace

// Stacks the card from top to bottom, each block tied to the one above: the cell hangs from the
// scheme's separator and the histogram from the cell, so they have to be created in this order.
std::shared_ptr<View> KVDayShareViewController::buildLayout() {
  scheme::CardLayout card = scheme::buildCardLayout(
      {"HeadImageBGViewConstraint", "QRImageVIew", "QRRemindTitleLable", false, 20, 22, 8, 10, 12}, kButtonBarHeight);
  const auto& content = card.contentView;
  auto second = platform::ui::outlet<Label>(content, "secondTitleLabel");
  if (second) second->setText(base::localized("dayShare_secondTitle"));

  auto cell = View::create();
  cell->setAccessibilityIdentifier("cellView");
  content->addSubview(cell);
  constraints::pinSides(content, cell);
  constraints::fix(*content, cell, Attribute::height, kCellHeight);
  constraints::relate(*content, cell, Attribute::top, card.separator, Attribute::bottom, 8, 1, "cellViewConstraint");
  // The column returned here goes into the second call, so the steps column has to be added before
  // the sleep column.
  auto steps = scheme::addFigureColumn(cell, nullptr, column("stepsNumLabel", "percentLabel"));
  scheme::addFigureColumn(cell, steps, column("sleepTimeLabel", "sleepDurationLabel"));

  // On a card of 567 points the gap between cell and histogram comes to 567 - 270 - (178 + 8 + 90)
  // = 21 points, less the hairline.
  auto histogram = scheme::addHistogramView(content, kHistogramHeight);
  // The histogram fills the card's last 270 points: the header ends at 178
  // plus the separator's hairline, the cell 8 below it.
  constraints::relate(*content, histogram, Attribute::top, cell, Attribute::bottom,
                      scheme::kCardHeight - kHistogramHeight - (178 + 8 + kCellHeight) - constraints::hairline(), 1,
                      "histogramVIewConstraint");

  auto bar = View::create();
  bar->setAccessibilityIdentifier("shareButtonsView");
  scheme::finishCard(card.root, bar, kButtonBarHeight);
  for (const ShareButton& button : kButtons) {
    // Only the size counts here: every button starts at the origin, and viewDidLayoutSubviews
    // moves it to its slot once the bar's width is known.
    auto made = Button::create({{0, 0}, {kButtonSide, kButtonSide}});
    made->setAccessibilityIdentifier(button.identifier);
    bar->addSubview(made);
  }
  return card.root;
}

void KVDayShareViewController::connectOutlets() {
  const auto& root = view();
  QRImageVIew = outlet<ImageView>(root, "QRImageVIew");
  stepsNumLabel = outlet<Label>(root, "stepsNumLabel");
  percentLabel = outlet<Label>(root, "percentLabel");
  sleepTimeLabel = outlet<Label>(root, "sleepTimeLabel");
  sleepDurationLabel = outlet<Label>(root, "sleepDurationLabel");
  QRRemindTitleLable = outlet<Label>(root, "QRRemindTitleLable");
  WXShareButton = outlet<Button>(root, "WXShareButton");
  WXFriendShareButton = outlet<Button>(root, "WXFriendShareButton");
  WBShareButton = outlet<Button>(root, "WBShareButton");
  QQShareButton = outlet<Button>(root, "QQShareButton");
  QZShareButton = outlet<Button>(root, "QZShareButton");
  HeadImageBGViewConstraint = constraintOutlet(*root, "HeadImageBGViewConstraint");
}

// connectActions calls the five buttons, and fillCard the figure labels and the QR view, without a
// null test, so both depend on a true answer here. HeadImageBGViewConstraint is not part of the
// test.
bool KVDayShareViewController::outletsConnected() const {
  return stepsNumLabel && percentLabel && sleepTimeLabel && sleepDurationLabel && QRRemindTitleLable && QRImageVIew &&
         WXShareButton && WXFriendShareButton && WBShareButton && QQShareButton && QZShareButton;
}

void KVDayShareViewController::connectActions() {
  // The controller holds the buttons and the buttons hold these actions; a strong reference would
  // close a cycle and keep the screen alive. A tap that comes after the screen is gone does
  // nothing.
  std::weak_ptr<KVDayShareViewController> weak = selfAs<KVDayShareViewController>();
  auto action = [weak](void (KVDayShareViewController::*touch)()) {
    return [weak, touch] {
      if (auto self = weak.lock()) ((*self).*touch)();
    };
  };
  WXShareButton->addAction(action(&KVDayShareViewController::WXShareButtonTouch));
  WXFriendShareButton->addAction(action(&KVDayShareViewController::WXFriendShareButtonTouch));
  WBShareButton->addAction(action(&KVDayShareViewController::WBShareButtonTouch));
  QQShareButton->addAction(action(&KVDayShareViewController::QQShareButtonTouch));
  QZShareButton->addAction(action(&KVDayShareViewController::QQSpaceShareButtonTouch));
}

// Gives each button an equal slot and centres it there. At a width of 375 a slot is 75 wide and
// the inset (75 - 44) / 2 = 15.5, so the buttons start at 15.5, 90.5, 165.5, 240.5 and 315.5.
void KVDayShareViewController::viewDidLayoutSubviews() {
  ShareCardController::viewDidLayoutSubviews();
  const double width = view()->bounds().size.width;
  const std::array<std::shared_ptr<Button>, 5> buttons = {WXShareButton, WXFriendShareButton, WBShareButton,
                                                          QQShareButton, QZShareButton};
  const double slot = width / static_cast<double>(buttons.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    // A button whose outlet is still null is passed over, but its slot stays reserved, so the
    // others do not shift.
    if (!buttons[i]) continue;
    const double x = slot * static_cast<double>(i) + (slot - kButtonSide) / 2;
    buttons[i]->setFrame({{x, (kButtonBarHeight - kButtonSide) / 2}, {kButtonSide, kButtonSide}});
  }
}

// Works without a model too: the histogram gets no data, the steps and the sleep read 0, the share
// of users reads "-" and the title keeps its text.
void KVDayShareViewController::fillCard() {
  prepareCard();
  isInstallSocial();

  auto background =
      KVGradientBackgroundView::create({{0, 0}, {platform::ui::Screen::main().bounds().size.width, kHistogramHeight}});
  // The gradient goes in before the histogram so that it lies behind the bars.
  histogramView->addSubview(background);
  constraints::pinEdges(histogramView, background);
  auto day = KVDayHistogramView::initWithFrame(background->frame());
  if (dayModel) day->drawHistogramViewWithStepsArrayWithSleepArray(dayModel->stepsArray, dayModel->sleepArray);
  // The card is a still picture, so the bars are asked for without animation, after their data has
  // been drawn.
  day->runPillarActionWithAnimate(false);
  day->setUserInteractionEnabled(false);
  histogramView->addSubview(day);
  constraints::pinEdges(histogramView, day);

  const std::string nickname = KVUserInfo::defaultUserInfo()->getUserNickName();
  // Stays empty when the model or its date is missing; the line below then holds the nickname
  // alone.
  std::string date;
  if (dayModel && dayModel->dataDate) {
    const base::DateComponents parts = base::Calendar::components(*dayModel->dataDate);
    date = scheme::formatTableText(base::localized("dayShare_monthAndDay", "Localizable"), parts.month, parts.day);
  }
  // Date and nickname are joined with nothing between them, so any space has to come from the
  // localized date format.
  userNameAndTimeLabel->setText(base::stringWithFormat("%@%@", date, nickname));
  setTitleLabel();

  // The share of users beaten is the day page's own figure for these steps
  // (the percentile tables), so card and page never disagree; the cloud's
  // rank is counted among the cloud's own users and may say otherwise.
  const auto stepModel = dayModel ? dayModel->dayDetailStepModel : nullptr;
  showPercent(stepModel ? stepModel->exceedPercent() : "-");

  scheme::showFigure(*stepsNumLabel, stepsAttributedString());
  scheme::showFigure(*sleepTimeLabel, sleepAttributedString());
  // Both times are minutes, turned into clock text below; without a model both count as 0.
  const int64_t start = dayModel ? scheme::wholeNumber(dayModel->sleepStartTime) : 0;
  const int64_t stop = dayModel ? scheme::wholeNumber(dayModel->sleepStopTime) : 0;
  sleepDurationLabel->setText(base::stringWithFormat(base::localized("dayShare_sleepBeginAndEnd", "Localizable"),
                                                     KVMDStyleHelper::timeStringWithTimeMinutes(start),
                                                     KVMDStyleHelper::timeStringWithTimeMinutes(stop)));

  showQRCode(*QRImageVIew);
}

// Takes the figure as text, so "-" fits into the same localized sentence as a real percentage.
void KVDayShareViewController::showPercent(const std::string& percent) {
  if (percentLabel) {
    percentLabel->setText(base::stringWithFormat(base::localized("dayShare_beyondUsers", "Localizable"), percent));
  }
}

// Changes only the icons. A button whose app is missing stays enabled, and its tap leads to the
// install hint in socialShareWithPlatFormShareScene.
void KVDayShareViewController::isInstallSocial() {
  const double scale = platform::ui::Screen::main().scale();
  for (const ShareButton& button : kButtons) {
    auto made = platform::ui::outlet<Button>(view(), button.identifier);
    if (!made) continue;
    const bool installed = social::ZRSocialShareHandler::isInstalledPlatform(button.platform);
    made->setImage(platform::graphics::ImageCatalog::shared().named(
                       installed ? button.installedImage : button.missingImage, scale),
                   platform::ui::ControlState::normal);
  }
}

// The sentence is chosen from steps, target, sleep length, falling asleep and waking, passed in
// that order; all five are whole numbers, so a swapped pair would still compile.
void KVDayShareViewController::setTitleLabel() {
  if (!firstTitleLabel || !dayModel) return;
  firstTitleLabel->setText(KVDettailShareText::shareText().getDayTextWithStepsNumStepTargetSleepNumSleepTimeWakeTime(
      scheme::wholeNumber(dayModel->dayStepsNum), scheme::wholeNumber(dayModel->targetStepsNum),
      scheme::wholeNumber(dayModel->sleepAllTime), scheme::wholeNumber(dayModel->sleepStartTime),
      scheme::wholeNumber(dayModel->sleepStopTime)));
}

KVDayShareViewController::Text KVDayShareViewController::stepsAttributedString() const {
  Text text = scheme::numberText(base::stringWithFormat("%@", dayModel ? dayModel->dayStepsNum : 0.0), 36);
  text.append(spaceAttributedString());
  text.append(scheme::unitText(base::localized("public_step", "Localizable")));
  return text;
}

// Splits the minutes into hours and minutes: 455 gives 7 and 35, 480 gives 8 and 0. Below one hour
// the hour part is dropped, so 45 shows as 45 minutes alone.
KVDayShareViewController::Text KVDayShareViewController::sleepAttributedString() const {
  const int64_t minutes = dayModel ? scheme::wholeNumber(dayModel->sleepAllTime) : 0;
  Text text;
  if (minutes / 60 != 0) {
    text.append(scheme::numberText(base::stringWithFormat("%ld", minutes / 60), 36));
    text.append(spaceAttributedString());
    text.append(scheme::unitText(base::localized("public_hour", "Localizable")));
    text.append(scheme::numberText(base::stringWithFormat("%ld", minutes % 60), 36));
    text.append(spaceAttributedString());
    text.append(scheme::unitText(base::localized("public_minute", "Localizable")));
  } else {
    text.append(scheme::numberText(base::stringWithFormat("%ld", minutes % 60), 36));
    text.append(spaceAttributedString());
    // The figure that stands alone takes its unit from "public_minutes", while the one after hours
    // uses "public_minute"; both keys need a translation.
    text.append(scheme::unitText(base::localized("public_minutes", "Localizable")));
  }
  return text;
}

void KVDayShareViewController::WXShareButtonTouch() {
  socialShareWithPlatFormShareScene(ZRSocialPlatformWeChat, ZRShareSceneWeChatSession);
}
// Moments is a scene of WeChat, not a platform of its own, so the installed test and the name in
// the hint are WeChat's.
void KVDayShareViewController::WXFriendShareButtonTouch() {
  socialShareWithPlatFormShareScene(ZRSocialPlatformWeChat, ZRShareSceneWeChatTimeline);
}
void KVDayShareViewController::WBShareButtonTouch() {
  socialShareWithPlatFormShareScene(ZRSocialPlatformWeibo, ZRShareSceneWeibo);
}
void KVDayShareViewController::QQShareButtonTouch() {
  socialShareWithPlatFormShareScene(ZRSocialPlatformQQ, ZRShareSceneQQFriend);
}
void KVDayShareViewController::QQSpaceShareButtonTouch() {
  socialShareWithPlatFormShareScene(ZRSocialPlatformQQ, ZRShareSceneQZone);
}

// Checks for the app, sets the QR hint, calls the hub and logs the event, in that order. The hint
// has to be set before the hub is called, as the hub asks this controller for the picture while it
// shares.
void KVDayShareViewController::socialShareWithPlatFormShareScene(uint64_t platform, uint64_t scene) {
  using Hub = social::ZRSocialShareHandler;
  if (!Hub::isInstalledPlatform(platform)) {
    ZRProgressHUD::showWithStatus(base::stringWithFormat("请先安装%@", platformName(platform)));
    // Leaving here keeps a tap without the app out of the share statistics.
    return;
  }
  // Moments shows no QR code: its hint line stays as it is.
  const bool moments = platform == ZRSocialPlatformWeChat && scene == ZRShareSceneWeChatTimeline;
  if (!moments && QRRemindTitleLable) {
    QRRemindTitleLable->setText(base::localized("dayShare_QRRemind", "Localizable"));
  }
  // The hub shares only when it is given a completion.
  Hub::sharedInstance()->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
      platform, this, scene, ZRShareContentTypeImage, selfAs<KVDayShareViewController>(),
      [](uint64_t, uint64_t, uint64_t, const std::optional<base::Error>&) {});
  // Logged right after the hub is called and not from the completion, so it counts shares begun,
  // whatever their outcome.
  ZRStat::logShareActionWithScene(kShareEvent, scene);
}

std::string KVDayShareViewController::zrShareImageWithTitle() { return scheme::shareTitle(); }

std::string KVDayShareViewController::zrShareImageWithWebpageUrl() { return scheme::shareWebAddress(); }

// Fetched from the card base when the hub asks; an empty optional is passed on as it is.
std::optional<base::Bytes> KVDayShareViewController::zrShareImageWithImageData() { return cardPicture(); }
