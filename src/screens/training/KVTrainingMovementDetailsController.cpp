/*
 * Shows one movement at a time out of a list and plays its video in a loop. viewDidLoad turns the
 * cellArray entries of movementDic into dataArray, and index picks the one on show. Loading, the
 * previous and next buttons and a finished download end in refreshDataSource, which rewrites the
 * texts, the stored name, address and paths, and the player. localSource, updateNetworkState and
 * downloadVideo read those stored strings, so refreshDataSource has to run after index changes. A
 * repeating timer asks for the download again while no local file is found.
 */
#include "screens/training/KVTrainingMovementDetailsController.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "base/Format.h"
#include "base/JsonParse.h"
#include "platform/Console.h"
#include "platform/Reachability.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/training/KVTrainingPlayerItemManager.h"
#include "screens/training/detail/TrainingViews.h"
#include "screens/training/detail/TrainingNavigation.h"
#include "training/TrainingMediaTransfers.h"
#include "training/TrainingValues.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;
using screens::training::detail::addLabel;
using screens::training::detail::with;

namespace {

constexpr double kBarHeight = 64;

// One flag for the whole process, shared by the instances of this page. It is handed out by
// reference so that downloadVideo can test and set it in one step.
std::atomic<bool>& noNetworkShown() {
  static std::atomic<bool> shown{false};
  return shown;
}

// The error_code overload turns a missing or unreadable path into false instead of an exception. A
// directory gives false too.
bool fileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Height of the picture itself. buildLayout places the title 16 below it and refreshDataSource
// sizes the player layer with it, so both have to use this value. With 211 the title starts at 64
// + 211 + 16 = 291.
double layerHeight() { return platform::ui::Screen::main().bounds().size.width == 320 ? 180 : 211; }

}  // namespace

// Covers a page that is released without having disappeared. Running it after viewWillDisappear
// does no harm to the observer, because stopObserving leaves an empty token behind.
KVTrainingMovementDetailsController::~KVTrainingMovementDetailsController() {
  stopObserving();
  if (timer) timer->invalidate();
}

void KVTrainingMovementDetailsController::resetNoNetworkNoticeForTesting() { noNetworkShown() = false; }

// Static, so it knows nothing of a movement. The identifiers set here are the link to viewDidLoad,
// which finds the views by the same constants.
std::shared_ptr<View> KVTrainingMovementDetailsController::buildLayout() {
  const auto page = screens::training::detail::makePage(Color::white(), kBackId);
  const auto& root = page.root;
  const double w = page.width(), h = root->bounds().size.height;
  page.title->setAccessibilityIdentifier("movement.heading");
  page.title->setText("动作详情");

  // The area is as high as it is wide and so reaches under the texts. It is added before them,
  // which keeps them drawn on top.
  auto video = View::create(Rect::make(0, kBarHeight, w, w));
  video->setAccessibilityIdentifier(kVideoId);
  video->setBackgroundColor(Color::white());
  root->addSubview(video);
  const double top = kBarHeight + layerHeight() + 16;
  auto title = addLabel(*root, kTitleId, 20, KVAppColor::kvDarkTextColor());
  title->setFrame(Rect::make(16, top, w - 32, 28));
  title->setFont(KVAppFonts::boldSystemFontOfSize(20));
  auto level = addLabel(*root, kLevelId, 13, KVAppColor::weekStepsColor());
  level->setFrame(Rect::make(16, top + 32, w - 32, 20));
  auto content = addLabel(*root, kContentId, 14, KVAppColor::kvLightGrayTextColor());
  content->setNumberOfLines(0);
  // The 72 kept free at the bottom holds the button row. On a page of 375 by 667 the text starts
  // at 353 and is 242 high, so it ends at 595, 12 above the buttons at 607.
  content->setFrame(Rect::make(16, top + 62, w - 32, h - top - 62 - 72));

  const char* buttons[] = {kPreviousId, kNextId};
  const char* titles[] = {"上一个", "下一个"};
  for (int i = 0; i < 2; ++i) {
    // Both widths leave three margins of 16. With w = 375 a button is 163.5 wide; they start at 16
    // and 195.5, and the second ends at 359.
    auto button = Button::create(Rect::make(16 + i * (w - 16) / 2, h - 60, (w - 48) / 2, 44));
    button->setAccessibilityIdentifier(buttons[i]);
    button->setTitle(titles[i], platform::ui::ControlState::normal);
    button->setTitleColor(Color::white(), platform::ui::ControlState::normal);
    button->setBackgroundColor(KVAppColor::weekStepsColor());
    // Half of the height of 44, which makes the ends round.
    button->layer()->setCornerRadius(22);
    button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
    root->addSubview(button);
  }
  return root;
}

