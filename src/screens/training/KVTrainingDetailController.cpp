/*
 * Shows one training and prepares its media. A record, first from the cache and then from the
 * server, fills the header and is split into rounds for the table, while two flat lists in the
 * same order are built for the screens pushed from here. The start button compares the audio and
 * video files on disk with their declared sizes, then either pushes the player or joins the shared
 * transfers for what is lacking. Each download run has a number, so callbacks of an ended run are
 * ignored, and the player opens once the landed bytes equal the total.
 */
#include "screens/training/KVTrainingDetailController.h"

#include <filesystem>
#include <system_error>

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/web/ImageViewLoader.h"
#include "screens/training/KVTrainingDetailHeaderView.h"
#include "screens/training/KVTrainingDetailTableViewCell.h"
#include "screens/training/detail/TrainingNavigation.h"
#include "screens/training/detail/TrainingViews.h"
#include "training/KVTrainingCenterNetwork.h"
#include "training/KVTrainingDataManager.h"
#include "training/TrainingMediaTransfers.h"
#include "training/TrainingValues.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::ImageView;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::TableView;
using platform::ui::View;
using screens::training::detail::addLabel;
using screens::training::detail::addPart;
using screens::training::detail::namedImage;
using screens::training::detail::with;

namespace {

// Height of the picture and of the shade over it; the two values and their units start below it.
constexpr double kPictureHeight = 200;
// Height of the strip with time and consumption. The table begins under both, at 200 + 60 = 260.
constexpr double kInfoHeight = 60;

// One media file of an action: its name in the media folder (none without
// an identifier), its address and its declared size.
struct MediaFile {
  std::optional<std::string> name;
  // The local place of the file, checked by isFilePresent; the url below is where a transfer
  // fetches it from.
  std::optional<std::string> path;
  std::optional<std::string> url;
  int64_t size = 0;
};

// Without an audio identifier the name stays empty, and counts() then leaves the file out of the
// sums and out of the download.
MediaFile audioOf(const KVTrainingDetailModel& action) {
  MediaFile file{std::nullopt, action.audioPath, action.audioURL, action.audioSize};
  if (action.audioID) file.name = training::mediaFileName(*action.audioID, "mp3");
  return file;
}

// The same rule as for the audio: no video identifier means no name, so the action can be trained
// without a video download.
MediaFile videoOf(const KVTrainingDetailModel& action) {
  MediaFile file{std::nullopt, action.videoPath, action.videoURL, action.videoSize};
  if (action.videoID) file.name = training::mediaFileName(*action.videoID, "mp4");
  return file;
}

// Only a file with a name and a positive declared size is part of the sums.
bool counts(const MediaFile& file) { return file.name && file.path && file.size > 0; }

bool reachable() { return platform::Reachability::sharedManager().isReachable(); }

// Titles of the first seven rounds, copied to titleList in viewDidLoad; roundTitle makes the later
// ones from their number.
const char* const kRoundTitles[] = {"第一轮", "第二轮", "第三轮", "第四轮", "第五轮", "第六轮", "第七轮"};

}  // namespace

// The table is served by this controller, so it is handed to releaseTable while the members it
// reads still exist: a destructor's body runs before its members are destroyed.
KVTrainingDetailController::~KVTrainingDetailController() { screens::training::detail::releaseTable(tableView); }

