/*
 * Shows the result of a finished training, reports it and supplies the picture and address for
 * sharing it. trainingDic feeds both the labels and the report, so it must be set before the view
 * loads. viewDidLoad does the work in order: views, spacings, clips, QR code, labels, report. A
 * report that cannot be sent is stored in a list on the device. audioRunning_ pairs the start of
 * the audio session with one stop, whichever way the page ends. The shared picture is the page
 * itself, drawn with its controls hidden for a moment.
 */
#include "screens/training/KVTrainingShareController.h"

#include <cctype>

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/graphics/QRCode.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/Application.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "screens/training/KVTrainingPlayerItemManager.h"
#include "screens/training/detail/TrainingPlayback.h"
#include "screens/training/detail/TrainingViews.h"
#include "social/ZRStat.h"
#include "sport/KVSportAudioSession.h"
#include "training/KVTrainingCenterNetwork.h"
#include "training/KVTrainingDataManager.h"
#include "training/TrainingValues.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Color;
using platform::ui::Label;
using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using platform::ui::View;
using screens::training::detail::with;

namespace {

constexpr int kQRSide = 64;
constexpr double kHeaderHeight = 200;
constexpr double kShareBarHeight = 90;

// Makes a centred label without a frame; the caller or viewDidLayoutSubviews places it. A null
// identifier is for fixed text that nothing looks up later.
std::shared_ptr<Label> label(View& parent, const char* identifier, double size, const Color& colour,
                             const std::string& text = "") {
  auto made = Label::create();
  if (identifier != nullptr) made->setAccessibilityIdentifier(identifier);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  made->setTextColor(colour);
  made->setTextAlignment(platform::ui::TextAlignment::center);
  made->setText(text);
  parent.addSubview(made);
  return made;
}

// A figure with its caption under it, in a third of the figures' row.
void addFigure(View& row, const char* identifier, const char* caption) {
  // Adds exactly two views, figure first and caption second. viewDidLayoutSubviews walks the row
  // in such pairs, so another view or another order here would shift the columns.
  auto value = label(row, identifier, 30, KVAppColor::kvDarkTextColor());
  value->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(34));
  label(row, nullptr, 13, KVAppColor::kvLightGrayTextColor(), caption);
}

// Whether a summary value is a number or a text of a whole number.
bool isWholeNumber(const base::json& value) {
  // Every JSON number passes, 2.5 too; the check for whole digits applies to text.
  if (value.is_number()) return true;
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // Skips a minus sign only when something follows it. "-12" passes, while "-", "+3", "1.5" and
  // the empty text do not.
  size_t at = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (at == text.size()) return false;
  for (; at < text.size(); ++at) {
    // isdigit is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) return false;
  }
  return true;
}

// Gives null for a missing key or a summary that is no object. The key is tested first because
// reading a missing one from a const JSON object is not allowed.
base::json summaryValue(const base::json& summary, const char* key) {
  return summary.is_object() && summary.contains(key) ? summary[key] : base::json();
}

// Appends the training to the finished ones still to send (also when it is
// there already: each finish counts).
void keepFinished(const base::json& id) {
  auto data = KVTrainingDataManager::shareInstance();
  auto list =
      data->getTrainingDataKey<base::json>(KVTrainingDataManager::kUnUploadCompleteKey).value_or(base::json::array());
  // A stored value of another type is replaced by an empty list, since push_back needs an array.
  // The whole list is then written back.
  if (!list.is_array()) list = base::json::array();
  list.push_back(id);
  if (!data->saveTrainingDataKey(list, KVTrainingDataManager::kUnUploadCompleteKey)) {
    KVERR("the finished training was not kept");
  }
}

}  // namespace

// Covers a page that goes away without the close button; after an earlier stop it does nothing.
KVTrainingShareController::~KVTrainingShareController() { stopCompleteAudio(); }