std::string KVTrainingMovementDetailsController::levelText(const base::json& difficultyDegree) {
  const int64_t level = training::integerValue(difficultyDegree);
  return level == 1 ? "初级" : level == 2 ? "中级" : "高级";
}

// "location" arrives as a string that itself holds JSON: [{"name":"A"},{"name":"B"}] gives "A".
KVTraningMovementsModel KVTrainingMovementDetailsController::movementWithEntry(const base::json& entry) {
  KVTraningMovementsModel model;
  model.setValuesForKeysWithDictionary(entry);
  std::string place;
  if (model.location.is_string()) {
    const base::json parts = base::parseJson(model.location.get<std::string>());
    // The order of the tests matters, as each makes the next access valid: parts[0] needs a
    // non-empty array, and the lookup of "name" needs an object that has the key.
    if (parts.is_array() && !parts.empty() && parts[0].is_object() && parts[0].contains("name") &&
        parts[0]["name"].is_string()) {
      place = parts[0]["name"].get<std::string>();
    }
  }
  // Both fields are overwritten in place, so readers of dataArray get display text here and no
  // longer the raw values.
  model.location = place;
  model.difficultyDegree = levelText(model.difficultyDegree);
  return model;
}

// movementDic has to be set before the view loads. Without entries refreshDataSource and the
// timer's ticks return early, and both buttons are disabled.
void KVTrainingMovementDetailsController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  videoView = outlet<View>(root, kVideoId);
  movementTitle = outlet<Label>(root, kTitleId);
  movementLevel = outlet<Label>(root, kLevelId);
  movementContent = outlet<Label>(root, kContentId);
  preVideoButton = outlet<Button>(root, kPreviousId);
  nextVideoButton = outlet<Button>(root, kNextId);
  auto weak = weakSelfAs<KVTrainingMovementDetailsController>();
  screens::training::detail::connectButtons<KVTrainingMovementDetailsController>(
      root, weak,
      {
          {kPreviousId, &KVTrainingMovementDetailsController::previousVideoButtonAction},
          {kNextId, &KVTrainingMovementDetailsController::nextVideoButtonAction},
          {kBackId, &KVTrainingMovementDetailsController::back},
      });

  // Read before refreshDataSource shrinks the label to its text. Read later, the height of a short
  // explanation would become the limit for the longer ones.
  with<Label>(movementContent, [this](Label& v) { contentHeightLimit_ = v.frame().size.height; });
  dataArray.clear();
  const double width = platform::ui::Screen::main().bounds().size.width;
  with<View>(videoView, [width](View& v) { v.setFrame(Rect::make(0, kBarHeight, width, width)); });
  // A start index of zero or below becomes 0, and one past the end becomes the last entry: 9 in a
  // list of 5 gives 4. The check for an empty list keeps size() - 1 from wrapping round.
  const int64_t first = training::integerValue(movementDic, "index");
  index = first > 0 ? static_cast<size_t>(first) : 0;
  if (movementDic.is_object() && movementDic.contains("cellArray") && movementDic["cellArray"].is_array()) {
    for (const base::json& entry : movementDic["cellArray"]) dataArray.push_back(movementWithEntry(entry));
  }
  if (!dataArray.empty() && index >= dataArray.size()) index = dataArray.size() - 1;
  refreshDataSource();
  setButtons();
  // The callback holds the page weakly, so the repeating timer does not keep it alive.
  timer = platform::ui::Timer::scheduled(kRetrySeconds, true, weak_from_this(), [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->updateNetworkState();
  });
}

void KVTrainingMovementDetailsController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // The page draws its own top area with the back button.
  ui::hidePlatformBar(*this);
}