// Builds the view tree without touching a controller, being static. The identifiers given here are
// the link to viewDidLoad, which looks the parts up by them; a part whose identifier changes in
// one place only would no longer be found. Order matters as well, since later subviews lie over
// earlier ones.
std::shared_ptr<View> KVTrainingDetailController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width, h = screen.size.height;
  const Color white = Color::white();
  auto root = View::create(screen);
  root->setBackgroundColor(white);

  addPart<ImageView>(*root, kPictureId, Rect::make(0, 0, w, kPictureHeight))
      ->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  // Black at 35 percent over the picture, so the white texts stay readable on bright images. It is
  // added after the picture and before the button and labels, which therefore are not darkened.
  auto shade = View::create(Rect::make(0, 0, w, kPictureHeight));
  shade->setBackgroundColor(Color::fromWhite(0, 0.35));
  root->addSubview(shade);
  addPart<Button>(*root, kBackId, Rect::make(4, 20, 44, 44))
      ->setImage(namedImage("run_detail_back_icon"), platform::ui::ControlState::normal);
  auto name = addLabel(*root, kNameId, 22, white, Rect::make(16, 84, w - 32, 32));
  name->setFont(KVAppFonts::boldSystemFontOfSize(22));
  addLabel(*root, kLevelId, 14, white, Rect::make(16, 122, 40, 20));
  addPart<ImageView>(*root, kStarsId, Rect::make(58, 125, 42, 14));
  auto introduction =
      addLabel(*root, kIntroductionId, 13, KVAppColor::kvLightWhiteTextColor(), Rect::make(16, 148, w - 32, 44));
  introduction->setNumberOfLines(2);

  const char* values[] = {kTimeId, kConsumeId};
  const char* units[] = {"分钟", "大卡"};
  // Two equal columns: with a width of 320 the time takes x 0 to 160 and the consumption 160 to
  // 320. Only the value labels have identifiers of their own; the units share one and get their
  // fixed text here.
  for (int i = 0; i < 2; ++i) {
    auto value = addLabel(*root, values[i], 24, KVAppColor::kvDarkTextColor(),
                          Rect::make(i * w / 2, kPictureHeight + 6, w / 2, 30));
    value->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(24));
    value->setTextAlignment(platform::ui::TextAlignment::center);
    auto unit = addLabel(*root, "trainingDetail.unit", 12, KVAppColor::kvLightGrayTextColor(),
                         Rect::make(i * w / 2, kPictureHeight + 36, w / 2, 18));
    unit->setTextAlignment(platform::ui::TextAlignment::center);
    unit->setText(units[i]);
  }

  const double top = kPictureHeight + kInfoHeight;
  // The table takes what is left between the info strip and the bottom bar, so a change of
  // kBottomHeight moves both edges together.
  screens::training::detail::addTable(*root, Rect::make(0, top, w, h - top - kBottomHeight), kTableId,
                                      KVAppColor::kvLightWhiteBackgroundColor());

  auto bottom = View::create(Rect::make(0, h - kBottomHeight, w, kBottomHeight));
  bottom->setBackgroundColor(white);
  root->addSubview(bottom);
  // The start button and the download parts occupy the same bar and overlap; showIdleBottom
  // decides which of them can be seen.
  auto start = addPart<Button>(*bottom, kStartId, Rect::make(16, 10, w - 32, 44));
  start->setBackgroundColor(KVAppColor::weekStepsColor());
  start->setTitle("开始训练", platform::ui::ControlState::normal);
  start->setTitleColor(white, platform::ui::ControlState::normal);
  start->layer()->setCornerRadius(22);
  start->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  addPart<platform::ui::ProgressView>(*bottom, kProgressId, Rect::make(16, 20, w - 112, 4));
  addLabel(*bottom, kDescribeId, 12, KVAppColor::kvLightGrayTextColor(), Rect::make(16, 30, w - 112, 20))
      ->setText("正在下载训练视频和语音…");
  auto cancel = addPart<Button>(*bottom, kCancelId, Rect::make(w - 80, 10, 64, 44));
  cancel->setTitle("取消", platform::ui::ControlState::normal);
  cancel->setTitleColor(KVAppColor::weekStepsColor(), platform::ui::ControlState::normal);
  cancel->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  return root;
}