// The page is a view of its own inside the root, because it is what gets drawn as the shared
// picture. Views made here without a frame get theirs in viewDidLayoutSubviews.
std::shared_ptr<View> KVTrainingShareController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = View::create(screen);
  root->setBackgroundColor(Color::white());
  auto page = View::create(screen);
  page->setAccessibilityIdentifier(kPageId);
  page->setBackgroundColor(Color::white());
  root->addSubview(page);
  // Must stay the page's first subview: viewDidLoad takes subviews().front() as the view the
  // figures hang from.
  auto header = View::create(Rect::make(0, 0, screen.size.width, kHeaderHeight));
  header->setBackgroundColor(KVAppColor::weekStepsColor());
  page->addSubview(header);
  label(*header, nullptr, 15, KVAppColor::kvLightWhiteTextColor(), "恭喜你完成训练")
      ->setFrame(Rect::make(16, 72, screen.size.width - 32, 22));
  auto level = label(*header, kLevelId, 26, Color::white());
  level->setFont(KVAppFonts::boldSystemFontOfSize(26));
  level->setFrame(Rect::make(16, 100, screen.size.width - 32, 36));

  auto figures = View::create();
  figures->setAccessibilityIdentifier(kFiguresId);
  page->addSubview(figures);
  addFigure(*figures, kCalorieId, "消耗（千卡）");
  addFigure(*figures, kGroupId, "动作（个）");
  addFigure(*figures, kTimeId, "时长（分钟）");

  // Holds exactly two labels, caption then number; the layout places them by position and skips
  // the box if the count differs.
  auto total = View::create();
  total->setAccessibilityIdentifier(kTotalId);
  total->setBackgroundColor(KVAppColor::kvFatScalePopBackgroundColor());
  total->layer()->setCornerRadius(8);
  page->addSubview(total);
  label(*total, nullptr, 13, KVAppColor::kvLightGrayTextColor(), "累计消耗（千卡）");
  auto all = label(*total, kAllCalorieId, 30, KVAppColor::weekStepsColor());
  all->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(36));

  auto qr = platform::ui::ImageView::create();
  qr->setAccessibilityIdentifier(kQRCodeId);
  page->addSubview(qr);
  auto caption = label(*page, kQRLabelId, 13, KVAppColor::kvLightGrayTextColor(), kQRCaption);
  caption->setTextAlignment(platform::ui::TextAlignment::left);
  auto bar = KVShareButton::initWithFrame(Rect::make(0, 0, screen.size.width, kShareBarHeight));
  bar->setAccessibilityIdentifier(kShareBarId);
  page->addSubview(bar);
  // Added last, so it lies above the header it overlaps.
  auto close = platform::ui::Button::create(Rect::make(0, 0, 44, 44));
  close->setAccessibilityIdentifier(kCancelId);
  close->setImage(screens::training::detail::namedImage("training_share_close"), platform::ui::ControlState::normal);
  page->addSubview(close);
  return root;
}