// A download under way is not cancelled here; its completion still reaches the page if the page is
// alive by then.
void KVTrainingMovementDetailsController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  if (timer) timer->invalidate();
  stopObserving();
}

// The training's own file wins when both exist, and it needs the downloaded mark as well as the
// file on disk. Both paths belong to the entry last shown by refreshDataSource.
std::optional<std::string> KVTrainingMovementDetailsController::localSource() const {
  if (index >= dataArray.size()) return std::nullopt;
  const KVTraningMovementsModel& shown = dataArray[index];
  if (training::integerValue(shown.isDownloaded) == 1 && fileExists(videoPath)) return videoPath;
  if (fileExists(savePath)) return savePath;
  return std::nullopt;
}

void KVTrainingMovementDetailsController::refreshDataSource() {
  if (index >= dataArray.size()) return;
  const KVTraningMovementsModel& shown = dataArray[index];
  const std::string name = training::describedValue(shown.name);
  with<Label>(movementTitle, [&name](Label& v) { v.setText(name); });
  with<Label>(movementLevel, [&shown](Label& v) {
    v.setText(base::stringWithFormat("%@ %@", training::describedValue(shown.location),
                                     training::describedValue(shown.difficultyDegree)));
  });
  with<Label>(movementContent, [&shown, this](Label& v) {
    v.setText(training::describedValue(shown.interpretationDocument));
    // The explanation starts under the level line whatever its length.
    const Rect frame = v.frame();
    // Measured against the fixed limit and not the present height, so a long text can grow again
    // after a short one. With a limit of 242, a fit of 90 gives 90 and a fit of 400 gives 242.
    const double fit = v.sizeThatFits({frame.size.width, contentHeightLimit_}).height;
    v.setFrame(Rect::make(frame.origin.x, frame.origin.y, frame.size.width, std::min(fit, contentHeightLimit_)));
  });
  // These four are stored before localSource and downloadVideo run, since both work from them.
  videoName = name;
  videoUrl = training::describedValue(shown.actionVideoURL);
  videoPath = training::describedValue(shown.actionVideoPath);
  savePath = training::mediaFilePath(training::mediaFileName(videoName, "mp4"));

  const std::optional<std::string> local = localSource();
  std::shared_ptr<platform::media::PlayerItem> item = local ? KVTrainingPlayerItemManager::videoItemWithPath(*local)
                                                            : KVTrainingPlayerItemManager::videoItemWithUrl(videoUrl);
  // The item was chosen above, so this pass streams. The download's completion calls
  // refreshDataSource again, which can then find the file at savePath.
  if (!local) downloadVideo();

  // The observer is tied to the previous item and the old layer would stay in the area, so both go
  // before the new player takes their place.
  stopObserving();
  if (playerLayer) playerLayer->removeFromSuperlayer();
  videoPlayer = platform::media::Player::playerWithPlayerItem(item);
  playerLayer = platform::media::PlayerLayer::playerLayerWithPlayer(videoPlayer);
  if (auto area = videoView.lock()) {
    playerLayer->setFrame(Rect::make(0, 0, area->bounds().size.width, layerHeight()));
    playerLayer->setVideoGravity(platform::media::VideoGravity::resizeAspectFill);
    // Aspect fill overflows the layer; what overflows is not shown.
    playerLayer->setMasksToBounds(true);
    area->layer()->addSublayer(playerLayer);
  }
  videoPlayer->play();
  observeEnd();
}

// Needs videoPlayer to be set, and stopObserving to have run before it: a token still held would
// be overwritten and could no longer be removed.
void KVTrainingMovementDetailsController::observeEnd() {
  if (!videoPlayer) return;
  std::weak_ptr<platform::media::PlayerItem> item = videoPlayer->currentItem();
  auto weak = weakSelfAs<KVTrainingMovementDetailsController>();
  endObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      this, platform::media::kPlayerItemDidPlayToEndTimeNotification,
      [weak, item](const base::Notification& notification) {
        const auto* ended = std::any_cast<std::shared_ptr<platform::media::PlayerItem>>(&notification.object());
        // The notification is not limited to this page's item, so ends of other items are dropped
        // here. The item is held weakly to leave its lifetime to the player.
        if (!ended || *ended != item.lock()) return;
        if (auto self = weak.lock()) self->playbackFinished();
      });
}