// Connects the parts, shows the cached record at once, then asks the server for a newer one. The
// outlets come first because buildLists writes through them into the header.
void KVTrainingDetailController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  trainingNameLabel = outlet<Label>(root, kNameId);
  levelLabel = outlet<Label>(root, kLevelId);
  timeLabel = outlet<Label>(root, kTimeId);
  consumeLabel = outlet<Label>(root, kConsumeId);
  introductionLabel = outlet<Label>(root, kIntroductionId);
  downloadDescribeLabel = outlet<Label>(root, kDescribeId);
  starImageView = outlet<ImageView>(root, kStarsId);
  backgroundImageView = outlet<ImageView>(root, kPictureId);
  startTrainingButton = outlet<Button>(root, kStartId);
  cancelDownloadButton = outlet<Button>(root, kCancelId);
  downloadProgress = outlet<platform::ui::ProgressView>(root, kProgressId);
  auto table = outlet<TableView>(root, kTableId);
  tableView = table;
  // The button and network callbacks hold the controller weakly, so a waiting request does not
  // keep a closed page alive.
  auto weak = weakSelfAs<KVTrainingDetailController>();
  screens::training::detail::connectButtons<KVTrainingDetailController>(
      root, weak,
      {
          {kBackId, &KVTrainingDetailController::backButtonClicked},
          {kStartId, &KVTrainingDetailController::startTrainingClicked},
          {kCancelId, &KVTrainingDetailController::cancelDownloadButtonClicked},
      });

  // 1. The cached record.
  auto manager = KVTrainingDataManager::shareInstance();
  const std::string key = KVTrainingDataManager::composedKey(KVTrainingDataManager::kDetailTrainingPrefix, trainingID);
  const std::optional<base::json> cached = manager->getTrainingDataKey<base::json>(key);
  // Anything but an object becomes an empty object, which hasRecord reports as no record; later
  // code can therefore search the record without checking its type.
  trainingDataDict = cached && cached->is_object() ? *cached : base::json::object();
  if (hasRecord()) buildLists();

  // 2. The page as it starts.
  downloadCancelFlag = false;
  showIdleBottom(true);
  titleList.assign(std::begin(kRoundTitles), std::end(kRoundTitles));
  screens::training::detail::serveCells<KVTrainingDetailTableViewCell>(table, *this);

  // 3. The server's record.
  if (!reachable()) return;
  ZRProgressHUD::showHUDWithStatus("同步中...");
  // The key is captured by value, as the reply comes after this method's locals may be gone.
  KVTrainingCenterNetwork::defaultNetWorkTask()->getUserTrainingDetailCompeletionTrainingID(
      [weak, key](const base::json& reply, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        // The page was closed before the reply came, so there is nothing to update.
        if (!self) return;
        // A failed load leaves the record and the lists as they were, so a cached training can
        // still be started.
        if (error) {
          ZRProgressHUD::showErrorWithStatus(kLoadFailText);
          return;
        }
        ZRProgressHUD::dismiss();
        self->trainingDataDict = reply.is_object() ? reply : base::json::object();
        // An empty reply returns before the save below, so it does not overwrite the cached
        // record.
        if (!self->hasRecord()) {
          platform::Console::write("_dict is nil");
          return;
        }
        // The lists are rebuilt before the table reloads, since the table reads its sections and
        // rows from cellArray.
        self->buildLists();
        (void)KVTrainingDataManager::shareInstance()->saveTrainingDataKey(self->trainingDataDict, key);
        with<TableView>(self->tableView, [](TableView& t) { t.reloadData(); });
      },
      trainingID);
}

// Runs at each appearance, also on the way back from a pushed screen, so the platform's bar is
// hidden again and a lost network is reported again.
void KVTrainingDetailController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  if (!reachable()) ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
}

bool KVTrainingDetailController::hasRecord() const { return trainingDataDict.is_object() && !trainingDataDict.empty(); }

// Rebuilds the header and the three lists from the record. cellArray groups the actions by round
// for the table; actionPushArray and movementPushArray hold the same actions flat and in the same
// order. They must be filled together, because a table position is turned into an index of the
// flat list.
void KVTrainingDetailController::buildLists() {
  fillHeader();
  cellArray.clear();
  actionPushArray.clear();
  movementPushArray.clear();
  const int64_t coach = training::integerValue(trainingDataDict, "coachGender");
  const auto it = trainingDataDict.find("content");
  // Without an array of content the lists stay empty and the table has no sections; the header is
  // filled already.
  if (it == trainingDataDict.end() || !it->is_array()) return;
  const base::json& content = *it;
  std::vector<KVTrainingDetailModel> round;
  for (size_t i = 0; i < content.size(); ++i) {
    const base::json& entry = content[i];
    KVTrainingDetailModel action = KVTrainingDetailModel::modelWithDictCoachGender(entry, coach);
    round.push_back(action);
    actionPushArray.push_back(KVTrainingActionModel::initWithTrainingData(action.actionEntry()));
    movementPushArray.push_back(action.movementEntry(isFilePresent(action.videoPath, action.videoSize)));
    // An entry without a round yields null, and null equals null, so neighbouring entries without
    // one share a group.
    const auto roundOf = [](const base::json& e) {
      return e.is_object() && e.contains("round") ? e["round"] : base::json();
    };
    // A round closes at the last entry or where the next entry's round differs. Rounds 1, 1, 2
    // give groups of 2 and 1 actions. Only neighbours are compared, so 1, 2, 1 gives three groups.
    // The test for the last entry comes first and keeps content[i + 1] within the array.
    if (i + 1 == content.size() || roundOf(content[i + 1]) != roundOf(entry)) {
      cellArray.push_back(round);
      round.clear();
    }
  }
}