void KVTrainingShareController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  pageView = outlet<View>(root, kPageId);
  levelStringLabel = outlet<Label>(root, kLevelId);
  calorieNumLabel = outlet<Label>(root, kCalorieId);
  groupNumLabel = outlet<Label>(root, kGroupId);
  timeNumLabel = outlet<Label>(root, kTimeId);
  allCalorieNumLabel = outlet<Label>(root, kAllCalorieId);
  QRLabel = outlet<Label>(root, kQRLabelId);
  QRCodeImageView = outlet<platform::ui::ImageView>(root, kQRCodeId);
  cancelButton = outlet<platform::ui::Button>(root, kCancelId);
  shareButtonView = outlet<KVShareButton>(root, kShareBarId);
  auto weak = weakSelfAs<KVTrainingShareController>();
  screens::training::detail::connectButtons<KVTrainingShareController>(
      root, weak, {{kCancelId, &KVTrainingShareController::CloseButtonTouch}});

  // The two spacings of the page: under the header, and between the figures
  // and the total.
  auto figures = outlet<View>(root, kFiguresId);
  auto total = outlet<View>(root, kTotalId);
  auto page = pageView.lock();
  if (figures && total && page) {
    const auto header = page->subviews().front();
    upConstraint = LayoutConstraint::make(figures, LayoutConstraint::Attribute::top, LayoutConstraint::Relation::equal,
                                          header, LayoutConstraint::Attribute::bottom, 1, 40);
    downConstraint = LayoutConstraint::make(total, LayoutConstraint::Attribute::top, LayoutConstraint::Relation::equal,
                                            figures, LayoutConstraint::Attribute::bottom, 1, 40);
    upConstraint->identifier = "upConstraint";
    downConstraint->identifier = "downConstraint";
  }
  // The smallest screens get 5 and 15 instead of 40 and 40, which moves the total up by 60 points.
  if (KVDeviceHelper::deviceHas3Point5InchScreen() && upConstraint && downConstraint) {
    upConstraint->setConstant(5);
    downConstraint->setConstant(15);
  }

  startCompleteAudio();
  with<platform::ui::ImageView>(QRCodeImageView, [this](platform::ui::ImageView& v) {
    auto qr = platform::graphics::QRCode::image(kvShareButtonViewContentImageWithWebpageUrl(),
                                                platform::graphics::QRErrorCorrectionLevel::M, kQRSide,
                                                platform::ui::Screen::main().scale());
    // If the code cannot be made, the image view stays empty and the page works on without it.
    if (qr.ok()) v.setImage(std::make_shared<const platform::graphics::Image>(std::move(qr.value())));
    // The code and its caption are meant for the shared picture and stay hidden on the screen.
    v.setHidden(true);
  });
  with<Label>(QRLabel, [](Label& v) { v.setHidden(true); });
  // The labels come before the report. They add this training to the stored total, and a total
  // already refreshed after the report could contain it, counting it twice.
  fillLabels();
  sendCompletion();
  if (auto bar = shareButtonView.lock()) {
    // The page itself answers for the bar's content, through the kvShareButtonViewContent methods
    // at the end.
    bar->delegate = std::static_pointer_cast<KVShareButtonViewContentProtocol>(selfAs<KVTrainingShareController>());
    bar->viewController = selfAs<KVTrainingShareController>();
  }
}

void KVTrainingShareController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  auto& application = platform::ui::Application::sharedApplication();
  application.setStatusBarHidden(false, platform::ui::StatusBarAnimation::none);
  application.setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

void KVTrainingShareController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  auto page = pageView.lock();
  if (!page) return;
  const double w = page->bounds().size.width, h = page->bounds().size.height;
  using platform::ui::outlet;
  if (auto figures = outlet<View>(page, kFiguresId)) {
    figures->setFrame(Rect::make(0, kHeaderHeight + 40, w, 72));
    const auto& parts = figures->subviews();
    // Takes figure and caption together: i = 2 is column 1, so with w = 360 the columns start at
    // 0, 120 and 240. The test on i + 1 leaves out a last view without a partner.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
      const double x = static_cast<double>(i / 2) * w / 3;
      parts[i]->setFrame(Rect::make(x, 0, w / 3, 44));
      parts[i + 1]->setFrame(Rect::make(x, 46, w / 3, 20));
    }
  }
  if (auto total = outlet<View>(page, kTotalId)) {
    // The top of 0 is a starting value; the constraints below set the real one.
    total->setFrame(Rect::make(24, 0, w - 48, 92));
    const auto& parts = total->subviews();
    if (parts.size() == 2) {
      parts[0]->setFrame(Rect::make(0, 12, w - 48, 20));
      parts[1]->setFrame(Rect::make(0, 36, w - 48, 44));
    }
  }
  // Runs after the frames are set, as it needs their heights, and takes the upper spacing first
  // because the lower one hangs from the figures. With 40 and 40: header to 200, figures 240 to
  // 312, total from 352.
  if (upConstraint && downConstraint) {
    if (base::Status placed = LayoutConstraint::resolve({upConstraint, downConstraint}); !placed.ok()) {
      KVERR(placed.error().message);
    }
  }
  with<platform::ui::ImageView>(QRCodeImageView, [w, h](platform::ui::ImageView& v) {
    v.setFrame(Rect::make(w - 24 - kQRSide, h - 24 - kQRSide, kQRSide, kQRSide));
  });
  // Centred on the code's height and ending 24 before it. On a page of 375 by 667 the code is at x
  // = 287, y = 579 and the caption runs from x = 24 to 263, y = 601 to 621.
  with<Label>(QRLabel,
              [w, h](Label& v) { v.setFrame(Rect::make(24, h - 24 - kQRSide / 2.0 - 10, w - 72 - kQRSide, 20)); });
  // Covers the same strip at the bottom as the QR code. That works because the two are shown in
  // turn, never together.
  with<KVShareButton>(shareButtonView,
                      [w, h](KVShareButton& v) { v.setFrame(Rect::make(0, h - kShareBarHeight, w, kShareBarHeight)); });
  with<platform::ui::Button>(cancelButton,
                             [w](platform::ui::Button& v) { v.setFrame(Rect::make(w - 54, 24, 44, 44)); });
}