void KVTrainingMovementDetailsController::stopObserving() {
  if (endObserver_) base::NotificationCenter::defaultCenter().removeObserver(*endObserver_);
  endObserver_.reset();
}

// The item stands at its end, so it is taken back to 0 before play. The observer is removed first
// and set again last, which leaves one registered.
void KVTrainingMovementDetailsController::playbackFinished() {
  platform::Console::write("视频播放完成.");
  stopObserving();
  if (!videoPlayer) return;
  videoPlayer->seekToTime(0);
  videoPlayer->play();
  observeEnd();
}

// A list of one entry, or none, counts as both first and last. In isLast the same size test also
// keeps size() - 1 from wrapping round.
bool KVTrainingMovementDetailsController::isFirst() const { return dataArray.size() < 2 || index == 0; }

bool KVTrainingMovementDetailsController::isLast() const {
  return dataArray.size() < 2 || index == dataArray.size() - 1;
}

void KVTrainingMovementDetailsController::setButtons() {
  const bool first = isFirst(), last = isLast();
  with<Button>(preVideoButton, [first](Button& v) {
    v.setAlpha(first ? kDisabledAlpha : 1);
    v.setEnabled(!first);
  });
  with<Button>(nextVideoButton, [last](Button& v) {
    v.setAlpha(last ? kDisabledAlpha : 1);
    v.setEnabled(!last);
  });
}

// The test stands here as well as in the button's enabled state, because lowering an index of 0
// would wrap it round to a huge value.
void KVTrainingMovementDetailsController::previousVideoButtonAction() {
  if (!isFirst()) {
    --index;
    refreshDataSource();
  }
  setButtons();
}

void KVTrainingMovementDetailsController::nextVideoButtonAction() {
  if (!isLast()) {
    ++index;
    refreshDataSource();
  }
  setButtons();
}

void KVTrainingMovementDetailsController::back() { screens::training::detail::popBack(*this); }

// Runs on each tick of the timer. It does not touch the player; the change from stream to file
// happens in the download's completion.
void KVTrainingMovementDetailsController::updateNetworkState() {
  if (index >= dataArray.size()) return;
  savePath = training::mediaFilePath(training::mediaFileName(videoName, "mp4"));
  if (!localSource()) downloadVideo();
}

void KVTrainingMovementDetailsController::downloadVideo() {
  if (downloading_ || index >= dataArray.size()) return;
  const int status = platform::Reachability::sharedManager().networkReachabilityStatus();
  if (status == platform::Reachability::kStatusNotReachable || status == platform::Reachability::kStatusUnknown) {
    // exchange sets the flag and returns its former value, so the notice shows for the first
    // caller. downloading_ is still false on this path, which lets the next tick try again.
    if (!noNetworkShown().exchange(true)) ZRProgressHUD::showErrorWithStatus(kNoNetworkText);
    return;
  }
  ZRProgressHUD::showHUDWithStatus("视频下载中...");
  // Set before join, so that a completion run inside that call would still be the last to write
  // the flag.
  downloading_ = true;
  const std::string url = training::describedValue(dataArray[index].actionVideoURL);
  auto weak = weakSelfAs<KVTrainingMovementDetailsController>();
  training::TrainingMediaTransfers::shared().join(training::mediaFileName(videoName, "mp4"), url, std::nullopt,
                                                  [weak](const std::optional<base::Error>& error) {
                                                    auto self = weak.lock();
                                                    if (!self) return;
                                                    // Cleared before refreshDataSource, which may call
                                                    // downloadVideo for another entry and would be
                                                    // turned away by the flag. After an error it lets
                                                    // the next tick try again.
                                                    self->downloading_ = false;
                                                    if (error) {
                                                      ZRProgressHUD::showErrorWithStatus("下载失败，请重试");
                                                      return;
                                                    }
                                                    ZRProgressHUD::showSucessWithStatus("下载成功");
                                                    if (self->timer) self->timer->invalidate();
                                                    // The user may have moved on meanwhile. This shows
                                                    // the entry at index now, and if that one has no
                                                    // file it is streamed and its own download begins.
                                                    self->refreshDataSource();
                                                  });
}