// Writes the record into the labels and pictures. Values that may be absent are looked up with
// contains first, since the record is const and reading a missing key of it is not allowed.
void KVTrainingDetailController::fillHeader() {
  const base::json& record = trainingDataDict;
  with<Label>(trainingNameLabel, [&](Label& v) { v.setText(training::textValue(record, "name").value_or("")); });
  with<Label>(consumeLabel, [&](Label& v) {
    v.setText(training::describedValue(record.contains("consumption") ? record["consumption"] : base::json()));
  });
  with<Label>(introductionLabel,
              [&](Label& v) { v.setText(training::textValue(record, "introduction").value_or("")); });
  with<ImageView>(backgroundImageView, [](ImageView& v) { v.setClipsToBounds(true); });
  static const char* const kLevels[] = {"入门", "普通", "困难"};
  const int64_t level = training::integerValue(record, "difficultyDegree");
  // The degree counts from 1 and the array from 0, so degree 2 shows "普通". Any other degree leaves
  // the label and the stars untouched instead of reading outside the array.
  if (level >= 1 && level <= 3) {
    with<Label>(levelLabel, [level](Label& v) { v.setText(kLevels[level - 1]); });
    with<ImageView>(starImageView, [level](ImageView& v) {
      v.setImage(namedImage(screens::training::detail::starsImageName(level)));
      // The rows of stars differ in width; a fixed frame would stretch them.
      if (auto image = v.image()) {
        const Rect frame = v.frame();
        v.setFrame(Rect::make(frame.origin.x, frame.origin.y, image->size().width, image->size().height));
      }
    });
  }
  // The time depends on the coach's gender, while the picture further down depends on the user's.
  // Without a matching entry the minutes stay 0.
  int64_t minutes = 0;
  if (auto times = training::parsedTextValue(record.contains("time") ? record["time"] : base::json())) {
    if (auto entry = training::genderEntry(*times, training::coachPicksMale(record)))
      minutes = training::integerValue(*entry);
  }
  with<Label>(timeLabel, [minutes](Label& v) { v.setText(training::wholeMinutesText(minutes)); });
  std::string picture;
  if (auto pictures = training::parsedTextValue(
          record.contains("detailsPageIllustrated") ? record["detailsPageIllustrated"] : base::json())) {
    if (auto entry = training::genderEntry(*pictures, training::userPicksMale()); entry && entry->is_string()) {
      picture = entry->get<std::string>();
    }
  }
  if (auto view = backgroundImageView.lock()) {
    platform::web::setImageWithURL(view, picture, namedImage("training_center_placeholder_high"));
  }
}

// A file is present only when its length is exactly the declared size, so a partial one does not
// pass: 3 bytes of a declared 5 count as absent. A size of zero or less is refused first, since a
// negative one would turn into a huge number in the unsigned comparison.
bool KVTrainingDetailController::isFilePresent(const std::optional<std::string>& path, int64_t declaredSize) {
  if (!path || declaredSize <= 0) return false;
  std::error_code error;
  // This overload reports a missing file through the error code instead of throwing, so the code
  // must be checked before the length is used.
  const auto length = std::filesystem::file_size(*path, error);
  return !error && length == static_cast<uintmax_t>(declaredSize);
}