// Returning no value rather than 0 lets fillLabels tell an unusable time from a short one and log
// it, though both read 0.
std::optional<int64_t> KVTrainingShareController::minutesOfTime(const base::json& time) {
  if (!isWholeNumber(time)) return std::nullopt;
  return static_cast<int64_t>(training::wholeMinutes(training::integerValue(time)));
}

void KVTrainingShareController::fillLabels() {
  const auto statistics = KVTrainingDataManager::shareInstance()->getTrainingDataKey<KVTrainingStatisticsModel>(
      KVTrainingDataManager::kStatisticsKey);
  // Without stored statistics, or for a new user, the earlier total counts as 0. With 1200 stored
  // and a consumption of "85", the page shows 85 and a total of 1285.
  const int64_t previous = !statistics || statistics->newUser ? 0 : statistics->accumulationConsumption;
  const base::json consumption = summaryValue(trainingDic, "consumption");
  const base::json time = summaryValue(trainingDic, "time");
  if (!isWholeNumber(consumption)) {
    platform::Console::write("KVTrainingShareController: the summary's \"consumption\" is no number; 0 is shown");
  }
  const std::optional<int64_t> minutes = minutesOfTime(time);
  if (!minutes) platform::Console::write("KVTrainingShareController: the summary's \"time\" is no number; 0 is shown");
  // The check is needed before the conversion: a missing or odd value becomes 0 and the page still
  // fills.
  const int64_t calories = isWholeNumber(consumption) ? training::integerValue(consumption) : 0;

  with<Label>(levelStringLabel, [this](Label& v) {
    v.setText(base::stringWithFormat("%@", training::describedValue(summaryValue(trainingDic, "trainingName"))));
  });
  with<Label>(calorieNumLabel, [calories](Label& v) { v.setText(base::stringWithFormat("%ld", calories)); });
  with<Label>(groupNumLabel, [this](Label& v) {
    v.setText(base::stringWithFormat("%@", training::describedValue(summaryValue(trainingDic, "cellNumber"))));
  });
  with<Label>(timeNumLabel, [&minutes](Label& v) { v.setText(base::stringWithFormat("%ld", minutes.value_or(0))); });
  with<Label>(allCalorieNumLabel,
              [previous, calories](Label& v) { v.setText(base::stringWithFormat("%ld", previous + calories)); });
}

// --- the completion report

void KVTrainingShareController::sendCompletion() {
  // Without a network no request is tried; the user sees the error and the training goes straight
  // to the unsent list.
  if (!platform::Reachability::sharedManager().isReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError", "Localizable"));
    keepCompletion();
    return;
  }
  const base::json id = summaryValue(trainingDic, "id");
  // The report outlives the page: it keeps what it needs.
  (void)KVTrainingCenterNetwork::defaultNetWorkTask()->saveUserTrainigsTrainingIdIsFinishedCompeletion(
      id, true, [id](const base::json& /*reply*/, const std::optional<base::Error>& error) {
        // A failed request ends in the same list as no network at all. Success asks for fresh
        // statistics, as the stored ones predate this training.
        if (error) {
          keepFinished(id);
        } else {
          KVTrainingDataManager::shareInstance()->getNetworkDataUserTrainingStatistics();
        }
      });
}

void KVTrainingShareController::keepCompletion() { keepFinished(summaryValue(trainingDic, "id")); }

// --- the completion clips