// Adds up the declared sizes of all countable files, and of those already on disk. A file used by
// two actions is added twice, and the download loop also handles it once per use, so both sides
// stay comparable. The sums are doubles of whole byte counts, exact up to 2^53, which is why they
// can be compared with ==.
KVTrainingDetailController::MediaSums KVTrainingDetailController::mediaSums() const {
  MediaSums sums;
  for (const auto& round : cellArray) {
    for (const KVTrainingDetailModel& action : round) {
      for (const MediaFile& file : {audioOf(action), videoOf(action)}) {
        if (!counts(file)) continue;
        sums.total += static_cast<double>(file.size);
        if (isFilePresent(file.path, file.size)) sums.present += static_cast<double>(file.size);
      }
    }
  }
  return sums;
}

// Makes the summary handed to the player. The number of actions is counted from the rounds and
// passed as text; missing fields go as null.
base::json KVTrainingDetailController::trainingDic() const {
  const base::json& record = trainingDataDict;
  size_t actions = 0;
  for (const auto& round : cellArray) actions += round.size();
  std::string time;
  if (auto times = training::parsedTextValue(record.contains("time") ? record["time"] : base::json())) {
    const bool male = training::coachPicksMale(record);
    std::optional<base::json> entry = training::genderEntry(*times, male);
    // When the coach's gender has no time, the other gender's is taken; if both are missing, the
    // text stays empty.
    if (!entry) entry = training::genderEntry(*times, !male);
    if (entry) time = training::describedValue(*entry);
  }
  return {{"consumption", record.contains("consumption") ? record["consumption"] : base::json()},
          {"trainingName", record.contains("name") ? record["name"] : base::json()},
          {"cellNumber", base::stringWithFormat("%ld", static_cast<long>(actions))},
          {"time", time},
          {"id", record.contains("id") ? record["id"] : base::json()}};
}

// Section 0 gives "第一轮"; section 7, the first past the seven fixed titles, gives "第8轮".
std::string KVTrainingDetailController::roundTitle(size_t section) const {
  if (section < titleList.size()) return titleList[section];
  return base::stringWithFormat("第%ld轮", static_cast<long>(section + 1));
}

// The one switch between the bar's two states: the start button alone, or the progress, its text
// and the cancel button. Changing a part elsewhere could leave both states drawn over each other.
void KVTrainingDetailController::showIdleBottom(bool idle) {
  with<Button>(startTrainingButton, [idle](Button& v) { v.setHidden(!idle); });
  with<platform::ui::ProgressView>(downloadProgress, [idle](platform::ui::ProgressView& v) { v.setHidden(idle); });
  with<Label>(downloadDescribeLabel, [idle](Label& v) { v.setHidden(idle); });
  with<Button>(cancelDownloadButton, [idle](Button& v) { v.setHidden(idle); });
}

void KVTrainingDetailController::setBar() {
  // With nothing to download the total is 0, and the test avoids a division by zero. 30 of 120
  // bytes give 0.25.
  const double fraction = totalSize > 0 ? existSize / totalSize : 0;
  with<platform::ui::ProgressView>(downloadProgress,
                                   [fraction](platform::ui::ProgressView& v) { v.setProgress(fraction); });
}

// Decides between playing, downloading and asking. Does nothing until a record is there.
void KVTrainingDetailController::startTrainingClicked() {
  if (!hasRecord()) return;
  const MediaSums sums = mediaSums();
  // Equal sums mean every countable file is complete. That also holds when there are none, as 0
  // equals 0, so a training without media starts at once.
  if (sums.present == sums.total) {
    startTraining();
    return;
  }
  switch (platform::Reachability::sharedManager().networkReachabilityStatus()) {
    case platform::Reachability::kStatusReachableViaWiFi:
      startDownloadAudioAndVideo();
      return;
    case platform::Reachability::kStatusReachableViaWWAN:
      // On a mobile network only what is still lacking is weighed against the limit, not the whole
      // training; from the limit on, the user is asked first.
      if (sums.total - sums.present >= kMobileWarningBytes) {
        mobileAlert = platform::ui::AlertView::create("", kMobileWarningText, selfAs<KVTrainingDetailController>(),
                                                      "取消", {"继续"});
        mobileAlert->show();
      } else {
        startDownloadAudioAndVideo();
      }
      return;
    // Neither Wi-Fi nor mobile, which includes an unknown state: no run is started.
    default:
      ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
  }
}

void KVTrainingDetailController::alertViewClickedButtonAtIndex(platform::ui::AlertView&, long buttonIndex) {
  // Index 1 is "继续", the button after the cancel button; any other index leaves the page idle.
  if (buttonIndex == 1) startDownloadAudioAndVideo();
}

// Starts a new download run. Files already on disk are added to the progress directly; for each of
// the others a transfer is joined, whose callback ends in fileLanded or fileFailed. The progress,
// the run number and the player mark are reset before the loop, because the loop itself can
// already complete or fail the run.
void KVTrainingDetailController::startDownloadAudioAndVideo() {
  showIdleBottom(false);
  existSize = 0;
  totalSize = mediaSums().total;
  downloadCancelFlag = false;
  setBar();
  // The number goes into every callback of this run. Each start and each cancel raises run_, so a
  // callback carrying 3 does nothing once run_ is 4.
  const uint64_t run = ++run_;
  playerStarted_ = false;
  // The new run joins before the last one's tickets go, so a transfer both
  // share goes on.
  const std::vector<uint64_t> earlier = std::move(tickets_);
  tickets_.clear();
  auto& transfers = training::TrainingMediaTransfers::shared();
  auto weak = weakSelfAs<KVTrainingDetailController>();
  for (const auto& round : cellArray) {
    for (const KVTrainingDetailModel& action : round) {
      for (const MediaFile& file : {audioOf(action), videoOf(action)}) {
        if (!counts(file)) continue;
        const double size = static_cast<double>(file.size);
        // The disk is checked again per file, as one may have landed since the click, for instance
        // while the alert was open.
        if (isFilePresent(file.path, file.size)) {
          existSize += size;
          setBar();
          startPlayerIfComplete(run);
          continue;
        }
        // A file that is lacking and has no address fails the run, but the loop goes on and joins
        // the rest. Its size is never added, so this run cannot reach the total and open the
        // player.
        if (!file.url) {
          fileFailed(run);
          continue;
        }
        // The size is captured as declared, so the sum of all landed files matches totalSize
        // exactly. The ticket is kept so that a cancel or a later run can leave the transfer.
        tickets_.push_back(transfers.join(*file.name, *file.url, static_cast<size_t>(file.size),
                                          [weak, run, size](const std::optional<base::Error>& error) {
                                            auto self = weak.lock();
                                            if (!self) return;
                                            if (error) {
                                              self->fileFailed(run);
                                            } else {
                                              self->fileLanded(run, size);
                                            }
                                          }));
      }
    }
  }
  for (uint64_t ticket : earlier) transfers.leave(ticket);
}

void KVTrainingDetailController::fileLanded(uint64_t run, double declaredSize) {
  // A late callback of an earlier run must not add its bytes to the present run's sum.
  if (run != run_) return;
  existSize += declaredSize;
  setBar();
  startPlayerIfComplete(run);
}

// Returns the bar to the start button, which the user can press to try again. The run number
// stays, so other files of the run may still land, but without the failed file's bytes the total
// is not reached.
void KVTrainingDetailController::fileFailed(uint64_t run) {
  if (run != run_) return;
  if (!downloadCancelFlag) ZRProgressHUD::showErrorWithStatus(kDownloadFailText);
  showIdleBottom(true);
}

// Called after each addition to existSize. The player opens at most once per run, and only when
// all declared bytes are accounted for.
void KVTrainingDetailController::startPlayerIfComplete(uint64_t run) {
  if (run != run_ || playerStarted_ || existSize != totalSize) return;
  playerStarted_ = true;
  // A run that ends after the page left its stack shows nothing.
  if (navigationController()) startTraining();
}