void KVTrainingShareController::startCompleteAudio() {
  // Set before the session is activated, so that stopCompleteAudio, which does nothing while it is
  // false, will release the session.
  audioRunning_ = true;
  KVSportAudioSession::activeAudioSession();
  KVSportAudioSession::duckOtherMusic();
  auto audio = platform::audio::AudioSystem::device();
  const auto clips = KVTrainingPlayerItemManager::trainingCompleteAudioItems();
  queuePlayer = audio->makeQueuePlayerWithItems(clips);
  queuePlayer->setVolume(static_cast<float>(screens::training::detail::promptVolume()));
  queuePlayer->play();
  // With no clips there is no end to wait for; the session is then given back by the close button
  // or the destructor.
  if (clips.empty()) return;
  // The observer is told the path of whatever item ended, so the first clip is recognised by its
  // path.
  const std::string first = clips.front()->path();
  auto weak = weakSelfAs<KVTrainingShareController>();
  firstClipObserver_ = audio->addItemDidPlayToEndObserver([weak, first](const std::string& path) {
    if (path != first) return;
    // The clips after the first have this delay to play in, and what is still queued then is cut.
    // The page may be gone by that time, hence the weak pointer.
    platform::mainQueue().after(kClipsStopDelay, [weak] {
      if (auto self = weak.lock()) self->stopCompleteAudio();
    });
  });
}

// Reached from the delayed stop, the close button and the destructor. The flag lets the first one
// through, so the session is deactivated once for its one activation.
void KVTrainingShareController::stopCompleteAudio() {
  if (!audioRunning_) return;
  audioRunning_ = false;
  if (queuePlayer) {
    queuePlayer->removeAllItems();
    queuePlayer.reset();
  }
  // 0 stands for no observer, the case when there were no clips.
  if (firstClipObserver_ != 0)
    platform::audio::AudioSystem::device()->removeItemDidPlayToEndObserver(firstClipObserver_);
  firstClipObserver_ = 0;
  KVSportAudioSession::deactiveAudioSession();
}

void KVTrainingShareController::CloseButtonTouch() {
  // Closed before the clips were stopped: they end with the page.
  stopCompleteAudio();
  dismissViewControllerAnimated(true);
}

// --- the share bar's content

std::string KVTrainingShareController::kvShareButtonViewContentShareImageWithTitle() {
  // The title of a share is the app's own localized display name, not the name of the training.
  return base::localized("CFBundleDisplayName", "InfoPlist");
}

std::string KVTrainingShareController::kvShareButtonViewContentImageWithWebpageUrl() {
  // Also the address viewDidLoad puts into the QR code, so the link and the picture lead to the
  // same place.
  return KVShareButton::webAddress();
}

// Draws the page as it should look when shared and gives no data if the page is gone or the
// drawing fails.
std::optional<base::Bytes> KVTrainingShareController::kvShareButtonViewContentImageWithImageData() {
  auto page = pageView.lock();
  if (!page) return std::nullopt;
  // true hides the close button and share bar and shows the code with its caption; false restores
  // the screen.
  auto shown = [this](bool inPicture) {
    with<platform::ui::Button>(cancelButton, [inPicture](platform::ui::Button& v) { v.setHidden(inPicture); });
    with<KVShareButton>(shareButtonView, [inPicture](KVShareButton& v) { v.setHidden(inPicture); });
    with<platform::ui::ImageView>(QRCodeImageView,
                                  [inPicture](platform::ui::ImageView& v) { v.setHidden(!inPicture); });
    with<Label>(QRLabel, [inPicture](Label& v) { v.setHidden(!inPicture); });
  };
  shown(true);
  auto picture = platform::ui::Renderer::imageOfView(*page);
  // Restored before the result is checked, so a failed drawing does not leave the page without its
  // buttons.
  shown(false);
  if (!picture.ok()) {
    KVERR(picture.error().message);
    return std::nullopt;
  }
  return KVShareButton::imageData(picture.value());
}

// State 1 counts as a share and state 2 as a failed one; other states are not logged, and the
// scene is ignored.
void KVTrainingShareController::kvShareButtonViewContentSharedStatusWithshareScene(int64_t state, uint64_t /*scene*/) {
  if (state == 1) ZRStat::logCountEventID(kShareEvent);
  if (state == 2) ZRStat::logCountEventID(kShareFailedEvent);
}