// Ends the run from the user's side. The number is raised before the tickets are left, so a
// callback arriving during or after the leaving finds itself out of date.
void KVTrainingDetailController::cancelDownloadButtonClicked() {
  showIdleBottom(true);
  downloadCancelFlag = true;
  ++run_;
  auto& transfers = training::TrainingMediaTransfers::shared();
  for (uint64_t ticket : tickets_) transfers.leave(ticket);
  tickets_.clear();
}

// Goes to the player with the flat action list and the summary. The bar is set back to idle first,
// so the start button is there when the user returns.
void KVTrainingDetailController::startTraining() {
  showIdleBottom(true);
  const std::vector<KVTrainingActionModel> actions = actionPushArray;
  const base::json summary = trainingDic();
  // The setup function refers to the locals above, so pushScreen has to run it before this method
  // returns.
  screens::training::detail::pushScreen<KVTrainingPlayScreen>(
      *this, KVTrainingPlayScreen::kClassName,
      [&](KVTrainingPlayScreen& player) {
        player.setTrainingArray(actions);
        player.setTrainingDic(summary);
      },
      true);
}

void KVTrainingDetailController::backButtonClicked() { screens::training::detail::popBack(*this); }

// --- table

std::optional<size_t> KVTrainingDetailController::numberOfSectionsInTableView(TableView&) { return cellArray.size(); }

size_t KVTrainingDetailController::tableViewNumberOfRowsInSection(TableView&, size_t section) {
  return section < cellArray.size() ? cellArray[section].size() : 0;
}

std::shared_ptr<platform::ui::TableViewCell> KVTrainingDetailController::tableViewCellForRowAtIndexPath(
    TableView& table, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KVTrainingDetailTableViewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVTrainingDetailTableViewCell::kIdentifier, indexPath));
  // The index is checked against the lists before use. An index outside them gets the cell
  // unfilled, or a plain cell when none of the right type came.
  if (!cell || indexPath.section >= cellArray.size() || indexPath.row >= cellArray[indexPath.section].size()) {
    return cell ? std::static_pointer_cast<platform::ui::TableViewCell>(cell)
                : std::make_shared<platform::ui::TableViewCell>();
  }
  const auto& round = cellArray[indexPath.section];
  // The style is given the whole round along with the position, whereas the model is the one
  // action of this row.
  cell->applyStyleAtIndexPathInDataSource(indexPath, round);
  cell->setModel(round[indexPath.row]);
  return cell;
}

std::optional<double> KVTrainingDetailController::tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) {
  return KVTrainingDetailTableViewCell::kHeight;
}

std::optional<double> KVTrainingDetailController::tableViewHeightForHeaderInSection(TableView&, size_t) {
  // One round needs no title, so its header has no height; the view for the header below follows
  // the same test, and the two must agree.
  return cellArray.size() == 1 ? 0 : KVTrainingDetailHeaderView::kHeight;
}

std::optional<double> KVTrainingDetailController::tableViewHeightForFooterInSection(TableView&, size_t) { return 0; }

std::optional<std::shared_ptr<View>> KVTrainingDetailController::tableViewViewForHeaderInSection(TableView& table,
                                                                                                 size_t section) {
  // A single round has no header; a view on a zero-height header would still
  // draw.
  if (cellArray.size() == 1) return std::shared_ptr<View>();
  auto header = KVTrainingDetailHeaderView::fromNib(table.bounds().size.width);
  if (!header) return std::shared_ptr<View>();
  header->setTitleString(roundTitle(section));
  return std::static_pointer_cast<View>(header);
}

// Opens the movement screen with all movements of the training and the position of the chosen one,
// so the index has to refer to the flat list.
void KVTrainingDetailController::tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  size_t flat = indexPath.row;
  // Adds the sizes of the rounds before the chosen one. With rounds of 3 and 4 actions, section 1
  // row 2 gives 3 + 2 = 5, which is its place in movementPushArray.
  for (size_t s = 0; s < indexPath.section && s < cellArray.size(); ++s) flat += cellArray[s].size();
  const base::json movement = {{"cellArray", movementPushArray}, {"index", flat}};
  screens::training::detail::pushScreen<KVTrainingMovementScreen>(
      *this, KVTrainingMovementScreen::kClassName,
      [&movement](KVTrainingMovementScreen& page) { page.setMovementDic(movement); }, true);
}
